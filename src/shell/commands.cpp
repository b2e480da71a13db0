/*
 * Binds the names the page calls to the functions that do the work. Each entry reads its arguments
 * from base::Args, calls one function and turns the Result into a base::Answer, with two small
 * helpers for the common shapes: null on success, or a text. The mode given at registration
 * decides where the dispatcher runs the body, so slow file writes are marked blocking.
 */
#include "shell/commands.hpp"

#include "base/command_table.hpp"

#include "device/device_id.hpp"
#include "shell/cache.hpp"
#include "shell/glance_card.hpp"
#include "shell/secrets.hpp"
#include "shell/settings.hpp"

namespace shell {

namespace {

// Success carries no data, so the page receives JSON null; a failure passes its message on
// unchanged.
base::Answer null_or_failure(Result<void> result) {
    if (!result) return fail(std::move(result.error()));
    return nlohmann::json(nullptr);
}

base::Answer text_or_failure(Result<std::string> result) {
    if (!result) return fail(std::move(result.error()));
    return nlohmann::json(std::move(*result));
}

}  // namespace

void register_commands() {
    base::register_command("get_device_id", base::Mode::sync,
                     [](const base::Args&) -> base::Answer { return nlohmann::json(device::compute_device_id()); });
    register_settings_commands();
    register_glance_commands();

    base::register_command("store_app_secret", base::Mode::sync, [](const base::Args& args) {
        // Both arguments are read before the store is called, so a call with a bad argument
        // changes nothing.
        const std::string key = args.text("key");
        const std::string value = args.text("value");
        return null_or_failure(secret_store_set(key, value));
    });
    base::register_command("read_app_secret", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        auto value = secret_store_get(args.text("key"));
        if (!value) return fail(std::move(value.error()));
        // Two layers: a failed Result was returned above, and an empty optional inside a good one
        // means that no such secret exists, which the page sees as null rather than as an error.
        return *value ? nlohmann::json(**value) : nlohmann::json(nullptr);
    });
    base::register_command("delete_app_secret", base::Mode::sync,
                     [](const base::Args& args) { return null_or_failure(secret_store_delete(args.text("key"))); });

    base::register_command("save_ping_targets", base::Mode::sync,
                     [](const base::Args& args) { return null_or_failure(save_ping_targets(args.text("data"))); });
    base::register_command("load_ping_targets", base::Mode::sync, [](const base::Args&) { return text_or_failure(load_ping_targets()); });
    // A day of router history is a few megabytes: written off the main thread.
    base::register_command("save_router_history", base::Mode::blocking, [](const base::Args& args) {
        const std::string id = args.text("routerId");
        const std::string data = args.text("data");
        return null_or_failure(save_router_history(id, data));
    });
    base::register_command("load_router_history", base::Mode::sync,
                     [](const base::Args& args) { return text_or_failure(load_router_history(args.text("routerId"))); });
    base::register_command("save_download", base::Mode::blocking, [](const base::Args& args) {
        // The flag is optional and counts as false when absent, so plain text needs no extra
        // argument. Both branches answer with the path written.
        if (args.opt_boolean("base64").value_or(false))
            return text_or_failure(save_download_base64(args.text("fileName"), args.text("contents")));
        return text_or_failure(save_download(args.text("fileName"), args.text("contents")));
    });
    base::register_command("open_downloads_folder", base::Mode::sync,
                           [](const base::Args&) { return null_or_failure(open_downloads_folder()); });
}

}  // namespace shell
