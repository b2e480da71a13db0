/*
 * Runs the small "glance" window: creates it, sizes and places it, shows, hides and destroys it,
 * and feeds its page. The data lives in collector::glance_state(), which the commands and window
 * functions share; the page takes a full snapshot and then receives events. To show the card,
 * request_glance_show sets show_pending, and place_glance_card consumes it; the same function also
 * serves plain height changes. Window work asked for by commands is passed to the main thread.
 */
#include "shell/glance_card.hpp"

#include "shell/tray.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <nlohmann/json.hpp>

#include "base/command_table.hpp"
#include "base/utf8.hpp"
#include "platform/app.hpp"
#include "platform/events.hpp"
#include "platform/runtime.hpp"
#include "shell/glance_public_ip.hpp"

namespace shell {

namespace {

constexpr std::string_view card = "glance";
// In logical pixels; glance_card_xy multiplies it by the monitor's scale, so at scale 2 it becomes
// 24 physical pixels.
constexpr double margin_logical = 12;

void log_glance(std::string_view what, std::string_view cause) {
    std::cerr << "[Glance] " << what << base::log_text(cause) << '\n';
}

// Blank text counts as no text. Anything else is returned as given, with its outer spaces kept.
std::optional<std::string> non_blank(std::optional<std::string> text) {
    if (!text || base::trim_unicode_space(*text).empty()) return std::nullopt;
    return text;
}

nlohmann::json optional_text(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// No value when the window does not exist or its theme cannot be read; the snapshot then reports
// "dark" as null.
std::optional<bool> card_is_dark() {
    if (!platform::window_exists(card)) return std::nullopt;
    auto theme = platform::theme(card);
    if (!theme) return std::nullopt;
    return *theme == platform::Theme::dark;
}

base::Answer glance_snapshot() {
    std::optional<bool> dark;
    // Window state is read on the main thread. Waiting matters: the lambda writes to a local of
    // this function by reference.
    platform::run_on_main_thread_and_wait([&] { dark = card_is_dark(); });
    collector::GlanceState& g = collector::glance_state();
    const bool online = g.online.load();
    const bool collecting = g.collecting.load();
    std::optional<std::string> state, terminal, session, ip;
    std::map<std::string, std::string> strings;
    std::vector<collector::GlancePoint> points;
    // Nested so that the six fields are copied as one consistent set. Code that holds several of
    // these locks together must take them in this same order, or two threads could block each
    // other.
    g.state.write([&](auto& s) {
        return g.terminal_name.write([&](auto& t) {
            return g.session_name.write([&](auto& n) {
                return g.public_ip.write([&](auto& p) {
                    return g.strings.write([&](auto& m) {
                        return g.points.write([&](auto& r) {
                            state = s;
                            terminal = t;
                            session = n;
                            ip = p;
                            strings = m;
                            points = r.to_vector();
                            return 0;
                        });
                    });
                });
            });
        });
    });
    std::string out = "{\"dark\":";
    out += dark ? (*dark ? "true" : "false") : "null";
    out += online ? ",\"online\":true" : ",\"online\":false";
    out += collecting ? ",\"collecting\":true" : ",\"collecting\":false";
    // Invalid UTF-8 in a stored string becomes the replacement character; the library's default
    // would throw and lose the whole snapshot.
    auto dump = [](const nlohmann::json& j) {
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    out += ",\"state\":" + dump(optional_text(state));
    out += ",\"terminalName\":" + dump(optional_text(terminal));
    out += ",\"sessionName\":" + dump(optional_text(session));
    out += ",\"publicIp\":" + dump(optional_text(ip));
    nlohmann::json map = nlohmann::json::object();
    for (const auto& [k, v] : strings) map[k] = v;
    out += ",\"strings\":" + dump(map);
    out += ",\"latencyGoodMs\":60.0,\"latencyPoorMs\":150.0,\"points\":[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) out += ',';
        collector::write_glance_point_json(points[i], out);
    }
    out += "]}";
    // The card reads an object, not text to parse again.
    return nlohmann::json::parse(out);
}

// The value is stored even while events are off, so a later snapshot has it; only the push to the
// page depends on the flag.
base::Answer store_name(base::Locked<std::optional<std::string>>& field, std::optional<std::string> text,
                  std::string_view event) {
    auto value = non_blank(std::move(text));
    field.set(value);
    if (collector::glance_state().glance_events.load()) emit_to_glance(event, value);
    return nlohmann::json(nullptr);
}

// Last height the page reported, so a show armed from the tray can size the card at once.
base::Locked<double> last_height;

}  // namespace

double clamp_glance_height(double height) {
    // std::clamp would pass NaN through, since its comparisons are all false. Infinities take the
    // minimum here as well.
    if (!std::isfinite(height)) return glance_min_height;
    return std::clamp(height, glance_min_height, glance_max_height);
}

// Works in physical pixels: right edge of the work area, at the top when the tray anchor's centre
// lies in the monitor's upper half, else at the bottom. For a 1920x1080 monitor at the origin with
// scale 1, a work area of 1920x1048 starting at y 32 and a 360x200 card, x is 1920 - 360 - 12 =
// 1548. An anchor at y 0 with height 32 gives y 32; no anchor gives 32 + 1048 - 200 = 880.
platform::PhysicalPosition glance_card_xy(const platform::Monitor& m, double w, double h,
                                          const std::optional<collector::TrayAnchor>& anchor) {
    const double wx = m.work_position.x, wy = m.work_position.y;
    const double ww = m.work_size.width, wh = m.work_size.height;
    const double margin = margin_logical * m.scale_factor;
    // A card too wide for the work area starts at the left margin instead of running off the left
    // side.
    const double x = std::max(wx + ww - w - margin, wx + margin);
    const bool top = anchor && anchor->y + anchor->height / 2 <= m.position.y + m.size.height / 2;
    const double y0 = top ? wy : wy + wh - h;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A card taller than the work area is thus aligned with its top.
    const double y = std::clamp(y0, wy, std::max(wy, wy + wh - h));
    return {std::round(x), std::round(y)};
}

// The given height is in physical pixels, like the window size it replaces. Returns false when the
// size or a monitor is unknown or the move fails, which lets the caller fall back to the tray
// position.
bool compute_glance_card_position(bool use_given_height, double height) {
    const auto anchor = collector::glance_state().tray_anchor.get();
    auto size = platform::outer_size(card);
    if (!size) {
        std::cerr << "[Glance] No window size; cannot place the card\n";
        return false;
    }
    const double w = size->width;
    const double h = use_given_height ? height : size->height;
    std::optional<platform::Monitor> monitor;
    // The outer test is for a failed call, the inner one for a call that found no monitor; either
    // leads to the primary monitor.
    if (auto cur = platform::current_monitor(card); cur && *cur) monitor = **cur;
    if (!monitor) {
        if (auto primary = platform::primary_monitor(); primary && *primary) monitor = **primary;
    }
    if (!monitor) {
        std::cerr << "[Glance] No monitor reported; cannot place the card\n";
        return false;
    }
    const auto xy = glance_card_xy(*monitor, w, h, anchor);
    // Monitor geometry is physical while set_position is given logical values: x 3000 at scale 2
    // is passed as 1500. A scale of zero or less counts as 1.
    const double s = monitor->scale_factor > 0 ? monitor->scale_factor : 1;
    if (auto moved = platform::set_position(card, xy.x / s, xy.y / s); !moved) {
        log_glance("Could not place the card: ", moved.error());
        return false;
    }
    return true;
}

// Serves two callers: a height report from the page, which resizes and moves the card, and a
// pending show, which goes on to display it. The height is in logical pixels.
void place_glance_card(double height) {
    if (!platform::window_exists(card)) return;
    collector::GlanceState& g = collector::glance_state();
    // Reads and clears the flag in one step, so one request leads to one show.
    const bool armed = g.show_pending.exchange(false);
    double current = 0;
    auto inner = platform::inner_size(card);
    auto scale = platform::scale_factor(card);
    if (inner && scale && *scale > 0) current = inner->height / *scale;
    // Changes under one logical pixel are ignored unless a show is pending: from 300.4 to 301
    // nothing moves. When the current size is unknown it stays 0, so the resize normally goes
    // ahead.
    if (!armed && std::abs(current - height) < 1.0) return;
    (void)platform::set_size(card, glance_card_width, height);
    // Uses the requested height, so the position does not depend on the window already reporting
    // its new size.
    compute_glance_card_position(true, scale ? height * *scale : height);
    if (!armed) return;

    g.glance_hidden_at.set(std::nullopt);
    // Placed again from the size the window reports; this result decides whether the tray fallback
    // is needed.
    const bool placed = compute_glance_card_position(false, 0);
    if (!placed) {
        auto anchor = g.tray_anchor.get();
        if (!anchor) {
            log_glance("Could not anchor the card: ", "no tray position is known");
        } else {
            const double s = scale && *scale > 0 ? *scale : 1;
            const double cw = glance_card_width * s;
            // Centres the card on the tray icon and puts its top at the icon's y. At scale 1, an
            // icon at x 1800 with width 24 and a card 360 wide give 1812 - 180 = 1632.
            auto moved = platform::set_position(card, (anchor->x + anchor->width / 2 - cw / 2) / s, anchor->y / s);
            if (!moved) log_glance("Could not anchor the card: ", moved.error());
        }
    }
    // Clears any fixed theme before the theme is read below, so the page is told the one in
    // effect.
    if (auto r = platform::set_theme(card, std::nullopt); !r) log_glance("Could not follow the system theme: ", r.error());
    if (auto r = platform::show(card); !r) log_glance("Show failed: ", r.error());
    // If the first placement failed, it is tried once more now that the window has been asked to
    // show.
    if (!placed) compute_glance_card_position(false, 0);
    if (auto r = platform::set_focus(card); !r) log_glance("Focus failed: ", r.error());
    if (auto theme = platform::theme(card))
        platform::emit_to(card, "glance:theme", *theme == platform::Theme::dark ? "true" : "false");
    emit_glance_signal("glance:shown");
}

// The flag and the hide time are updated even if the window is gone or already hidden, so event
// pushes from store_name stop in each case.
void hide_glance_window() {
    if (platform::window_exists(card)) {
        if (auto visible = platform::is_visible(card); visible && *visible) (void)platform::hide(card);
    }
    collector::GlanceState& g = collector::glance_state();
    g.glance_events.store(false);
    g.glance_hidden_at.set(std::chrono::steady_clock::now());
}

// Hides the card first, even when there is no main window to bring forward. Unminimizing comes
// before focus, as a minimized window cannot usefully take it.
void open_main_from_glance() {
    hide_glance_window();
    if (!platform::window_exists("main")) return;
    (void)platform::show("main");
    (void)platform::unminimize("main");
    (void)platform::set_focus("main");
}

void glance_idle_teardown() {
    if (!platform::window_exists(card)) return;
    auto visible = platform::is_visible(card);
    // Destroys the window only when it is known to be hidden; if its visibility cannot be read, it
    // is left alone.
    if (!visible || *visible) return;
    (void)platform::destroy(card);
    std::cerr << "[Glance] Popover torn down after " << glance_idle_seconds << "s idle\n";
}

void request_glance_show() {
    if (!platform::window_exists(card)) {
        platform::WindowConfig config;
        config.label = std::string(card);
        config.page = "glance.html";
        config.width = glance_card_width;
        config.height = glance_min_height;
        config.visible = false;
        config.resizable = false;
        config.decorations = false;
        config.skip_taskbar = true;
        config.always_on_top = true;
        if (auto created = platform::create_window(config); !created) {
            log_glance("Show failed: ", created.error());
            return;
        }
    }
    // Must be set before place_glance_card, which otherwise treats the call as a mere resize. A
    // failed window creation has already returned without setting it.
    collector::glance_state().show_pending.store(true);
    // The page reports its height once loaded; a page already loaded shows with the last one.
    place_glance_card(last_height.get() > 0 ? last_height.get() : glance_min_height);
}

void emit_glance_signal(std::string_view event) { platform::emit_to(card, event, "null"); }

// The payload is JSON text: a missing value is sent as null and a name as a quoted, escaped
// string.
void emit_to_glance(std::string_view event, const std::optional<std::string>& payload) {
    platform::emit_to(card, event,
                      optional_text(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void register_glance_commands() {
    base::register_command("set_glance_events", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        collector::glance_state().glance_events.store(args.boolean("enabled"));
        return nlohmann::json(nullptr);
    });
    base::register_command("get_glance_snapshot", base::Mode::sync, [](const base::Args&) { return glance_snapshot(); });
    base::register_command("set_glance_identity", base::Mode::sync, [](const base::Args& args) {
        return store_name(collector::glance_state().terminal_name, args.opt_text("terminalName"), "glance:identity");
    });
    base::register_command("set_glance_session", base::Mode::sync, [](const base::Args& args) {
        return store_name(collector::glance_state().session_name, args.opt_text("sessionName"), "glance:session");
    });
    base::register_command("set_glance_strings", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        const nlohmann::json& object = args.object("strings");
        // Built aside and stored only after each value has proved to be a string, so a bad call
        // leaves the old texts in place. A good call replaces the whole map, so keys it omits are
        // dropped.
        std::map<std::string, std::string> strings;
        for (const auto& [k, v] : object.items()) {
            if (!v.is_string()) args.fail_arg("strings", "invalid type: expected a string for `" + k + "`");
            strings.emplace(k, v.get<std::string>());
        }
        collector::glance_state().strings.set(std::move(strings));
        return nlohmann::json(nullptr);
    });
    base::register_command("glance_hide", base::Mode::sync, [](const base::Args&) -> base::Answer {
        // The null answer says only that the work was handed over, not that the window has been
        // hidden.
        platform::run_on_main_thread(hide_glance_window);
        return nlohmann::json(nullptr);
    });
    base::register_command("glance_open_main", base::Mode::sync, [](const base::Args&) -> base::Answer {
        platform::run_on_main_thread(open_main_from_glance);
        return nlohmann::json(nullptr);
    });
    base::register_command("glance_quit", base::Mode::sync, [](const base::Args&) -> base::Answer {
        quit_app();
        return nlohmann::json(nullptr);
    });
    base::register_command("glance_fit", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        // Clamped before it is stored, so a later show from the tray reuses a height within the
        // limits. The lambda copies the height because it may outlive this call.
        const double height = clamp_glance_height(args.number("height"));
        last_height.set(height);
        platform::run_on_main_thread([height] { place_glance_card(height); });
        return nlohmann::json(nullptr);
    });
}

// Gives the collector functions to call for work that belongs to this layer: the tray title, the
// public address task and the idle teardown.
void install_glance_actions() {
    collector::GlanceActions actions;
    actions.apply_tray_title = [](const std::optional<std::string>& title) {
        apply_tray_status_text(TrayChange(title), std::nullopt);
    };
    actions.start_public_ip_task = start_glance_public_ip_task;
    actions.idle_teardown = glance_idle_teardown;
    collector::set_glance_actions(std::move(actions));
}

}  // namespace shell
