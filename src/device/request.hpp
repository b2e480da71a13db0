#pragma once
// One named request to the dish or the router: build the Request, make the unary call, decode
// the Response and write it as JSON; count failures and rebuild a channel that keeps failing.
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>
#include <grpcpp/client_context.h>
#include <grpcpp/support/byte_buffer.h>

#include "device/endpoints.hpp"

namespace device {

inline constexpr const char* handle_method = "/SpaceX.API.Device.Device/Handle";

struct DeviceRequestError {
    enum class Kind { ConnectionFailed, GrpcError, ProtobufError, DescriptorNotFound, JsonSerialisationError };
    Kind kind;
    std::string text;
};

// "gRPC error: ...", "Descriptor not found: ..." and so on.
std::string device_error_text(const DeviceRequestError& error);

using DeviceOutcome = std::expected<std::string, DeviceRequestError>;

// A Request whose member named `command` holds an empty message of its type.
std::expected<std::unique_ptr<google::protobuf::Message>, DeviceRequestError>
build_device_request(const DeviceSchema& schema, std::string_view command);

// The proto3 JSON form of a decoded Response: lower-camel names, enum names, quoted 64-bit
// integers, defaults written, compact.
std::expected<std::string, DeviceRequestError> response_to_json(const google::protobuf::Message& response);

// A decoded Response and its JSON text (empty when not written: a written text never is).
struct DeviceAnswer {
    std::shared_ptr<const google::protobuf::Message> message;
    std::string text;
    bool reads_back = false;  // json_text_reads_back(*message)
};
using DeviceAnswerOutcome = std::expected<DeviceAnswer, DeviceRequestError>;

enum class AnswerText {
    only,               // written; a failure to write it fails the call; reads_back not worked out
    always,             // written as with `only`, and reads_back worked out
    unless_reads_back,  // written (and its failure counted) only when the message does not read back
};

// One call in flight. Completion runs `done` on a gRPC thread unless the call was abandoned.
class DeviceCall {
public:
    // Gives the call up: true when it was still running (its outcome will be dropped and not
    // counted against the endpoint), false when it had already finished.
    bool abandon();

    // Owned by device_grpc_call_async and its completion.
    grpc::ClientContext context_;
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
    std::shared_ptr<DeviceChannel> channel_;
    std::atomic<int> phase_{0};  // 0 running, 1 finished, 2 abandoned
    AnswerText text_ = AnswerText::only;
    std::function<void(DeviceAnswerOutcome)> done_;
};

// Starts the call on the endpoint's channel and returns at once.
std::shared_ptr<DeviceCall> device_grpc_call_async(DeviceEndpoint& endpoint, const google::protobuf::Message& request,
                                                   std::function<void(DeviceOutcome)> done);

// The same, delivering the decoded Response; its text is written as `text` says.
std::shared_ptr<DeviceCall> device_grpc_call_decoded(DeviceEndpoint& endpoint, const google::protobuf::Message& request,
                                                     AnswerText text, std::function<void(DeviceAnswerOutcome)> done);

// The same, waiting for the outcome.
DeviceOutcome device_grpc_call(DeviceEndpoint& endpoint, const google::protobuf::Message& request);

// Builds the request for `command` and sends it; a name that is no Request member fails at
// once without traffic and without counting.
DeviceOutcome device_request(DeviceEndpoint& endpoint, std::string_view command);

// device_request on the router under a time limit. When the limit passes first, the call is
// abandoned, the outcome is empty (timed out) and the router's failure counter is untouched.
struct RouterRequestOutcome {
    std::optional<DeviceOutcome> outcome;
    bool timed_out() const { return !outcome.has_value(); }
};
RouterRequestOutcome router_device_request(std::string_view command, std::chrono::milliseconds limit);

// The router's ping request for `address` (the text is sent as given).
std::expected<std::unique_ptr<google::protobuf::Message>, DeviceRequestError>
build_ping_host_request(const DeviceSchema& schema, const std::string& address);

}  // namespace device
