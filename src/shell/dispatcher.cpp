/*
 * Takes a call from the page, finds its command by name and runs it where the command's mode says:
 * at once on the calling thread, or as a task of the platform runtime. Whatever the route,
 * run_command turns the handler's result or exception into one resolve or reject on the request's
 * responder.
 */
#include "shell/dispatcher.hpp"

#include <exception>
#include <utility>

#include "base/command_table.hpp"
#include "platform/runtime.hpp"
#include "shell/app.hpp"

namespace shell {

namespace {

// Decodes, runs and answers one call; every path answers exactly once.
void run_command(const base::Handler& handler, platform::InvokeRequest& request) {
    base::Answer answer;
    try {
        // Only the name and payload are moved out; the responder stays in the request for the
        // answer below.
        base::Args args(std::move(request.command), std::move(request.payload));
        answer = handler(args);
    } catch (const base::ArgError& e) {
        answer = fail(e.message);
    } catch (const std::exception& e) {
        // A body that throws must not take the event loop down with it.
        answer = fail(e.what());
    }
    if (answer) {
        request.responder->resolve(std::move(*answer));
    } else {
        request.responder->reject(std::move(answer.error()));
    }
}

}  // namespace

bool invoke_handler(platform::InvokeRequest&& request) {
    register_all_commands();
    // The lookup precedes any move, so an unknown name leaves the caller's request whole.
    const base::Command* command = base::find_command(request.command);
    if (!command) return false;
    switch (command->mode) {
        case base::Mode::sync:
            run_command(command->handler, request);
            break;
        case base::Mode::async:
            // The task may run after this function has returned, so it owns its request and a copy
            // of the handler. It is mutable because run_command moves out of the request.
            platform::spawn([handler = command->handler, request = std::move(request)]() mutable {
                run_command(handler, request);
            });
            break;
        case base::Mode::blocking:
            platform::spawn_blocking([handler = command->handler, request = std::move(request)]() mutable {
                run_command(handler, request);
            });
            break;
        case base::Mode::serial:
            platform::spawn_serial([handler = command->handler, request = std::move(request)]() mutable {
                run_command(handler, request);
            });
            break;
    }
    return true;
}

}  // namespace shell
