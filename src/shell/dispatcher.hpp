#pragma once
// The backend's one handler for every command the page calls by name.
#include "platform/bridge.hpp"

namespace shell {

// Matches the name exactly against the command table. A synchronous command decodes its
// arguments, runs and answers before this returns; an asynchronous one is moved whole into
// a task on the shared runtime (or its blocking pool) and answers from there. Answers false,
// leaving the call unanswered, when no command has that name.
bool invoke_handler(platform::InvokeRequest&& request);

}  // namespace shell
