/*
 * Switches start at login on and off by writing or deleting a desktop entry. The file's existence
 * is the whole state, so nothing else has to be kept in step with it. Enabling collects the
 * program's path, the product name and the registered launch arguments, renders them as the
 * entry's text and writes it. The command table at the end offers the operations to the pages and
 * turns their results into answers.
 */
#include "platform/plugins/autostart.hpp"

#include <cstdlib>
#include <system_error>

#include <glib.h>

#include "base/files.hpp"
#include "base/json_text.hpp"
#include "platform/app.hpp"
#include "platform/plugins/modules.hpp"

namespace platform::plugins {

namespace {

namespace stdfs = std::filesystem;

// One argument of an Exec line: quoted when it holds anything the desktop-entry format
// reserves, with "%" doubled so no field code is read into it.
std::string exec_argument(std::string_view arg) {
    // Works in two passes: the first escapes characters and notes whether quotes are needed, the
    // second doubles the backslashes. So a$b becomes a\$b and then "a\\$b" with its quotes, while
    // 50% becomes 50%% and stays unquoted. An empty argument must be quoted, or it would vanish
    // from the line.
    std::string escaped;
    bool quote = arg.empty();
    for (char c : arg) {
        if (c == '%') {
            escaped += "%%";
            continue;
        }
        // These four keep a special meaning inside double quotes and need a backslash as well; the
        // characters tested below need only the quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            escaped += '\\';
            quote = true;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\'' || c == '>' || c == '<' || c == '~' || c == '|' ||
            c == '&' || c == ';' || c == '*' || c == '?' || c == '#' || c == '(' || c == ')') {
            quote = true;
        }
        escaped += c;
    }
    // Unquoted text holds no backslash, since each one sets `quote`, so the second pass can be
    // skipped.
    if (!quote) return escaped;
    // Inside an Exec value a backslash itself is escaped once more by the string rules.
    std::string out = "\"";
    for (char c : escaped) {
        if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out + "\"";
}

stdfs::path program_path() {
    // A program run from an AppImage must be started through the image, not its mount.
    if (const char* image = std::getenv("APPIMAGE"); image && *image) return image;
    std::error_code ec;
    auto exe = stdfs::read_symlink("/proc/self/exe", ec);
    // An empty path tells autostart_enable that there is nothing it could start.
    return ec ? stdfs::path() : exe;
}

std::string product_name() {
    const auto& name = app_options().product_name;
    return name.empty() ? std::string(QUILM_APP_IDENTIFIER) : name;
}

}  // namespace

stdfs::path autostart_entry_path() {
    stdfs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && stdfs::path(xdg).is_absolute()) {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = stdfs::path(home) / ".config";
    } else {
        config = stdfs::path(g_get_home_dir()) / ".config";
    }
    return config / "autostart" / (std::string(QUILM_APP_IDENTIFIER) + ".desktop");
}

std::string autostart_entry_text(const std::string& name, const stdfs::path& program,
                                 const std::vector<std::string>& args) {
    std::string exec = exec_argument(program.string());
    for (const auto& arg : args) exec += " " + exec_argument(arg);
    // A line break in the name would end the Name line and let the rest be read as further keys,
    // so it becomes a space.
    std::string single_line_name;
    for (char c : name) single_line_name += (c == '\n' || c == '\r') ? ' ' : c;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" + single_line_name + "\n"
           "Comment=" + single_line_name + " startup script\n"
           "Exec=" + exec + "\n"
           "StartupNotify=false\n"
           "Terminal=false\n";
}

std::vector<std::string> autostart_args() {
    std::vector<std::string> args;
    for (const auto& plugin : registered_plugins()) {
        // The loop does not stop at a match: arguments of several registrations under this name
        // are joined in order. Settings of the wrong shape and arguments that are not strings are
        // skipped without an error.
        if (plugin.name != "autostart") continue;
        auto settings = base::parse_json(plugin.settings_json);
        if (!settings.is_object() || !settings.contains("args") || !settings["args"].is_array()) continue;
        for (const auto& arg : settings["args"]) {
            if (arg.is_string()) args.push_back(arg.get<std::string>());
        }
    }
    return args;
}

Result<void> autostart_enable() {
    const auto program = program_path();
    if (program.empty()) return fail("Enabling autostart failed: the program's path is unknown");
    const auto path = autostart_entry_path();
    std::error_code ec;
    stdfs::create_directories(path.parent_path(), ec);
    if (ec) return fail("Enabling autostart failed: " + ec.message());
    if (!base::write_file(path, autostart_entry_text(product_name(), program, autostart_args())))
        return fail("Enabling autostart failed: the entry could not be written");
    return {};
}

Result<void> autostart_disable() {
    std::error_code ec;
    // Removing a file that is not there sets no error, so disabling twice succeeds.
    stdfs::remove(autostart_entry_path(), ec);
    if (ec) return fail("Disabling autostart failed: " + ec.message());
    return {};
}

bool autostart_is_enabled() {
    std::error_code ec;
    // The entry's contents are not read, and a failed lookup counts as not enabled.
    return stdfs::exists(autostart_entry_path(), ec);
}

Commands autostart_commands() {
    // Success carries no value, so the page receives null; a failure passes its message on.
    auto done = [](const Call& call, Result<void> result) {
        call.answer(result ? Result<nlohmann::json>(nullptr) : fail(result.error()));
    };
    return {
        {"plugin:autostart|enable", [done](Call&& call) { done(call, autostart_enable()); }},
        {"plugin:autostart|disable", [done](Call&& call) { done(call, autostart_disable()); }},
        {"plugin:autostart|is_enabled", [](Call&& call) { call.answer(nlohmann::json(autostart_is_enabled())); }},
    };
}

}  // namespace platform::plugins
