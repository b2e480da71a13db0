/*
 * Routes a plugin call from a page to the module body registered for its key. dispatch moves the
 * request into a Call, asks check_access, looks the key up in a table built once from the modules'
 * command lists, and runs the body, which answers through the call's responder. The argument
 * helpers at the end let bodies read JSON arguments and word their errors alike.
 */
#include "platform/plugins/router.hpp"

#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include "base/utf8.hpp"
#include "platform/plugins/modules.hpp"

namespace platform::plugins {

namespace {

using Bodies = std::map<std::string, Handler, std::less<>>;

// emplace keeps the first entry for a key, so if two modules listed the same command, the one
// taken earlier here would win.
Bodies build_bodies() {
    Bodies bodies;
    auto take = [&bodies](std::vector<std::pair<std::string, Handler>> entries) {
        for (auto& [command, handler] : entries) bodies.emplace(std::move(command), std::move(handler));
    };
    take(core_commands());
    take(shell_commands());
    take(fs_commands());
    take(keyring_commands());
    take(notification_commands());
    take(os_commands());
    take(autostart_commands());
    take(updater_commands());
    take(process_commands());
    return bodies;
}

// Built on the first lookup; initialising the static is thread-safe, and the table is read-only
// afterwards.
const Bodies& bodies() {
    static const Bodies table = build_bodies();
    return table;
}

}  // namespace

void Call::answer(Result<nlohmann::json> result) const {
    if (result) {
        responder->resolve(std::move(*result));
    } else {
        responder->reject(std::move(result.error()));
    }
}

bool is_plugin_command(std::string_view command) { return command.starts_with("plugin:"); }

std::string refusal(std::string_view key, std::string_view window) {
    return std::string(key) + " not allowed on window \"" + std::string(window) + "\"";
}

void dispatch(InvokeRequest&& request) {
    Call call;
    call.window = std::move(request.window_label);
    call.key = std::move(request.command);
    call.responder = std::move(request.responder);
    call.access = check_access(call.window, call.key);
    if (!call.access.allowed) {
        std::fprintf(stderr, "[Plugin] refused %s from window %s\n", base::log_text(call.key).c_str(),
                     base::log_text(call.window).c_str());
        call.responder->reject(refusal(call.key, call.window));
        return;
    }
    auto it = bodies().find(call.key);
    if (it == bodies().end()) {
        call.responder->reject("Command " + call.key + " not found");
        return;
    }
    // A payload that is not an object becomes an empty one, so a body reports a missing key and
    // can rely on args being an object.
    call.args = request.payload.is_object() ? std::move(request.payload) : nlohmann::json::object();
    // The call is moved into the body below, so the catch needs its own reference to the
    // responder.
    auto responder = call.responder;
    try {
        it->second(std::move(call));
    } catch (const std::exception& e) {
        // A body that throws before answering must not leave the page waiting.
        responder->reject(e.what());
    }
}

}  // namespace platform::plugins

namespace platform::plugins {

std::string arg_error(const Call& call, std::string_view name, std::string_view why) {
    return "invalid args `" + std::string(name) + "` for command `" + call.key + "`: " + std::string(why);
}

std::string missing_arg(const Call& call, std::string_view name) {
    return arg_error(call, name, "command " + call.key + " missing required key " + std::string(name));
}

// An absent key and a value of the wrong type give different errors; an explicit null is present,
// so it counts as the wrong type.
Result<std::string> text_arg(const Call& call, const nlohmann::json& object, std::string_view name) {
    if (!object.is_object() || !object.contains(name)) return fail(missing_arg(call, name));
    const auto& value = object.at(std::string(name));
    if (!value.is_string()) return fail(arg_error(call, name, "invalid type: expected a string"));
    return value.get<std::string>();
}

// Absent and null both mean none, but a value of another type is still an error.
Result<std::optional<std::string>> opt_text_arg(const Call& call, const nlohmann::json& object, std::string_view name) {
    if (!object.is_object() || !object.contains(name) || object.at(std::string(name)).is_null()) {
        return std::optional<std::string>{};
    }
    const auto& value = object.at(std::string(name));
    if (!value.is_string()) return fail(arg_error(call, name, "invalid type: expected a string"));
    return std::optional<std::string>{value.get<std::string>()};
}

// Unlike the text helpers this reports nothing: the string "true" or the number 1 just gives the
// fallback.
bool bool_option(const nlohmann::json& object, std::string_view name, bool fallback) {
    if (!object.is_object() || !object.contains(name)) return fallback;
    const auto& value = object.at(std::string(name));
    return value.is_boolean() ? value.get<bool>() : fallback;
}

}  // namespace platform::plugins
