// The report layout checked by its own measurements: the drawing pass records every text box
// it placed, the texts with glyphs no font supplied, and how many rows of each table each page
// holds. Payloads here are the shapes that broke pages before: long tile captions and five
// tiles in a row, names in many scripts, and tables that just run over a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/report_fixtures.hpp"
#include "reports/layout/document.hpp"
#include "reports/layout/pdf.hpp"
#include "reports/payload.hpp"
#include "reports/report_input.hpp"
#include "support/test_support.hpp"

using nlohmann::json;
namespace layout = reports::layout;

namespace {

layout::LayoutTrace typeset(const json& payload) {
    auto p = reports::deserialize_report_payload(payload);
    EXPECT_TRUE(p) << p.error();
    layout::LayoutTrace trace;
    auto pdf = layout::typeset_report(reports::build_report_inputs(*p), layout::ReportPictures{}, &trace);
    EXPECT_TRUE(pdf) << pdf.error();
    return trace;
}

std::string describe(const layout::TextBox& b) {
    return "page " + std::to_string(b.page) + " [" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
           std::to_string(b.w) + " x " + std::to_string(b.h) + "] \"" + b.text + "\"";
}

// No glyph missing, no text box over another or past the text area's sides, no page with a
// lone row of a table.
void expect_clean(const layout::LayoutTrace& t) {
    for (const auto& s : t.missing_glyphs) ADD_FAILURE() << "glyphs missing in: " << s;
    constexpr double slack = 0.5;
    for (std::size_t i = 0; i < t.boxes.size(); ++i) {
        const auto& a = t.boxes[i];
        EXPECT_GE(a.x, layout::kLeft - slack) << describe(a);
        EXPECT_LE(a.x + a.w, layout::kLeft + layout::kWidth + slack) << describe(a);
        for (std::size_t j = i + 1; j < t.boxes.size(); ++j) {
            const auto& b = t.boxes[j];
            if (a.page != b.page) continue;
            const double ox = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
            const double oy = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
            EXPECT_FALSE(ox > slack && oy > slack) << describe(a) << "\noverlaps\n" << describe(b);
        }
    }
    for (const auto& pages : t.table_rows) {
        int total = 0;
        for (int n : pages) total += n;
        if (total < 2) continue;
        for (std::size_t k = 0; k < pages.size(); ++k)
            EXPECT_NE(pages[k], 1) << "a page holds a single row of a table of " << total << " rows";
    }
}

const layout::TextBox* find_box(const layout::LayoutTrace& t, const std::string& text) {
    for (const auto& b : t.boxes)
        if (b.text == text) return &b;
    return nullptr;
}

json tile(const std::string& label, const std::string& value, const std::string& unit, const std::string& meta) {
    return {{"label", label}, {"value", value}, {"unit", unit}, {"meta", meta}, {"color", "teal"}};
}

}  // namespace

TEST(ReportLayout, TilesHoldLongCaptionsWideNumbersAndLongWords) {
    json p = testsupport::full_report_payload();
    std::string from = "from 24 tests:";
    json tests = json::array();
    for (int i = 0; i < 24; ++i) {
        from += " " + std::to_string(190 + i * 3) + ",";
        tests.push_back({{"number", i + 1}, {"time", "10:" + std::to_string(10 + i)}, {"download", "201.4"},
                         {"upload", "22.1"}, {"latency", "37"}});
    }
    p["speedTests"] = tests;
    p["summary"]["capability"] = json::array({tile("Download", "199", "Mbps", from), tile("Upload", "1,234.5", "Mbps", from),
                                              tile("Latency", "38", "ms", "during tests")});
    p["summary"]["experience"] =
        json::array({tile("Interruptions", "12,345", "per hour", "longest 4 min 12 s at 14:02"),
                     tile("Availability", "99.95", "%", "of 12 h 4 min"), tile("Median latency", "1,038", "ms", "p95 2,410 ms"),
                     tile("Packet loss", "12.50", "%", "worst minute 48 %"), tile("Throughput", "1,234.5", "Mbps", "peak")});
    p["speedAvgDownload"] = "1,234.56";
    const auto trace = typeset(p);
    expect_clean(trace);
    // The long caption is cut after two lines rather than pushed over the number.
    const auto* caption = find_box(trace, from);
    const auto* one_line = find_box(trace, "during tests");
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(one_line, nullptr);
    EXPECT_LE(caption->h, 2 * one_line->h + 0.5);
    // Labels wrap between words only: the one-word label is drawn on one line.
    const auto* interruptions = find_box(trace, "INTERRUPTIONS");
    ASSERT_NE(interruptions, nullptr);
    const auto* availability = find_box(trace, "AVAILABILITY");
    ASSERT_NE(availability, nullptr);
    EXPECT_LE(interruptions->h, availability->h * 1.01);
}

