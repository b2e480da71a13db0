// The main window's first size and the fitting steps: targets, positions and the exact lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/windows.hpp"

namespace {

using shell::LogicalSize;

// Pins the arithmetic of the main window's sizing with tables of inputs and exact results.
// compute_open_size picks the first size from the current size and the work area; compute_fit
// judges a window with its frame and either accepts it or asks for a new size and position. Both
// return their log lines along with the numbers, so a change in rounding or wording fails here
// too.
struct OpenCase {
    const char* name;
    double cur_w, cur_h;
    std::optional<LogicalSize> work_area;
    bool resize;
    double w, h;
    std::optional<std::string> work_area_line;
    std::string line;
};

TEST(MainWindowOpenSize, EnlargesAndCapsToTheWorkArea) {
    // The rows follow a target of 1.2 times the current size, capped at the work area less 64 in
    // each direction: 1600 grows to 1920 and is cut to 1920 - 64 = 1856. Width and height are
    // checked even when resize is false: 1665 - 64 = 1601 is just one pixel over 1600. A NaN side
    // does not cap, so the width stays 1200 while the height becomes 836.
    const OpenCase cases[] = {
        {"capped, height shrinks", 1600, 1100, LogicalSize{1920, 1080}, true, 1856, 1016,
         "[Window] Desktop reports a 1920x1080 work area", "[Window] Opening at 1856x1016, up from 1600x1100"},
        {"room to grow", 1000, 800, LogicalSize{2560, 1440}, true, 1200, 960,
         "[Window] Desktop reports a 2560x1440 work area", "[Window] Opening at 1200x960, up from 1000x800"},
        {"no monitor: unclamped", 1000, 800, std::nullopt, true, 1200, 960, std::nullopt,
         "[Window] Opening at 1200x960, up from 1000x800"},
        {"within one pixel: no resize", 1600, 1100, LogicalSize{1665, 1165}, false, 1601, 1101,
         "[Window] Desktop reports a 1665x1165 work area", ""},
        {"smaller work area: no resize", 1600, 1100, LogicalSize{1400, 900}, false, 1336, 836,
         "[Window] Desktop reports a 1400x900 work area", ""},
        {"NaN work area leaves the target", 1000, 800,
         LogicalSize{std::numeric_limits<double>::quiet_NaN(), 900}, true, 1200, 836,
         "[Window] Desktop reports a NaNx900 work area", "[Window] Opening at 1200x836, up from 1000x800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = shell::compute_open_size(c.cur_w, c.cur_h, c.work_area);
        EXPECT_EQ(got.resize, c.resize);
        EXPECT_DOUBLE_EQ(got.width, c.w);
        EXPECT_DOUBLE_EQ(got.height, c.h);
        EXPECT_EQ(got.work_area_line, c.work_area_line);
        EXPECT_EQ(got.line, c.line);
    }
}

struct FitCase {
    const char* name;
    shell::FitInput in;
    bool inside;
    double w, h, x, y;
    std::string line;
};

shell::FitInput geometry(double inner_w, double inner_h, double outer_w, double outer_h, double x, double y,
                         double wa_x, double wa_y, double wa_w, double wa_h,
                         std::optional<LogicalSize> last = std::nullopt) {
    return {inner_w, inner_h, outer_w, outer_h, x, y, wa_x, wa_y, wa_w, wa_h, last};
}

TEST(MainWindowFit, SizesPositionsAndLines) {
    // The right and bottom limits lie 32 inside the work area: 300 + 1600 = 1900 passes 1920 - 32
    // = 1888 by 12. Height shrinks by the same ratio, 1588 / 1600 = 0.9925, and the result is
    // centred. Where a last request is given, 1540 against the 1500 asked means the desktop adds
    // 40, so the 1488 that fit become 1448. The floors are 600x500 for the size, 0.10 for the
    // ratio and 32 from the work area's corner for the position.
    const FitCase cases[] = {
        {"inside", geometry(1600, 1000, 1600, 1030, 100, 10, 0, 0, 1920, 1080), true, 0, 0, 0, 0,
         "[Window] 1600x1030 at 100,10 sits inside the 1920x1080 work area"},
        {"left and top may touch the edge", geometry(1000, 700, 1000, 700, 0, 0, 0, 0, 1920, 1080), true, 0, 0,
         0, 0, "[Window] 1000x700 at 0,0 sits inside the 1920x1080 work area"},
        {"right edge 20 inside still overhangs the margin", geometry(1600, 870, 1600, 900, 300, 50, 0, 0, 1920, 1080),
         false, 1588, 870 * 0.9925, 166, (1080 - 870 * 0.9925 - 30) / 2,
         "[Window] Overhung 12 right, -98 bottom; asked for 1588x863 at 166,93 (scaled 0.99, desktop adds 0x0)"},
        {"small offset work area", geometry(1600, 1100, 1600, 1100, 0, 0, 10, 20, 800, 600), false, 768, 528, 42,
         56, "[Window] Overhung 822 right, 512 bottom; asked for 768x528 at 42,56 (scaled 0.48, desktop adds 0x0)"},
        {"minimum size and margin", geometry(1000, 800, 1000, 800, 0, 0, 0, 0, 300, 200), false, 600, 500, 32, 32,
         "[Window] Overhung 732 right, 632 bottom; asked for 600x500 at 32,32 (scaled 0.60, desktop adds 0x0)"},
        {"ratio floor", geometry(10000, 10000, 10000, 10000, 0, 0, 0, 0, 300, 200), false, 1000, 1000, 32, 32,
         "[Window] Overhung 9732 right, 9832 bottom; asked for 1000x1000 at 32,32 (scaled 0.10, desktop adds 0x0)"},
        {"desktop keeps it larger than asked",
         geometry(1540, 930, 1540, 960, 400, 0, 0, 0, 1920, 1080, LogicalSize{1500, 900}), false, 1448,
         930 * 1448.0 / 1540, 216, (1080 - 930 * 1448.0 / 1540 - 60) / 2,
         "[Window] Overhung 52 right, -88 bottom; asked for 1448x874 at 216,73 (scaled 0.94, desktop adds 40x30)"},
        {"window left of the work area", geometry(800, 600, 800, 600, -100, 100, 0, 0, 1920, 1080), false, 700, 525,
         610, 277.5,
         "[Window] Overhung -1188 right, -348 bottom; asked for 700x525 at 610,278 (scaled 0.88, desktop adds 0x0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = shell::compute_fit(c.in);
        EXPECT_EQ(got.inside, c.inside);
        EXPECT_EQ(got.line, c.line);
        // Rows that are inside hold zeros as fillers for size and position, so those are not
        // compared.
        if (c.inside) continue;
        EXPECT_NEAR(got.width, c.w, 1e-9);
        EXPECT_NEAR(got.height, c.h, 1e-9);
        EXPECT_NEAR(got.x, c.x, 1e-9);
        EXPECT_NEAR(got.y, c.y, 1e-9);
    }
}

TEST(MainWindowFit, NaNGeometryIsNeverInside) {
    // Every ordering comparison with NaN is false, so a check that looked only for overhang would
    // accept this window. An unknown position has to count as not inside.
    auto in = geometry(1000, 800, 1000, 800, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 1920, 1080);
    EXPECT_FALSE(shell::compute_fit(in).inside);
}

TEST(MainWindowFit, HiddenArgumentIsExact) {
    EXPECT_TRUE(shell::is_hidden_arg("--hidden"));
    for (const char* other : {"--Hidden", "-hidden", "--hidden=1", " --hidden", ""}) {
        EXPECT_FALSE(shell::is_hidden_arg(other)) << other;
    }
}

}  // namespace
