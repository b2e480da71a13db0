/*
 * Decides which window may call which plugin command, and which paths its file commands may touch.
 * build_table lists the grants per command key; check_access picks those for one window and notes
 * whether they are unscoped, scoped or both. path_rules turns that result into allow and deny
 * patterns, and path_matches tests one path against one pattern. Both tables are built on first
 * use and are constant afterwards.
 */
#include "platform/plugins/permissions.hpp"

#include <fnmatch.h>

#include <initializer_list>
#include <utility>

namespace platform::plugins {

namespace {

using Table = std::map<std::string, std::vector<Grant>, std::less<>>;

// Appends a grant without a scope for each command and window pair, so "window" and "set_theme"
// become the key "plugin:window|set_theme". Repeated calls add to a plugin and replace nothing.
void add(Table& table, std::string_view plugin, std::initializer_list<std::string_view> commands,
         std::initializer_list<std::string_view> windows) {
    for (auto command : commands) {
        auto& grants = table[std::string("plugin:").append(plugin).append("|").append(command)];
        for (auto window : windows) grants.push_back({std::string(window), std::nullopt});
    }
}

// Appends to whatever the command already has, so one window can hold an unscoped and a scoped
// grant for the same command. The number must be a key of build_scopes, or path_rules finds no
// patterns for it.
void add_scoped(Table& table, std::string_view command, std::string_view window, int scope) {
    table[std::string("plugin:fs|").append(command)].push_back({std::string(window), scope});
}

Table build_table() {
    Table t;
    const auto both = {std::string_view("main"), std::string_view("glance")};
    const auto main_only = {std::string_view("main")};

    add(t, "app",
        {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
         "version", "framework_version"},
        both);
    add(t, "event", {"emit", "emit_to", "listen", "unlisten"}, both);
    add(t, "image", {"from_bytes", "from_path", "new", "rgba", "size"}, both);
    add(t, "menu",
        {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
         "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
         "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
         "text"},
        both);
    add(t, "path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
        both);
    add(t, "resources", {"close"}, both);
    add(t, "tray",
        {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
         "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
        both);
    add(t, "webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}, both);
    add(t, "window",
        {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
         "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
         "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
         "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
         "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"},
        both);

    // From here on the grants are for "main" alone. A call from "glance" finds the key in the
    // table but no grant with its window name.
    add(t, "app", {"set_app_theme"}, main_only);
    add(t, "autostart", {"disable", "enable", "is_enabled"}, main_only);
    // The two scope-app entries carry no paths themselves: their keys match those in
    // global_scopes, and path_rules looks them up to add patterns to unscoped file commands.
    add(t, "fs",
        {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
         "read_text_file_lines_next", "scope-app-index", "scope-app-recursive"},
        main_only);
    add(t, "keyring", {"delete_password", "get_password", "set_password"}, main_only);
    add(t, "notification",
        {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
         "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
         "register_listener", "remove_active", "request_permission", "show"},
        main_only);
    add(t, "os", {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}, main_only);
    add(t, "process", {"restart"}, main_only);
    add(t, "shell", {"open"}, main_only);
    add(t, "updater", {"check", "download", "download_and_install", "install"}, main_only);
    add(t, "window", {"set_theme", "start_dragging"}, main_only);

    // Scoped file-system grants, numbered in the order they are built; an unscoped grant of
    // the same command (added above) comes first.
    add_scoped(t, "mkdir", "main", 1);
    add_scoped(t, "read_dir", "main", 2);
    add_scoped(t, "read_text_file", "main", 3);
    add_scoped(t, "write_text_file", "main", 4);
    add_scoped(t, "remove", "main", 5);
    // The settings file is saved through a temporary sibling renamed over it, and an
    // unreadable one is set aside under a new name before the defaults are written.
    add_scoped(t, "rename", "main", 6);
    return t;
}

// The numbers are those passed to add_scoped, and each entry is an allow list followed by a deny
// list. A closing "**" needs at least one component, so scope 5 covers what lies under sessions
// but not the sessions directory itself.
std::map<int, Scope> build_scopes() {
    return {
        {1, {{"$APPDATA", "$APPDATA/sessions"}, {}}},
        {2, {{"$APPDATA/sessions"}, {}}},
        {3, {{"$APPDATA/sessions/**", "$APPDATA/config.json"}, {}}},
        {4, {{"$APPDATA/sessions/**", "$APPDATA/config.json", "$APPDATA/config.json.tmp"}, {}}},
        {5, {{"$APPDATA/sessions/**"}, {}}},
        {6, {{"$APPDATA/config.json", "$APPDATA/config.json.tmp", "$APPDATA/config.json.unreadable-*"}, {}}},
    };
}

// The global file scopes a window gets from the named scope entries granted to it.
const std::map<std::string_view, std::vector<std::string>>& global_scopes() {
    static const std::map<std::string_view, std::vector<std::string>> scopes = {
        {"plugin:fs|scope-app-index", {"$APPDATA", "$APPDATA/*"}},
        {"plugin:fs|scope-app-recursive", {"$APPDATA", "$APPDATA/**"}},
    };
    return scopes;
}

// Empty parts are skipped, so "/a//b/" gives "a" and "b", the same as "/a/b". The parts are views
// into the argument, which must outlive them.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// fnmatch needs NUL-terminated strings, hence the copies. Names come in without slashes, so "*"
// stays within one directory level, and with no flags set it also matches names that start with a
// dot.
bool component_matches(std::string_view pattern, std::string_view name) {
    return fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
}

bool match_from(const std::vector<std::string_view>& pattern, std::size_t p, const std::vector<std::string_view>& path,
                std::size_t i) {
    if (p == pattern.size()) return i == path.size();
    if (pattern[p] == "**") {
        // At the end it needs at least one component; elsewhere it may match none.
        std::size_t first = (p + 1 == pattern.size()) ? i + 1 : i;
        for (std::size_t k = first; k <= path.size(); ++k) {
            if (match_from(pattern, p + 1, path, k)) return true;
        }
        return false;
    }
    if (i == path.size() || !component_matches(pattern[p], path[i])) return false;
    return match_from(pattern, p + 1, path, i + 1);
}

}  // namespace

const std::map<std::string, std::vector<Grant>, std::less<>>& permission_table() {
    static const Table table = build_table();
    return table;
}

const std::map<int, Scope>& scope_table() {
    static const std::map<int, Scope> scopes = build_scopes();
    return scopes;
}

// A command missing from the table and a window without a grant both return the Access as it was
// constructed. Otherwise the scope numbers are collected in table order, next to the unscoped
// flag.
Access check_access(std::string_view window, std::string_view key) {
    Access access;
    const auto& table = permission_table();
    // The table compares with std::less<>, so the string_view is looked up without building a
    // string.
    auto it = table.find(key);
    if (it == table.end()) return access;
    for (const auto& grant : it->second) {
        if (grant.window != window) continue;
        access.allowed = true;
        if (grant.scope) {
            access.scopes.push_back(*grant.scope);
        } else {
            access.unscoped = true;
        }
    }
    return access;
}

PathRules path_rules(std::string_view window, const Access& access) {
    PathRules rules;
    if (!access.allowed) return rules;
    if (access.unscoped) {
        for (const auto& [key, patterns] : global_scopes()) {
            // The named scope entry is a grant in the same table, so a window gets these patterns
            // only if it holds that entry as well as the command.
            if (!check_access(window, key).allowed) continue;
            rules.allow.insert(rules.allow.end(), patterns.begin(), patterns.end());
        }
    }
    for (int id : access.scopes) {
        auto it = scope_table().find(id);
        if (it == scope_table().end()) continue;
        rules.allow.insert(rules.allow.end(), it->second.allow.begin(), it->second.allow.end());
        rules.deny.insert(rules.deny.end(), it->second.deny.begin(), it->second.deny.end());
    }
    return rules;
}

// The pattern must start with "$APPDATA" and both paths must be absolute, otherwise nothing
// matches. The bare "$APPDATA" leaves no pattern parts and so matches only the directory itself.
bool path_matches(std::string_view pattern, std::string_view app_data, std::string_view path) {
    constexpr std::string_view var = "$APPDATA";
    if (!pattern.starts_with(var)) return false;
    if (!path.starts_with('/') || !app_data.starts_with('/')) return false;
    // The application data directory itself is matched literally, never as a pattern.
    auto base = components(app_data);
    auto rest = components(pattern.substr(var.size()));
    auto target = components(path);
    if (target.size() < base.size()) return false;
    // Comparing whole components keeps a sibling with a longer name out: with "/d/app" as the
    // base, "/d/app2/x" fails at the second component, where a plain text prefix would have
    // matched.
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (target[i] != base[i]) return false;
    }
    std::vector<std::string_view> tail(target.begin() + std::ptrdiff_t(base.size()), target.end());
    return match_from(rest, 0, tail, 0);
}

}  // namespace platform::plugins