TEST(ReportLayout, EveryScriptHasGlyphsAndRightToLeftCellsKeepTheirColumn) {
    json p = testsupport::full_report_payload();
    p["sessionName"] = "مكتب الميناء";
    p["preparedFor"] = {{"primary", "חברת הנמל בע\"מ"}, {"secondary", "नमस्ते दुनिया"}};
    p["location"] = "北京市 · ঢাকা · Երևան · თბილისი 🛰️📡";
    p["events"] = json::array({json{{"time", "09:14:02"}, {"eventType", "marker"}, {"label", "Marker"},
                                    {"details", "مرحبا Kiel 12"}, {"location", "-33.86880, 151.20930"}},
                               json{{"time", "09:15:10"}, {"eventType", "marker"}, {"label", "Marker"},
                                    {"details", "Moved the dish"}, {"location", "-33.86880, 151.20930"}}});
    p["pingRegions"] = json::array({json{{"region", "دبي"}, {"avg", "134 ms"}, {"best", "129 ms"}, {"reachable", "100%"}},
                                    json{{"region", "תל אביב"}, {"avg", "95 ms"}, {"best", "90 ms"}, {"reachable", "100%"}},
                                    json{{"region", "मुंबई"}, {"avg", "160 ms"}, {"best", "151 ms"}, {"reachable", "100%"}},
                                    json{{"region", "上海"}, {"avg", "210 ms"}, {"best", "201 ms"}, {"reachable", "98%"}}});
    const auto trace = typeset(p);
    expect_clean(trace);
    // A cell that begins with Arabic starts at its column's left edge like the others.
    const auto* arabic = find_box(trace, "مرحبا Kiel 12");
    const auto* latin = find_box(trace, "Moved the dish");
    ASSERT_NE(arabic, nullptr);
    ASSERT_NE(latin, nullptr);
    EXPECT_NEAR(arabic->x, latin->x, 0.5);
    // A plain coordinate pair stays on one line.
    const auto* place = find_box(trace, "-33.86880, 151.20930");
    const auto* time = find_box(trace, "09:14:02");
    ASSERT_NE(place, nullptr);
    ASSERT_NE(time, nullptr);
    EXPECT_LT(place->h, time->h * 1.5);
}

TEST(ReportLayout, TablesThatRunOverAPageLeaveNoLoneRow) {
    // Every length from a table that fits to one that runs well over a page, so some length
    // is the one whose last row just fails to fit, whatever the fonts measure.
    for (int n = 20; n <= 48; ++n) {
        json p = testsupport::full_report_payload();
        json regions = json::array();
        json events = json::array();
        for (int i = 0; i < n; ++i) {
            regions.push_back({{"region", i + 1 == n ? "Sydney" : "Region " + std::to_string(i + 1)},
                               {"avg", "34 ms"}, {"best", "29 ms"}, {"reachable", "100%"}});
            events.push_back({{"time", "09:14:02"}, {"eventType", "marker"}, {"label", "Marker"},
                              {"details", "Row " + std::to_string(i + 1)}, {"location", "54.32, 10.12"}});
        }
        p["pingRegions"] = regions;
        p["events"] = events;
        const auto trace = typeset(p);
        SCOPED_TRACE("rows: " + std::to_string(n));
        expect_clean(trace);
        // The summary line follows the table's last row on its page.
        const auto* sydney = find_box(trace, "Sydney");
        const auto* summary = find_box(trace, "All regions reachable throughout the session.");
        ASSERT_NE(sydney, nullptr);
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(sydney->page, summary->page);
    }
}
