// The framework's own modules as the pages use them: the application's version and theme,
// and a window's theme and full-screen state. Main thread (the bridge calls in from there).
#include <optional>

#include "base/utf8.hpp"
#include "platform/app.hpp"
#include "platform/plugins/modules.hpp"
#include "platform/windows.hpp"

namespace platform::plugins {

namespace {

// The version given in the application's options wins; the build's own is used only when that is
// empty.
std::string current_version() {
    const auto& version = app_options().version;
    return version.empty() ? std::string(QUILM_VERSION) : version;
}

// "light", "dark", or null to follow the desktop; the key must be there, so that a call
// that says nothing (or something else) changes nothing.
Result<std::optional<Theme>> theme_arg(const Call& call, std::string_view name) {
    // The nested result has three outcomes: an error, a success without a value (follow the
    // desktop) and a success with a theme. Callers must test the outer result before they read the
    // inner one.
    if (!call.args.is_object() || !call.args.contains(name)) return fail(missing_arg(call, name));
    auto text = opt_text_arg(call, call.args, name);
    if (!text) return fail(text.error());
    if (!*text) return std::optional<Theme>{};
    if (**text == "light") return std::optional<Theme>{Theme::light};
    if (**text == "dark") return std::optional<Theme>{Theme::dark};
    // The page's text is cut to 64 characters, so a huge argument cannot swell the message.
    return fail(arg_error(call, name, "unknown theme " + base::cut_utf8_chars(**text, 64)));
}

// A call that names no window means the window it came from.
Result<std::string> window_label(const Call& call) {
    auto label = opt_text_arg(call, call.args, "label");
    if (!label) return fail(label.error());
    return label->value_or(call.window);
}

void app_version(Call&& call) { call.answer(nlohmann::json(current_version())); }

void app_name(Call&& call) {
    const auto& name = app_options().product_name;
    call.answer(nlohmann::json(name.empty() ? std::string("Quilm Telemetry Pro") : name));
}

void app_identifier(Call&& call) { call.answer(nlohmann::json(QUILM_APP_IDENTIFIER)); }

void app_set_theme(Call&& call) {
    auto theme = theme_arg(call, "theme");
    if (!theme) return call.answer(fail(theme.error()));
    // Windows are changed one after another, and the first failure ends the loop. If the second of
    // three fails, the first keeps the new theme, the third is untouched and the page gets the
    // error.
    for (const auto& label : window_labels()) {
        if (auto set = set_theme(label, *theme); !set) return call.answer(fail(set.error()));
    }
    call.answer(nlohmann::json(nullptr));
}

void window_set_theme(Call&& call) {
    auto label = window_label(call);
    if (!label) return call.answer(fail(label.error()));
    // The argument's key is "value" here but "theme" in app_set_theme.
    auto theme = theme_arg(call, "value");
    if (!theme) return call.answer(fail(theme.error()));
    auto set = set_theme(*label, *theme);
    call.answer(set ? Result<nlohmann::json>(nullptr) : fail(set.error()));
}

void window_theme(Call&& call) {
    auto label = window_label(call);
    if (!label) return call.answer(fail(label.error()));
    // The qualifier is needed: the new variable `theme` already hides the function of that name in
    // its own initializer.
    auto theme = platform::theme(*label);
    if (!theme) return call.answer(fail(theme.error()));
    call.answer(nlohmann::json(*theme == Theme::dark ? "dark" : "light"));
}

void window_is_fullscreen(Call&& call) {
    auto label = window_label(call);
    if (!label) return call.answer(fail(label.error()));
    auto full = is_fullscreen(*label);
    if (!full) return call.answer(fail(full.error()));
    call.answer(nlohmann::json(*full));
}

}  // namespace

// Maps the names the pages call to the handlers above. Each handler answers exactly once on every
// path, errors included, and a new one should keep to that so no call is left without an answer.
Commands core_commands() {
    return {
        {"plugin:app|version", app_version},
        {"plugin:app|name", app_name},
        {"plugin:app|identifier", app_identifier},
        {"plugin:app|set_app_theme", app_set_theme},
        {"plugin:window|set_theme", window_set_theme},
        {"plugin:window|theme", window_theme},
        {"plugin:window|is_fullscreen", window_is_fullscreen},
    };
}

}  // namespace platform::plugins
