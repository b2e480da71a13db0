#pragma once
// The page-to-backend command channel.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// The single-use answer channel of one command call. Exactly one answer reaches the page:
// the first resolve/reject wins, and a responder dropped unanswered rejects the call. It may
// be answered from any thread; the answer is delivered from the main thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void resolve(nlohmann::json value) = 0;
    virtual void reject(std::string sentence) = 0;
};

struct InvokeRequest {
    std::string command;           // the name as the page sent it
    nlohmann::json payload;        // the page's arguments (a JSON object for every command)
    std::string window_label;      // the calling window ("main", "glance")
    std::shared_ptr<Responder> responder;
};

// The backend's one handler for its own commands. Called on the main thread for every call
// that passed the invoke-key check. Answers false when the name is not a command; the
// framework then answers "Command {name} not found".
using InvokeHandler = std::function<bool(InvokeRequest&&)>;
void set_invoke_handler(InvokeHandler handler);

}  // namespace platform
