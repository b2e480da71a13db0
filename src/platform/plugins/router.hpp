#pragma once
// Plugin commands ("plugin:<name>|<command>") from the pages: each call is checked against the
// calling window's grants before anything runs, then handed to its plugin module.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "platform/bridge.hpp"
#include "platform/plugins/permissions.hpp"

namespace platform::plugins {

// One granted call as a plugin module sees it.
struct Call {
    std::string window;                 // the calling window's label
    std::string key;                    // "plugin:fs|mkdir"
    nlohmann::json args;                // always an object
    Access access;                      // the grants that matched
    std::shared_ptr<Responder> responder;

    void answer(Result<nlohmann::json> result) const;
};

// A module's command body. It answers through call.responder, now or later from any thread.
using Handler = std::function<void(Call&&)>;

// True for a name of the "plugin:" form.
bool is_plugin_command(std::string_view command);

// Checks and runs one plugin call; every path answers the request exactly once. A call with
// no grant for its window is refused without running; a granted key without a body answers
// "Command <key> not found".
void dispatch(InvokeRequest&& request);

// The refusal sentence of a call the window has no grant for.
std::string refusal(std::string_view key, std::string_view window);

}  // namespace platform::plugins
