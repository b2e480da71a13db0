/*
 * Builds a device Request for a command, sends it over gRPC and turns the answer into JSON text, a
 * decoded message or an error of a given kind. The blocking, text and time-limited calls all end
 * in device_grpc_call_decoded, whose callback decodes the answer, counts the outcome on the
 * endpoint and passes it to `done`. A call's phase_ settles the race between finishing and being
 * abandoned: whoever moves it away from 0 first wins, and the other side does nothing. The
 * endpoint and its schema must outlive the calls made with them.
 */
#include "device/request.hpp"

#include <future>
#include <vector>

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/stub_options.h>

#include "base/handoff.hpp"
#include "device/background.hpp"
#include "device/grpc_status.hpp"
#include "device/proto_json.hpp"

namespace device {

namespace {

using Kind = DeviceRequestError::Kind;

DeviceRequestError error(Kind kind, std::string text) { return DeviceRequestError{kind, std::move(text)}; }

// Success clears the count; every third failure in a row replaces the channel.
void count_outcome(DeviceEndpoint& endpoint, bool success) {
    if (success) {
        endpoint.consecutive_failures.store(0);
        return;
    }
    // fetch_add returns the value before the addition, so the third failure in a row sees 2 and
    // counts 3.
    const auto count = endpoint.consecutive_failures.fetch_add(1) + 1;
    if (count < 3) return;
    auto address = device_address(endpoint);
    // Declared outside the locked block so that the old channel is not destroyed while the lock is
    // held. Calls still under way keep it alive through their own channel_.
    std::shared_ptr<DeviceChannel> old;
    {
        std::unique_lock guard(endpoint.channel_lock);
        old = std::move(endpoint.cached_channel);
        endpoint.cached_channel = build_device_channel(address);
        endpoint.consecutive_failures.store(0);
    }
    release_in_background(std::move(old));
}

// Joins the slices, since an answer may be stored in several pieces. An invalid buffer or a failed
// dump gives an empty string, which decode_answer reports as a missing response.
std::string buffer_bytes(const grpc::ByteBuffer& buffer) {
    std::string bytes;
    if (!buffer.Valid()) return bytes;
    std::vector<grpc::Slice> slices;
    if (!buffer.Dump(&slices).ok()) return bytes;
    bytes.reserve(buffer.Length());
    for (const auto& slice : slices) bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    return bytes;
}

DeviceAnswerOutcome decode_answer(const DeviceSchema& schema, const google::protobuf::Descriptor* type,
                                  AnswerText text, const grpc::Status& status, const grpc::ByteBuffer& answer) {
    if (!status.ok()) return std::unexpected(error(Kind::GrpcError, status_text(status)));
    const auto bytes = buffer_bytes(answer);
    // A Response with every field at its default encodes as nothing: no answer at all.
    if (bytes.empty())
        return std::unexpected(error(Kind::GrpcError, "status: Internal, message: \"Missing response message.\""));
    // The message's type belongs to the schema's factory, so the message handed out in the answer
    // must not outlive the schema.
    std::unique_ptr<google::protobuf::Message> message(schema.factory.GetPrototype(type)->New());
    if (!message->ParseFromString(bytes))
        return std::unexpected(error(Kind::ProtobufError, "failed to decode SpaceX.API.Device.Response from " +
                                                              std::to_string(bytes.size()) + " bytes"));
    DeviceAnswer decoded;
    // `only` skips the check and always writes the text. `unless_reads_back` writes the text only
    // when the check fails, leaving callers to work from the message otherwise. With a third
    // choice both are done.
    if (text != AnswerText::only) decoded.reads_back = json_text_reads_back(*message);
    if (text != AnswerText::unless_reads_back || !decoded.reads_back) {
        auto json = response_to_json(*message);
        if (!json) return std::unexpected(std::move(json.error()));
        decoded.text = std::move(*json);
    }
    decoded.message = std::move(message);
    return decoded;
}

}  // namespace

std::string device_error_text(const DeviceRequestError& e) {
    switch (e.kind) {
    case Kind::ConnectionFailed: return "Connection failed: " + e.text;
    case Kind::GrpcError: return "gRPC error: " + e.text;
    case Kind::ProtobufError: return "Protobuf error: " + e.text;
    case Kind::DescriptorNotFound: return "Descriptor not found: " + e.text;
    case Kind::JsonSerialisationError: return "JSON serialisation error: " + e.text;
    }
    return e.text;
}

std::expected<std::unique_ptr<google::protobuf::Message>, DeviceRequestError>
build_device_request(const DeviceSchema& schema, std::string_view command) {
    auto request = schema.new_message("SpaceX.API.Device.Request");
    if (!request) return std::unexpected(error(Kind::DescriptorNotFound, "SpaceX.API.Device.Request"));
    // The command is the name of a Request member. Creating that member as an empty message is
    // enough to mark it as set, and its own fields stay at their defaults.
    const auto* field = request->GetDescriptor()->FindFieldByName(std::string(command));
    if (field == nullptr)
        return std::unexpected(
            error(Kind::DescriptorNotFound, "Command field '" + std::string(command) + "' not found in Request"));
    // Plain fields (id, target_id, epoch_id) leave the Request empty.
    if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE && !field->is_repeated())
        request->GetReflection()->MutableMessage(request.get(), field, &schema.factory);
    return request;
}

