/*
 * Writes a Desktop Entry file and its icon under the user's data directory so that menus can start
 * the program. install_desktop_integration finds the data directory and the program path first,
 * writes the icon if it is missing, then builds the entry text and writes it. Values pass through
 * desktop_escape, and the program path is quoted for the command line before that.
 */
#include "shell/desktop_entry.hpp"

#include <cstdlib>
#include <system_error>

#include "base/files.hpp"
#include "platform/assets.hpp"

namespace shell {

namespace {

constexpr std::string_view kDesktopIcon = "128x128.png";

Result<std::string> program_path() {
    // Inside an AppImage, /proc/self/exe points into a temporary mount that is gone after exit;
    // APPIMAGE names the lasting file.
    if (const char* appimage = std::getenv("APPIMAGE"); appimage && *appimage) return std::string(appimage);
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("current_exe: " + ec.message());
    return exe.string();
}

}  // namespace

std::string desktop_escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    // A leading space would be dropped by readers.
    if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
    return out;
}

// Two layers in a fixed order: quoting for the command line, then the string escaping, which
// doubles the backslashes just added. A path /a$b becomes "/a\$b" and then "/a\\$b"; a reader
// undoes them in reverse. A '%' is doubled because a single one starts a field code.
std::string desktop_exec_quoted(std::string_view program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return desktop_escape(quoted);
}

std::string desktop_entry_text(std::string_view name, std::string_view program, std::string_view icon) {
    std::string text = "[Desktop Entry]\n";
    text += "Name=" + desktop_escape(name) + "\n";
    text += "Exec=" + desktop_exec_quoted(program) + "\n";
    text += "Icon=" + desktop_escape(icon) + "\n";
    text += "Type=Application\nTerminal=false\nCategories=Utility;Network;\n";
    return text;
}

Result<std::filesystem::path> desktop_data_dir() {
    // The base directory specification tells programs to ignore a relative value, so that case
    // falls through to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return fail("no data dir");
    return std::filesystem::path(home) / ".local/share";
}

Result<void> install_desktop_integration(std::string_view identifier, std::string_view product_name) {
    auto data = desktop_data_dir();
    if (!data) return fail(data.error());
    const auto entry_path = *data / "applications" / (std::string(identifier) + ".desktop");
    const auto icon_path = *data / "icons" / (std::string(identifier) + ".png");
    // Resolved before the first write, so a failure here leaves no icon without its entry.
    auto program = program_path();
    if (!program) return fail(program.error());

    std::error_code ec;
    const auto icon_status = std::filesystem::status(icon_path, ec);
    // An icon already in place is kept. The entry below is rewritten on each call, so it follows a
    // program that has moved.
    if (ec || !std::filesystem::exists(icon_status)) {
        std::filesystem::create_directories(icon_path.parent_path(), ec);
        if (ec) return fail("mkdir icons: " + ec.message());
        auto png = platform::find_icon(kDesktopIcon);
        if (!png) return fail("write icon: the embedded image is missing");
        if (auto written = base::write_file(icon_path, *png); !written) return fail("write icon: " + written.error());
    }
    std::filesystem::create_directories(entry_path.parent_path(), ec);
    if (ec) return fail("mkdir applications: " + ec.message());
    const std::string name = product_name.empty() ? std::string("Quilm Telemetry") : std::string(product_name);
    if (auto written = base::write_file(entry_path, desktop_entry_text(name, *program, icon_path.string())); !written) {
        return fail("write desktop: " + written.error());
    }
    return {};
}

}  // namespace shell
