// The loopback dish and router (device_server.hpp says what they do).
//
// The divisions of this file, in order: wire helpers (byte buffers, hand-encoded answers,
// the symbols of a descriptor set), the reflection answers, the server's state
// (DeviceServer::Impl), the reactors of the Handle and reflection calls, the generic service
// that picks one, and the scripting and inspection the tests call.

#include "fakes/device_server.hpp"

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <asio.hpp>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/wire_format_lite.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include "base/handoff.hpp"
#include "device/schemas.hpp"

namespace fakes {

namespace {

using google::protobuf::internal::WireFormatLite;
namespace pbio = google::protobuf::io;

// Written as gRPC reports a method: a slash, the full service name, a slash and the method name.
// CreateReactor compares it as a whole string.
constexpr const char* reflection_method = "/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo";

// A message may arrive in several slices, which are joined here. An invalid buffer gives an empty
// string, so callers see it as an empty message.
std::string buffer_bytes(const grpc::ByteBuffer& buffer) {
    std::string bytes;
    std::vector<grpc::Slice> slices;
    if (!buffer.Valid() || !buffer.Dump(&slices).ok()) return bytes;
    for (const auto& s : slices) bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
    return bytes;
}

// The slice copies the bytes and the buffer holds its own reference to the slice, so neither the
// string nor the local slice has to outlive this call.
grpc::ByteBuffer to_buffer(const std::string& bytes) {
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

// Strings, bytes and nested messages share this wire form of tag, length and content. Field 1
// holding "ab" becomes 0A 02 61 62, where 0A is field 1 shifted left by 3 plus wire type 2.
void write_bytes_field(pbio::CodedOutputStream& out, int field, const std::string& bytes) {
    out.WriteTag(WireFormatLite::MakeTag(field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
    out.WriteVarint32(static_cast<std::uint32_t>(bytes.size()));
    out.WriteString(bytes);
}

// The inner block matters: the coded stream hands back the unused part of its buffer when
// destroyed, and until then the string may be longer than what was written.
std::string encode(const std::function<void(pbio::CodedOutputStream&)>& body) {
    std::string text;
    {
        pbio::StringOutputStream stream(&text);
        pbio::CodedOutputStream out(&stream);
        body(out);
    }
    return text;
}

// Adds the full names of a message and of the messages and enums nested in it, at any depth. With
// scope "a.b", a message M holding a message N and an enum E gives a.b.M, a.b.M.N and a.b.M.E.
// Fields and enum values are left out.
void collect_symbols(const std::string& scope, const google::protobuf::DescriptorProto& message,
                     std::set<std::string>& symbols) {
    const auto name = scope + "." + message.name();
    symbols.insert(name);
    for (const auto& nested : message.nested_type()) collect_symbols(name, nested, symbols);
    for (const auto& e : message.enum_type()) symbols.insert(name + "." + e.name());
}

}  // namespace

// Wraps the files as repeated field 1 of an inner message, which is field 4 of the reflection
// response. One file of 3 bytes gives 22 05 0A 03 and then the file; an empty list gives 22 00.
std::string reflection_files_answer(const std::vector<std::string>& files) {
    const auto inner = encode([&](pbio::CodedOutputStream& out) {
        for (const auto& f : files) write_bytes_field(out, 1, f);
    });
    return encode([&](pbio::CodedOutputStream& out) { write_bytes_field(out, 4, inner); });
}

// The inner message has the code in field 1 and the text in field 2, and sits in field 7 of the
// response. Code 5 with the text "x" gives 3A 05 08 05 12 01 78.
std::string reflection_error_answer(int code, const std::string& message) {
    const auto inner = encode([&](pbio::CodedOutputStream& out) {
        out.WriteTag(WireFormatLite::MakeTag(1, WireFormatLite::WIRETYPE_VARINT));
        // Going through the signed 64-bit type extends the sign, so a negative code takes the
        // ten-byte form protobuf uses for a negative int32.
        out.WriteVarint64(static_cast<std::uint64_t>(static_cast<std::int64_t>(code)));
        write_bytes_field(out, 2, message);
    });
    return encode([&](pbio::CodedOutputStream& out) { write_bytes_field(out, 7, inner); });
}

// Reactors follow the gRPC callback API: created with new by CreateReactor, deleted in OnDone.
struct FinishGate {
    // Decides who ends a call, since a call may be finished once while a read callback, a timer
    // and a cancellation can all try to. The reactor shares ownership of the gate with its timer
    // handler, which may run after the reactor is gone.
    std::mutex lock;
    bool finished = false;
    bool alive = true;
    // True for one caller at most, who then must finish the call: OnDone follows the finish, and
    // without it the reactor is not deleted. False once OnDone has cleared alive.
    bool claim() {
        std::lock_guard guard(lock);
        if (finished || !alive) return false;
        finished = true;
        return true;
    }
};

struct DeviceServer::Impl {
    FakeDevice device;
    const device::DeviceSchema& schema;
    std::string fixture_dir;

    // Guards the scripting, the logs, the reflection settings and the encoding cache below, which
    // tests change while gRPC's threads read them. The schema and fixture_dir are fixed at
    // construction and read without it.
    mutable std::mutex lock;
    std::map<std::string, Behaviour> standing;
    // Used up one per request, ahead of the standing behaviour for the same command.
    std::map<std::string, std::deque<Behaviour>> queued;
    std::map<std::string, std::size_t> turn;  // the next of a standing behaviour's turns
    Behaviour fallback;
    std::vector<std::string> log;
    std::vector<std::string> pings;
    ReflectionMode reflection;
    std::vector<std::string> reflection_files;  // FileDescriptorProto encodings
    // A silent or status override diverts the request; with another kind the normal answer is
    // given. The raw bytes below replace the normal answer.
    std::optional<Behaviour> reflection_override;
    std::optional<std::string> reflection_raw;
    std::vector<ReflectionRequest> reflection_log;
    std::map<std::string, std::string> encoded;  // answer JSON → Response encoding

    asio::io_context timers;
    // Keeps timers.run() from returning while no delayed answer is pending. Without it the timer
    // thread would end as soon as it started.
    asio::executor_work_guard<asio::io_context::executor_type> work{timers.get_executor()};
    std::thread timer_thread;

    // Declared here and defined after the reactors, because its CreateReactor constructs them.
    class Service;
    std::unique_ptr<Service> service;
    // Declared after the service so that it is destroyed first; the server must not outlive the
    // service registered with it.
    std::unique_ptr<grpc::Server> server;
    int port = 0;

    Impl(FakeDevice d, ReflectionMode mode)
        : device(d),
          schema(d == FakeDevice::dish ? device::dish_descriptor_pool() : device::router_descriptor_pool()),
          fixture_dir(std::string(QUILM_SOURCE_DIR) + "/tests/fixtures/device/" +
                      (d == FakeDevice::dish ? "dish" : "router")),
          reflection(mode) {
        google::protobuf::FileDescriptorSet set;
        const auto blob = d == FakeDevice::dish ? device::dish_protoset() : device::router_protoset();
        set.ParseFromArray(blob.data(), static_cast<int>(blob.size()));
        // The set is split into separately encoded files, because a reflection answer carries one
        // encoding per file and may need just some of them.
        for (const auto& file : set.file()) reflection_files.push_back(file.SerializeAsString());
    }

    // Logs the request and picks what to do with it.
    Behaviour take(const std::string& bytes) {
        // Stays empty if the bytes do not parse or no member of the oneof is set. Such a request
        // is still logged, under the empty name.
        std::string command;
        std::string ping_address;
        auto request = schema.new_message("SpaceX.API.Device.Request");
        if (request && request->ParseFromString(bytes)) {
            // The command is the name of the oneof member that is set, so a request carrying
            // ping_host is scripted and logged as "ping_host".
            const auto* oneof = request->GetDescriptor()->FindOneofByName("request");
            const auto* field = oneof ? request->GetReflection()->GetOneofFieldDescriptor(*request, oneof) : nullptr;
            if (field != nullptr) command = field->name();
            if (command == "ping_host") {
                const auto& ping = request->GetReflection()->GetMessage(*request, field);
                if (const auto* a = ping.GetDescriptor()->FindFieldByName("address"))
                    ping_address = ping.GetReflection()->GetString(ping, a);
            }
        }
        // Parsing is done before the lock is taken. Logging and choosing share one hold, so queued
        // behaviours and turns are used up in the order the log shows.
        std::lock_guard guard(lock);
        log.push_back(command);
        if (command == "ping_host") pings.push_back(ping_address);
        // The order of preference is queued, then standing, then this fallback.
        Behaviour chosen = fallback;
        if (auto q = queued.find(command); q != queued.end() && !q->second.empty()) {
            chosen = q->second.front();
            q->second.pop_front();
        } else if (auto s = standing.find(command); s != standing.end()) {
            chosen = s->second;
            // The turns repeat in a cycle: with A, B and C, four requests get A, B, C and A. The
            // counter starts at zero through operator[], and queued behaviours do not advance it.
            if (!chosen.turns.empty()) chosen.response_json = chosen.turns[turn[command]++ % chosen.turns.size()];
        }
        // An answer without a body of its own takes the fixture named after the command: ping_host
        // reads ping_host.json in the device's folder. Without such a file the caller gets
        // UNIMPLEMENTED.
        if (chosen.kind == Behaviour::Kind::answer && !chosen.response_json && !chosen.response_bytes) {
            std::ifstream in(fixture_dir + "/" + (command.empty() ? std::string("none") : command) + ".json");
            if (!in) return Behaviour::fail(grpc::StatusCode::UNIMPLEMENTED, "Unimplemented: " + command);
            std::stringstream text;
            text << in.rdbuf();
            chosen.response_json = text.str();
        }
        return chosen;
    }

    // The Response encoding of a JSON answer, or a failure status.
    std::pair<grpc::Status, std::string> encode_answer(const std::string& json) {
        {
            // The lock is dropped while the JSON is converted. Two threads may then convert the
            // same text, and the second merely stores an equivalent encoding over the first.
            std::lock_guard guard(lock);
            if (auto it = encoded.find(json); it != encoded.end()) return {grpc::Status::OK, it->second};
        }
        auto response = schema.new_message("SpaceX.API.Device.Response");
        auto status = google::protobuf::util::JsonStringToMessage(json, response.get());
        // Malformed JSON or a field the schema lacks reaches the client as INTERNAL with the
        // "fixture:" prefix, which tells it apart from a scripted failure.
        if (!status.ok()) return {grpc::Status(grpc::StatusCode::INTERNAL, "fixture: " + std::string(status.message())), {}};
        auto bytes = response->SerializeAsString();
        std::lock_guard guard(lock);
        encoded[json] = bytes;
        return {grpc::Status::OK, bytes};
    }

    // The reflection answer for one request, following the mode.
    std::string reflection_answer(int kind, const std::string& name) {
        // Held to the end, so the mode and the files cannot change halfway through an answer. The
        // kind is the field number of the request: 3 asks by file name, 4 by symbol, and 0 means
        // neither was read.
        std::lock_guard guard(lock);
        reflection_log.push_back({kind, name});
        // Comes after the logging, so a request answered with raw bytes is recorded too.
        if (reflection_raw) return *reflection_raw;
        std::vector<google::protobuf::FileDescriptorProto> files(reflection_files.size());
        for (std::size_t i = 0; i < files.size(); ++i) files[i].ParseFromString(reflection_files[i]);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < files.size() && !found; ++i) {
            if (kind == 3) {
                if (files[i].name() == name) found = i;
                continue;
            }
            // Built per file, so the first file that declares the symbol is the one found.
            // Packages and service methods are not in the set and count as not found.
            std::set<std::string> symbols;
            const auto& f = files[i];
            const std::string pkg = f.package();
            for (const auto& m : f.message_type()) collect_symbols(pkg, m, symbols);
            for (const auto& e : f.enum_type()) symbols.insert(pkg + "." + e.name());
            for (const auto& s : f.service()) symbols.insert(pkg + "." + s.name());
            if (symbols.contains(name)) found = i;
        }
        // 5 is gRPC's NOT_FOUND. It travels inside the reflection message, and the stream itself
        // stays open.
        if (!found) return reflection_error_answer(5, kind == 3 ? "File not found." : "Symbol not found.");
        std::vector<std::string> answer;
        std::set<std::string> sent;
        // Walks the imports depth first, starting with the file asked for. If A imports B and C,
        // and both import D, the answer is A, B, D, C; the set of sent names keeps D from going
        // out twice.
        std::function<void(std::size_t)> add = [&](std::size_t index) {
            if (!sent.insert(files[index].name()).second) return;
            answer.push_back(reflection_files[index]);
            // In the other modes the answer is this one file, and the client has to ask for its
            // imports by name.
            if (reflection != ReflectionMode::with_dependencies) return;
            for (const auto& dep : files[index].dependency())
                for (std::size_t j = 0; j < files.size(); ++j)
                    if (files[j].name() == dep) add(j);
        };
        add(*found);
        return reflection_files_answer(answer);
    }
};

namespace {

// A reactor that tells ThreadSanitizer about the ordering gRPC keeps between handing it an
// operation and the callback that follows (each callback starts with taken()).
class TrackedReactor : public grpc::ServerGenericBidiReactor {
protected:
    using Base = grpc::ServerGenericBidiReactor;
    // The functions below hide those of the gRPC base, which are not virtual. Derived reactors get
    // the tracking by calling them by name, and a call through Base:: would skip it.
    void taken() { base::taken_back(this); }
    void StartRead(grpc::ByteBuffer* buffer) {
        // Must precede the real call: the callback may run on another thread before StartRead
        // returns. The same order holds in the functions below.
        base::handed_over(this);
        Base::StartRead(buffer);
    }
    void StartWrite(const grpc::ByteBuffer* buffer) {
        base::handed_over(this);
        Base::StartWrite(buffer);
    }
    void StartWriteAndFinish(const grpc::ByteBuffer* buffer, grpc::WriteOptions options, grpc::Status status) {
        base::handed_over(this);
        Base::StartWriteAndFinish(buffer, options, std::move(status));
    }
    void Finish(grpc::Status status) {
        base::handed_over(this);
        Base::Finish(std::move(status));
    }
};

class HandleReactor final : public TrackedReactor {
public:
    // The read starts in the constructor body, when request_ and the gate already exist. This
    // reactor reads one message and answers it, or stays quiet until the call is cancelled.
    explicit HandleReactor(DeviceServer::Impl* impl) : impl_(impl) { StartRead(&request_); }

    void OnReadDone(bool ok) override {
        taken();
        if (!ok) {
            if (gate_->claim()) Finish(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no request"));
            return;
        }
        Behaviour behaviour = impl_->take(buffer_bytes(request_));
        // The gate is left unclaimed, so that OnCancel can still finish the call.
        if (behaviour.kind == Behaviour::Kind::silent) return;  // until the caller gives up
        if (behaviour.delay.count() <= 0) {
            if (gate_->claim()) respond(behaviour);
            return;
        }
        // The handler holds the timer itself, which keeps it alive until it fires, and a share of
        // the gate, which may outlive the reactor.
        auto timer = std::make_shared<asio::steady_timer>(impl_->timers, behaviour.delay);
        timer->async_wait([gate = gate_, self = this, behaviour, timer](const asio::error_code&) {
            // The plain pointer is touched only after a successful claim. OnDone cannot have run
            // by then, because it waits for the Finish that the claimer has yet to issue.
            if (gate->claim()) self->respond(behaviour);
        });
    }

    void OnCancel() override {
        taken();
        if (gate_->claim()) Finish(grpc::Status::CANCELLED);
    }

    void OnDone() override {
        taken();
        {
            // This scope has to close before the delete: the reactor may hold the last reference
            // to the gate, and its mutex must not be destroyed while locked.
            std::lock_guard guard(gate_->lock);
            gate_->alive = false;
        }
        delete this;
    }

private:
    // The caller must have claimed the gate. Answers go into the member response_ because gRPC
    // reads the buffer after this function has returned.
    void respond(const Behaviour& behaviour) {
        switch (behaviour.kind) {
        case Behaviour::Kind::status: Finish(grpc::Status(behaviour.code, behaviour.message)); return;
        // Sends a message with an empty payload and an OK status, whereas the status case above
        // sends no message at all.
        case Behaviour::Kind::zero_bytes:
            response_ = to_buffer(std::string());
            StartWriteAndFinish(&response_, grpc::WriteOptions(), grpc::Status::OK);
            return;
        default: break;
        }
        if (behaviour.response_bytes) {
            response_ = to_buffer(*behaviour.response_bytes);
            StartWriteAndFinish(&response_, grpc::WriteOptions(), grpc::Status::OK);
            return;
        }
        // The JSON is present here: take() fills it in for an answer that has neither JSON nor raw
        // bytes, and raw bytes were dealt with above.
        auto [status, bytes] = impl_->encode_answer(*behaviour.response_json);
        if (!status.ok()) {
            Finish(status);
            return;
        }
        response_ = to_buffer(bytes);
        StartWriteAndFinish(&response_, grpc::WriteOptions(), grpc::Status::OK);
    }

    DeviceServer::Impl* impl_;
    std::shared_ptr<FinishGate> gate_ = std::make_shared<FinishGate>();
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
};

// Serves many requests on one stream, a read followed by a write and then the next read, so the
// two buffers can be reused. The stream ends when the client stops sending or cancels.
class ReflectionReactor final : public TrackedReactor {
public:
    explicit ReflectionReactor(DeviceServer::Impl* impl) : impl_(impl) { StartRead(&request_); }

    void OnReadDone(bool ok) override {
        taken();
        if (!ok) {
            // A failed read means the client has sent its last request, which is the normal end of
            // a reflection stream and therefore OK.
            if (gate_->claim()) Finish(grpc::Status::OK);
            return;
        }
        const auto bytes = buffer_bytes(request_);
        int kind = 0;
        std::string name;
        pbio::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        // Walks the raw fields and keeps the last lookup it meets. The bytes 22 03 61 2E 42 give
        // field 4, so kind becomes 4 and name "a.B". Other fields are skipped, and malformed input
        // ends the walk.
        while (auto tag = in.ReadTag()) {
            const int field = static_cast<int>(WireFormatLite::GetTagFieldNumber(tag));
            if ((field == 3 || field == 4) &&
                WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
                std::uint32_t length = 0;
                if (!in.ReadVarint32(&length) || !in.ReadString(&name, static_cast<int>(length))) break;
                kind = field;
            } else if (!WireFormatLite::SkipField(&in, tag)) {
                break;
            }
        }
        // Copied out under the lock and examined after its release, because reflection_answer()
        // takes the same lock, which is not recursive.
        std::optional<Behaviour> override_behaviour;
        {
            std::lock_guard guard(impl_->lock);
            override_behaviour = impl_->reflection_override;
        }
        // The request is logged, then neither a read nor a write is started, so the stream waits
        // for the client to cancel.
        if (override_behaviour && override_behaviour->kind == Behaviour::Kind::silent) {
            std::lock_guard guard(impl_->lock);
            impl_->reflection_log.push_back({kind, name});
            return;
        }
        if (override_behaviour && override_behaviour->kind == Behaviour::Kind::status) {
            {
                std::lock_guard guard(impl_->lock);
                impl_->reflection_log.push_back({kind, name});
            }
            if (gate_->claim()) Finish(grpc::Status(override_behaviour->code, override_behaviour->message));
            return;
        }
        // Echo the request the way the stock service does, so the client must skip it.
        const auto answer = impl_->reflection_answer(kind, name);
        // Encoded fields can simply be joined, so the echo in field 2 followed by the answer forms
        // one response message. A 5-byte request is echoed as 12 05 and those bytes.
        response_ = to_buffer(encode([&](pbio::CodedOutputStream& out) { write_bytes_field(out, 2, bytes); }) + answer);
        StartWrite(&response_);
    }

    void OnWriteDone(bool ok) override {
        taken();
        if (ok) {
            // The next read waits for the write to complete, as its callback will overwrite
            // response_.
            StartRead(&request_);
        } else if (gate_->claim()) {
            Finish(grpc::Status::CANCELLED);
        }
    }

    void OnCancel() override {
        taken();
        if (gate_->claim()) Finish(grpc::Status::CANCELLED);
    }

    void OnDone() override {
        taken();
        {
            std::lock_guard guard(gate_->lock);
            gate_->alive = false;
        }
        delete this;
    }

private:
    DeviceServer::Impl* impl_;
    std::shared_ptr<FinishGate> gate_ = std::make_shared<FinishGate>();
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
};

}  // namespace

class DeviceServer::Impl::Service final : public grpc::CallbackGenericService {
public:
    explicit Service(Impl* impl) : impl_(impl) {}
    grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
        if (context->method() == "/SpaceX.API.Device.Device/Handle") return new HandleReactor(impl_);
        if (context->method() == reflection_method) {
            // The off mode is looked at when a stream opens, so switching reflection off leaves
            // open streams running.
            std::lock_guard guard(impl_->lock);
            if (impl_->reflection != ReflectionMode::off) return new ReflectionReactor(impl_);
        }
        // The base class answers UNIMPLEMENTED, so with reflection off the client sees a server
        // that does not offer it.
        return grpc::CallbackGenericService::CreateReactor(context);
    }

private:
    Impl* impl_;
};

DeviceServer::DeviceServer(FakeDevice device, ReflectionMode reflection, int port)
    : impl_(std::make_unique<Impl>(device, reflection)) {
    // The thread captures the Impl and not this object, since the Impl keeps its address on the
    // heap. It runs before the server accepts calls, so delays can be timed from the first
    // request.
    impl_->timer_thread = std::thread([impl = impl_.get()] { impl->timers.run(); });
    impl_->service = std::make_unique<Impl::Service>(impl_.get());
    grpc::ServerBuilder builder;
    // With port 0 the system picks a free port, and BuildAndStart() writes the one it bound into
    // impl_->port.
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &impl_->port);
    // Lets clients send keepalive pings as often as once a second, and with the next setting also
    // without open calls. By default gRPC closes a connection that pings this often.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 1000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.RegisterCallbackGenericService(impl_->service.get());
    impl_->server = builder.BuildAndStart();
    if (!impl_->server || impl_->port == 0) throw std::runtime_error("fake device server did not start");
}

// stop() returns early once the server is gone, so a test may call it before the destructor does.
DeviceServer::~DeviceServer() { stop(); }

int DeviceServer::port() const { return impl_->port; }
std::string DeviceServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void DeviceServer::set_behaviour(const std::string& command, Behaviour behaviour) {
    std::lock_guard guard(impl_->lock);
    impl_->standing[command] = std::move(behaviour);
    // A new behaviour begins with its first turn, however far the previous one had got. Behaviours
    // already queued for the command stay and are still used first.
    impl_->turn[command] = 0;
}

void DeviceServer::queue_behaviour(const std::string& command, Behaviour behaviour) {
    std::lock_guard guard(impl_->lock);
    // With two behaviours queued, the first two requests for the command get them in order and the
    // third falls back to the standing one.
    impl_->queued[command].push_back(std::move(behaviour));
}

void DeviceServer::set_default_behaviour(Behaviour behaviour) {
    std::lock_guard guard(impl_->lock);
    // Applies to commands with nothing queued or standing, including requests logged under the
    // empty name.
    impl_->fallback = std::move(behaviour);
}

std::vector<std::string> DeviceServer::requests() const {
    std::lock_guard guard(impl_->lock);
    return impl_->log;
}

std::size_t DeviceServer::request_count(const std::string& command) const {
    std::lock_guard guard(impl_->lock);
    // Counting the empty name gives the requests in which no command was recognised.
    return static_cast<std::size_t>(std::count(impl_->log.begin(), impl_->log.end(), command));
}

std::vector<std::string> DeviceServer::ping_addresses() const {
    std::lock_guard guard(impl_->lock);
    return impl_->pings;
}

void DeviceServer::set_reflection_mode(ReflectionMode mode) {
    std::lock_guard guard(impl_->lock);
    // Open streams follow the change from their next request on as far as dependencies go, because
    // the mode is read for each answer.
    impl_->reflection = mode;
}

void DeviceServer::set_reflection_files(std::vector<std::string> files) {
    std::lock_guard guard(impl_->lock);
    // The strings must be encoded FileDescriptorProto messages. They are parsed anew for each
    // lookup, so the change shows at the next request.
    impl_->reflection_files = std::move(files);
}

void DeviceServer::set_reflection_override(std::optional<Behaviour> behaviour, std::optional<std::string> raw) {
    std::lock_guard guard(impl_->lock);
    // Both are replaced together, so passing two empty values restores normal answers. A silent or
    // status override acts before the raw bytes are looked at.
    impl_->reflection_override = std::move(behaviour);
    impl_->reflection_raw = std::move(raw);
}

std::vector<ReflectionRequest> DeviceServer::reflection_requests() const {
    std::lock_guard guard(impl_->lock);
    return impl_->reflection_log;
}

void DeviceServer::stop() {
    if (!impl_ || !impl_->server) return;
    // Cancels silent and delayed calls at once; their reactors finish on cancellation.
    impl_->server->Shutdown(std::chrono::system_clock::now());
    // Returns once the remaining calls have finished, so no handler uses the Impl during the
    // teardown below.
    impl_->server->Wait();
    // The handlers' last writes happened on gRPC's threads; taking the lock they wrote under
    // orders them before the members are read or destroyed here.
    { std::lock_guard guard(impl_->lock); }
    impl_->server.reset();
    impl_->work.reset();
    // Drops timers that are still pending. Releasing the work guard alone would leave the join
    // below waiting until the longest scripted delay had run out.
    impl_->timers.stop();
    if (impl_->timer_thread.joinable()) impl_->timer_thread.join();
}

}  // namespace fakes