std::expected<std::string, DeviceRequestError> response_to_json(const google::protobuf::Message& response) {
    auto text = proto_to_json(response);
    if (!text) return std::unexpected(error(Kind::JsonSerialisationError, std::move(text.error())));
    return std::move(*text);
}

bool DeviceCall::abandon() {
    // phase_ is 0 while the call runs, 1 once finished and 2 once abandoned. True means `done`
    // will not be called; false means the outcome came first and `done` has been or is being
    // called. gRPC still runs its callback after the cancel, where `finish` sees 2 and returns.
    int expected = 0;
    if (!phase_.compare_exchange_strong(expected, 2)) return false;
    context_.TryCancel();
    return true;
}

std::shared_ptr<DeviceCall> device_grpc_call_async(DeviceEndpoint& endpoint, const google::protobuf::Message& request,
                                                   std::function<void(DeviceOutcome)> done) {
    return device_grpc_call_decoded(endpoint, request, AnswerText::only,
                                    [done = std::move(done)](DeviceAnswerOutcome outcome) {
                                        if (!outcome) done(std::unexpected(std::move(outcome.error())));
                                        else done(std::move(outcome->text));
                                    });
}

std::shared_ptr<DeviceCall> device_grpc_call_decoded(DeviceEndpoint& endpoint, const google::protobuf::Message& request,
                                                     AnswerText text, std::function<void(DeviceAnswerOutcome)> done) {
    auto call = std::make_shared<DeviceCall>();
    call->text_ = text;
    call->done_ = std::move(done);
    call->channel_ = device_channel(endpoint);
    // Kept as a pointer because `finish` may run long after this function has returned.
    DeviceEndpoint* ep = &endpoint;
    auto finish = [ep](DeviceCall& c, DeviceAnswerOutcome outcome) {
        int expected = 0;
        if (!c.phase_.compare_exchange_strong(expected, 1)) return;  // abandoned: not counted
        count_outcome(*ep, outcome.has_value());
        // Moved out of the call so that whatever `done` captured is released when `finish` ends,
        // even if someone still holds the call.
        auto done_fn = std::move(c.done_);
        done_fn(std::move(outcome));
    };

    const DeviceSchema& schema = force_descriptor_pool(endpoint);
    const auto* response_type = schema.pool.FindMessageTypeByName("SpaceX.API.Device.Response");
    if (response_type == nullptr) {
        // Here `done` runs on the caller's own thread, before the call is returned.
        finish(*call, std::unexpected(error(Kind::DescriptorNotFound, "SpaceX.API.Device.Response")));
        return call;
    }
    std::string bytes;
    request.SerializeToString(&bytes);
    grpc::Slice slice(bytes);
    // The slice holds its own copy, so `bytes` may go. The request, response and context are
    // members of the call because gRPC uses them until the callback runs.
    call->request_ = grpc::ByteBuffer(&slice, 1);
    call->context_.set_deadline(std::chrono::system_clock::now() + call->channel_->request_timeout);
    // Must come before UnaryCall, since the callback with its taken_back may run on another thread
    // before UnaryCall returns.
    base::handed_over(call.get());
    call->channel_->stub->UnaryCall(
        &call->context_, handle_method, grpc::StubOptions(), &call->request_, &call->response_,
        [call, finish, &schema, response_type](grpc::Status status) mutable {
            base::taken_back(call.get());
            finish(*call, decode_answer(schema, response_type, call->text_, status, call->response_));
            // The callback's reference may be the last one. Giving it up in the background keeps
            // the call and its context from being destroyed inside their own callback.
            release_in_background(std::move(call));
        });
    return call;
}

