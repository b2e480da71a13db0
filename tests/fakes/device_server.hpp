#pragma once
// A loopback stand-in for the dish or the router: a real gRPC server on 127.0.0.1 that serves
// /SpaceX.API.Device.Device/Handle from the program's own descriptor sets, answers each command
// from tests/fixtures/device/<dish|router>/<command>.json, can be scripted to delay, fail with a
// status, answer zero bytes or stay silent, logs what it received, and answers server reflection
// (/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo) from the same files.
//
// By hand: build the target quilm_fake_device and run
//   build/quilm_fake_device [--dish-port N] [--router-port M]
// It prints both addresses; point the program's device addresses at them (the settings
// command set_device_addresses, e.g. dish "http://127.0.0.1:N").
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <grpcpp/support/status.h>

#include "fakes/loopback_ports.hpp"

namespace fakes {

enum class FakeDevice { dish, router };

// What the fake does with one request.
struct Behaviour {
    enum class Kind { answer, status, zero_bytes, silent };
    Kind kind = Kind::answer;
    std::chrono::milliseconds delay{0};
    grpc::StatusCode code = grpc::StatusCode::OK;  // for Kind::status
    std::string message;                           // for Kind::status
    std::optional<std::string> response_json;      // a Response in JSON; else the fixture
    std::optional<std::string> response_bytes;     // raw answer bytes, sent as they are
    std::vector<std::string> turns;                // answers in JSON, one a request, in turn (standing only)

    static Behaviour answer_json(std::string json) {
        Behaviour b;
        b.response_json = std::move(json);
        return b;
    }
    // A device whose figures move from one answer to the next: each request takes the next of
    // `answers`, starting again after the last.
    static Behaviour in_turn(std::vector<std::string> answers) {
        Behaviour b;
        b.turns = std::move(answers);
        return b;
    }
    static Behaviour raw(std::string bytes) {
        Behaviour b;
        b.response_bytes = std::move(bytes);
        return b;
    }
    static Behaviour fail(grpc::StatusCode code, std::string message) {
        Behaviour b;
        b.kind = Kind::status;
        b.code = code;
        b.message = std::move(message);
        return b;
    }
    static Behaviour zero_bytes() {
        Behaviour b;
        b.kind = Kind::zero_bytes;
        return b;
    }
    static Behaviour silent() {
        Behaviour b;
        b.kind = Kind::silent;
        return b;
    }
    static Behaviour delayed(std::chrono::milliseconds d) {
        Behaviour b;
        b.delay = d;
        return b;
    }
};

// How reflection answers: off (status Unimplemented), each file with all its dependencies in
// one answer (like the stock reflection service), or only the named file per answer.
enum class ReflectionMode { off, with_dependencies, one_file };

struct ReflectionRequest {
    int kind;  // 3 by file name, 4 containing symbol
    std::string name;
    bool operator==(const ReflectionRequest&) const = default;
};

class DeviceServer {
public:
    explicit DeviceServer(FakeDevice device, ReflectionMode reflection = ReflectionMode::with_dependencies,
                          int port = 0);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    int port() const;
    std::string url() const;  // "http://127.0.0.1:<port>"

    // Behaviour for every request of `command` (a Request member name; "" for none set).
    void set_behaviour(const std::string& command, Behaviour behaviour);
    // One-shot behaviours, used in order before the command's standing behaviour.
    void queue_behaviour(const std::string& command, Behaviour behaviour);
    // Behaviour for commands without one of their own (default: answer from the fixture).
    void set_default_behaviour(Behaviour behaviour);

    // Request member names received on Handle, in arrival order.
    std::vector<std::string> requests() const;
    std::size_t request_count(const std::string& command) const;
    // Addresses of the ping_host requests received.
    std::vector<std::string> ping_addresses() const;

    void set_reflection_mode(ReflectionMode mode);
    // Serve these FileDescriptorProto encodings by reflection instead of the device's schema.
    void set_reflection_files(std::vector<std::string> file_descriptor_protos);
    // Answer every reflection request this way (status, silence, or an answer of raw bytes).
    void set_reflection_override(std::optional<Behaviour> behaviour, std::optional<std::string> raw_answer = {});
    std::vector<ReflectionRequest> reflection_requests() const;

    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Encodings of a ServerReflectionResponse, for scripted peers.
std::string reflection_files_answer(const std::vector<std::string>& file_descriptor_protos);
std::string reflection_error_answer(int code, const std::string& message);

}  // namespace fakes
