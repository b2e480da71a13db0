#pragma once
// Which window may call which plugin command, and the file scopes of the file-system grants.
// Anything not in the table is refused.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::plugins {

struct Grant {
    std::string window;         // exact window label
    std::optional<int> scope;   // file scope id; none for an unscoped grant
};

struct Scope {
    std::vector<std::string> allow;  // patterns starting with "$APPDATA"
    std::vector<std::string> deny;
};

// Command key ("plugin:fs|mkdir") → its grants, in key order.
const std::map<std::string, std::vector<Grant>, std::less<>>& permission_table();
const std::map<int, Scope>& scope_table();

// What the calling window may do with one command.
struct Access {
    bool allowed = false;
    bool unscoped = false;    // an unscoped grant matched: the whole application data scope
    std::vector<int> scopes;  // scoped grants that matched
};
Access check_access(std::string_view window, std::string_view key);

// The path patterns a file-system call may touch under `access`, "$APPDATA" still unexpanded.
struct PathRules {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};
// Scoped grants give their scopes' patterns; an unscoped grant gives the window's global file
// scope (the "scope-app-index" and "scope-app-recursive" entries granted to it).
PathRules path_rules(std::string_view window, const Access& access);

// Matches a normalised absolute path against one pattern with "$APPDATA" expanded to
// `app_data` (also normalised). "*" matches within one path component, "**" as a whole
// component any number of components (at least one at the end of the pattern).
bool path_matches(std::string_view pattern, std::string_view app_data, std::string_view path);

}  // namespace platform::plugins