DeviceOutcome device_grpc_call(DeviceEndpoint& endpoint, const google::protobuf::Message& request) {
    std::promise<DeviceOutcome> promise;
    auto future = promise.get_future();
    device_grpc_call_async(endpoint, request, [&promise](DeviceOutcome outcome) { promise.set_value(std::move(outcome)); });
    // This wait has no limit of its own; the deadline set on the call's context ends it.
    return future.get();
}

DeviceOutcome device_request(DeviceEndpoint& endpoint, std::string_view command) {
    const DeviceSchema& schema = force_descriptor_pool(endpoint);
    auto request = build_device_request(schema, command);
    if (!request) return std::unexpected(std::move(request.error()));
    return device_grpc_call(endpoint, **request);
}

RouterRequestOutcome router_device_request(std::string_view command, std::chrono::milliseconds limit) {
    // Taken first, so the time spent on the schema and on building the request counts against the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const DeviceSchema& schema = force_descriptor_pool(router_endpoint);
    auto request = build_device_request(schema, command);
    if (!request) return {DeviceOutcome(std::unexpected(std::move(request.error())))};
    // Shared with the callback, because an abandoned call can outlive this function and its
    // callback still holds the promise.
    auto promise = std::make_shared<std::promise<DeviceOutcome>>();
    auto future = promise->get_future();
    auto call = device_grpc_call_async(router_endpoint, **request,
                                       [promise](DeviceOutcome outcome) { promise->set_value(std::move(outcome)); });
    if (future.wait_until(deadline) == std::future_status::ready) return {future.get()};
    // An empty result means that no outcome came within the limit. If abandoning fails, `finish`
    // has already claimed the call, and the last get waits only until `done` has run.
    if (call->abandon()) return {};
    return {future.get()};  // finished just as the limit passed: its outcome stands
}

std::expected<std::unique_ptr<google::protobuf::Message>, DeviceRequestError>
build_ping_host_request(const DeviceSchema& schema, const std::string& address) {
    auto request = schema.new_message("SpaceX.API.Device.Request");
    if (!request) return std::unexpected(error(Kind::DescriptorNotFound, "SpaceX.API.Device.Request"));
    const auto* field = request->GetDescriptor()->FindFieldByName("ping_host");
    if (field == nullptr) return std::unexpected(error(Kind::DescriptorNotFound, "ping_host"));
    if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE && !field->is_repeated()) {
        // The address is set only where the schema has a singular text field of that name;
        // otherwise ping_host is sent with its defaults.
        auto* ping = request->GetReflection()->MutableMessage(request.get(), field, &schema.factory);
        const auto* address_field = ping->GetDescriptor()->FindFieldByName("address");
        if (address_field != nullptr && address_field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_STRING &&
            !address_field->is_repeated())
            ping->GetReflection()->SetString(ping, address_field, address);
    }
    return request;
}

}  // namespace device
