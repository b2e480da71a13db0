#include "shell/dispatcher.hpp"

#include <exception>
#include <utility>

#include "platform/runtime.hpp"
#include "shell/command_table.hpp"

namespace shell {

namespace {

// Decodes, runs and answers one call; every path answers exactly once.
void run_command(const Handler& handler, platform::InvokeRequest& request) {
    Answer answer;
    try {
        Args args(std::move(request.command), std::move(request.payload));
        answer = handler(args);
    } catch (const ArgError& e) {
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
    const Command* command = find_command(request.command);
    if (!command) return false;
    switch (command->mode) {
        case Mode::sync:
            run_command(command->handler, request);
            break;
        case Mode::async:
            platform::spawn([handler = command->handler, request = std::move(request)]() mutable {
                run_command(handler, request);
            });
            break;
        case Mode::blocking:
            platform::spawn_blocking([handler = command->handler, request = std::move(request)]() mutable {
                run_command(handler, request);
            });
            break;
    }
    return true;
}

}  // namespace shell
