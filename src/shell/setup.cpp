#include "shell/setup.hpp"

#include <atomic>

#include "platform/app.hpp"
#include "platform/windows.hpp"

namespace shell {

namespace {
std::atomic<bool> g_hidden{false};
}

bool started_hidden() { return g_hidden.load(); }

Result<void> app_setup() {
    bool hidden = false;
    for (const auto& arg : platform::launch_args()) {
        if (arg == "--hidden") hidden = true;
    }
    g_hidden.store(hidden);
    if (!hidden && platform::window_exists("main")) {
        if (auto shown = platform::show("main"); !shown) return fail(shown.error());
    }
    return {};
}

}  // namespace shell
