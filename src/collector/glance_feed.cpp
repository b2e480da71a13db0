/*
 * Formats one sample for two readers: a JSON payload for the card and short texts for the tray.
 * compose_tray_texts builds the texts from the figures; update_tray_status_text takes them from
 * the glance state, adds a warning while the store has a fault, and posts the title to the main
 * thread if it changed.
 */
#include "collector/glance_feed.hpp"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "collector/state.hpp"

namespace collector {

std::string format_status_number(double v) {
    // Written as !(v > 0) so that NaN also falls to 0, which prints as "0.0".
    if (!(v > 0) || !std::isfinite(v)) v = 0;
    char buf[64];
    // The limit is 9.95 rather than 10 because one decimal would round higher values up to "10.0":
    // 9.94 gives "9.9", 9.96 gives "10".
    int precision = v < 9.95 ? 1 : 0;
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    if (ec != std::errc()) return "0";
    return std::string(buf, p);
}

// Fills up to three digits and one point: "9.9" gets one figure space, "10" a punctuation space
// and one figure space, "123" just the punctuation space. Longer numbers come out wider.
std::string pad_with_figure_spaces(const std::string& text) {
    std::size_t digits = 0;
    bool has_point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        if (c == '.') has_point = true;
    }
    std::string out;
    if (!has_point) out += "\u2008";
    for (std::size_t i = digits; i < 3; ++i) out += "\u2007";
    out += text;
    return out;
}

std::pair<std::string, std::string> glance_sample_payload(const collector::GlancePoint& point,
                                                          const std::optional<std::string>& state) {
    std::string text = "{\"point\":";
    collector::write_glance_point_json(point, text);
    text += ",\"state\":";
    text += state ? nlohmann::json(*state).dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace)
                  : std::string("null");
    text += "}";
    return {"glance:sample", std::move(text)};
}

namespace {

// Rounds before formatting so that halves go up: 2.5 gives "3", where to_chars alone would take
// the tie to the even "2".
std::string whole_text(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::round(v), std::chars_format::fixed, 0);
    if (ec != std::errc()) return "0";
    return std::string(buf, p);
}

}  // namespace

collector::TrayTexts compose_tray_texts(double download, double upload, double latency) {
    // Zero, negative and non-finite latency show as "--" in the title and are left out of the
    // tooltip.
    bool has_latency = latency > 0 && std::isfinite(latency);
    std::string latency_text = has_latency ? whole_text(latency) + "ms" : "--";
    std::string down = format_status_number(download);
    std::string up = format_status_number(upload);
    collector::TrayTexts t;
    t.title = latency_text + " \u2193" + pad_with_figure_spaces(down) + " \u2191" +
              pad_with_figure_spaces(up);
    std::string tooltip = "Download " + down + " Mbps. Upload " + up + " Mbps.";
    if (has_latency) tooltip += " Latency " + whole_text(latency) + " ms.";
    t.tooltip = std::move(tooltip);
    return t;
}

void update_tray_status_text(const base::AppHandle& handle) {
    auto& g = collector::glance_state();
    collector::TrayTexts texts = g.tray_texts.get();
    std::optional<std::string> title =
        g.tray_title_enabled.load() ? texts.title : std::optional<std::string>{};
    // A store that refuses the measurements shows beside the icon, whatever the title setting.
    if (collector_state().store_fault.read([](const auto& fault) { return fault.has_value(); })) {
        std::string warning = "\u26a0 " + glance_string("notSaving", "Not saving");
        title = title && !title->empty() ? warning + "  " + *title : warning;
    }
    std::optional<std::string> tooltip;
    if (texts.tooltip) tooltip = base::cut_utf8_chars(*texts.tooltip, 127);
    // Compare and store happen in one write, so two callers with the same new title post it once.
    // The title alone decides.
    bool changed = g.applied_tray_texts.write([&](collector::TrayTexts& applied) {
        if (applied.title == title) return false;
        applied.title = title;
        applied.tooltip = tooltip;
        return true;
    });
    if (!changed) return;
    // The tray has no tooltip: only the title is handed over.
    if (handle.post_to_main && handle.apply_tray_title) {
        // The task may run after this call has returned, so it owns copies of the function and the
        // title.
        auto apply = handle.apply_tray_title;
        handle.post_to_main([apply, title] { apply(title); });
    }
}

}  // namespace collector
