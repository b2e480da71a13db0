// The main window's pictures in the real program: the screenshot command's file right after
// blur mode goes on, and the frames the X server shows from the start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "fakes/http_server.hpp"
#include "reports/screenshot.hpp"
#include "support/test_support.hpp"
#include "support/ui_app.hpp"
#include "support/webdriver.hpp"

namespace {

using nlohmann::json;
using testsupport::UiApp;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Sum of absolute horizontal and vertical luminance steps inside `r`, per pixel.
double edge_energy(const reports::RgbaImage& img, Rect r) {
    auto lum = [&](int x, int y) {
        const auto* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double sum = 0;
    long n = 0;
    for (int y = std::max(r.y, 0); y + 1 < std::min<int>(r.y + r.h, int(img.height)); ++y) {
        for (int x = std::max(r.x, 0); x + 1 < std::min<int>(r.x + r.w, int(img.width)); ++x) {
            sum += std::abs(lum(x + 1, y) - lum(x, y)) + std::abs(lum(x, y + 1) - lum(x, y));
            ++n;
        }
    }
    return n ? sum / double(n) : 0;
}

void save(const reports::RgbaImage& img, const std::string& name) {
    const char* dir = std::getenv("QUILM_SHOT_DIR");
    if (dir && *dir) (void)reports::write_png(std::filesystem::path(dir) / name, img);
}

// The sensitive value and, beside it, its label (never blurred), in physical pixels, once
// the layout has stopped moving (cards grow as their data arrives), with the field in view.
Result<json> settled_rects(UiApp& app) {
    return testsupport::poll_page(app, R"JS(
        const box = (el) => {
          const r = el.getBoundingClientRect();
          const d = devicePixelRatio;
          return [Math.round(r.x * d), Math.round(r.y * d), Math.round(r.width * d), Math.round(r.height * d)];
        };
        const value = document.querySelector('[data-bind="public-ip"]');
        const label = value?.previousElementSibling;
        if (!value?.textContent.includes('203.0.113.77') || !label) return null;
        // On a small screen the strip scrolls: bring the field into the picture.
        value.scrollIntoView({ block: 'nearest' });
        const now = JSON.stringify([box(value), box(label)]);
        const seen = window.__rects ?? [];
        seen.push(now);
        window.__rects = seen.slice(-5);
        await new Promise((r) => setTimeout(r, 300));
        return window.__rects.length === 5 && window.__rects.every((s) => s === now) ? JSON.parse(now) : null;)JS",
                                 60000);
}

Rect to_rect(const json& box) { return Rect{box[0], box[1], box[2], box[3]}; }

// The newest screenshot file in Downloads.
std::filesystem::path newest_shot(const std::filesystem::path& downloads) {
    std::filesystem::path newest;
    std::filesystem::file_time_type when{};
    for (const auto& entry : std::filesystem::directory_iterator(downloads)) {
        if (!entry.path().filename().string().starts_with("quilm-screenshot-")) continue;
        if (newest.empty() || entry.last_write_time() > when) {
            newest = entry.path();
            when = entry.last_write_time();
        }
    }
    return newest;
}

// The screenshot button's way, right after blur mode goes on: the saved picture carries no
// readable public address, while the label beside it stays as sharp as on screen.
TEST(UiCapture, ScreenshotRightAfterBlurHidesTheBlurredValues) {
    fakes::HttpServer ip_service;
    ip_service.server().Get("/json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"ip":"203.0.113.77","country":"NZ"})", "application/json");
    });
    ip_service.start();
    testsupport::UiAppOptions options;
    options.window_manager = true;
    options.env["QUILM_PUBLIC_IP_URL"] = ip_service.base_url();
    auto started = UiApp::start(options);
    ASSERT_TRUE(started) << started.error();
    auto& app = **started;
    const auto home = app.home();
    testsupport::stub_image_viewer(home);
    ASSERT_TRUE(app.enter_dashboard());

    auto rects = settled_rects(app);
    ASSERT_TRUE(rects) << rects.error();
    ASSERT_TRUE(rects->is_array()) << "the public address never filled or the layout never settled";
    const Rect value = to_rect((*rects)[0]);
    const Rect label = to_rect((*rects)[1]);

    // The clear picture, blur mode off.
    auto png = app.screenshot_png();
    ASSERT_TRUE(png) << png.error();
    std::ofstream(home / "clear.png", std::ios::binary) << *png;
    auto clear = testsupport::read_png(home / "clear.png");
    ASSERT_FALSE(clear.pixels.empty());
    const double clear_value = edge_energy(clear, value);
    const double clear_label = edge_energy(clear, label);
    ASSERT_GT(clear_value, 8.0) << "the address is not readable on the clear picture";
    ASSERT_GT(clear_label, 8.0);

    struct Case {
        const char* name;
        const char* before;  // page script run in the same turn as the button
    };
    const Case cases[] = {
        {"blur off, the button blurs for the capture", ""},
        {"blur switched on just before", "document.getElementById('tab-blur').click();"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = app.run(std::string(R"JS(
            const { eventBus } = await import('/js/core/event-bus.js');
            const text = () => document.getElementById('action-banner-text').textContent;
            document.getElementById('action-banner-text').textContent = '';
            )JS") + c.before + R"JS(
            eventBus.emit('screenshot:capture');
            for (let i = 0; i < 1200 && !text().startsWith('Screenshot'); i += 1) await new Promise((r) => setTimeout(r, 50));
            return text();)JS");
        ASSERT_TRUE(saved) << saved.error();
        ASSERT_TRUE(saved->get<std::string>().starts_with("Screenshot saved to Downloads: ")) << *saved;
        const auto file = newest_shot(home / "Downloads");
        ASSERT_FALSE(file.empty());
        auto shot = testsupport::read_png(file);
        ASSERT_FALSE(shot.pixels.empty());
        save(shot, std::string("capture-") + (c.before[0] ? "on" : "off") + ".png");
        ASSERT_EQ(shot.width, clear.width);
        ASSERT_EQ(shot.height, clear.height);
        EXPECT_LT(edge_energy(shot, value), clear_value * 0.25) << "clear " << clear_value;
        EXPECT_GT(edge_energy(shot, label), clear_label * 0.6) << "clear " << clear_label;
        // Blur mode off again for the next case.
        ASSERT_TRUE(app.run(R"JS(
            if (document.documentElement.classList.contains('privacy-mode')) document.getElementById('tab-blur').click();
            for (let i = 0; i < 100 && document.documentElement.classList.contains('privacy-mode'); i += 1)
              await new Promise((r) => setTimeout(r, 50));)JS"));
    }
}

// The share of pixels in a colour band: near white (every channel above 235) or near black
// (every channel below 40).
double share(const reports::RgbaImage& img, bool white) {
    std::size_t hits = 0;
    const std::size_t n = img.pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        const auto* p = &img.pixels[i * 4];
        const bool hit = white ? (p[0] > 235 && p[1] > 235 && p[2] > 235) : (p[0] < 40 && p[1] < 40 && p[2] < 40);
        if (hit) ++hits;
    }
    return n ? double(hits) / double(n) : 0;
}

bool uniform(const reports::RgbaImage& img) {
    for (std::size_t i = 4; i < img.pixels.size(); ++i) {
        if (i % 4 != 3 && std::abs(int(img.pixels[i]) - int(img.pixels[i % 4])) > 30) return false;
    }
    return true;
}

// From the moment the window appears until its page has painted for a while (the window is
// fitted to the desktop meanwhile, twice resized), no frame flashes the other theme's colour: no
// white frame in the dark theme, no black one in the light theme.
TEST(UiCapture, StartFramesKeepTheThemeColour) {
    struct Case {
        const char* theme;  // null: none stored (the default, dark)
        bool dark;
    };
    const Case cases[] = {{nullptr, true}, {"light", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme ? c.theme : "default");
        testsupport::TempDir home;
        testsupport::isolate_home(home.path());
        auto display = testsupport::PrivateDisplay::start();
        ASSERT_TRUE(display) << display.error();
        ASSERT_TRUE((*display)->start_window_manager());
        testsupport::write_loopback_settings(home.path());
        if (c.theme) {
            const auto file = home.path() / ".local/share" / QUILM_APP_IDENTIFIER / "config.json";
            json config = json::parse(std::ifstream(file));
            config["appearance"]["theme"] = c.theme;
            std::ofstream(file) << config.dump();
        }
        setenv("DISPLAY", (*display)->name().c_str(), 1);
        auto child = testsupport::ChildProcess::start(
            {QUILM_EXECUTABLE}, testsupport::outside_services_on_loopback({{"DISPLAY", (*display)->name()}}));
        ASSERT_TRUE(child) << child.error();

        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::optional<std::chrono::steady_clock::time_point> first;
        int frames = 0;
        double worst = 0;
        std::optional<std::chrono::steady_clock::time_point> painted_at;
        while (std::chrono::steady_clock::now() < limit &&
               (!painted_at || std::chrono::steady_clock::now() - *painted_at < std::chrono::seconds(3))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            auto windows = reports::list_client_windows();
            if (!windows || windows->empty()) continue;
            auto frame = reports::capture_window(windows->front());
            if (!frame || frame->pixels.empty()) continue;
            if (!first) first = std::chrono::steady_clock::now();
            ++frames;
            const double wrong = share(*frame, c.dark);
            if (wrong > worst) {
                worst = wrong;
                if (wrong > 0.5) save(*frame, std::string("start-wrong-") + (c.theme ? c.theme : "default") + ".png");
            }
            if (!painted_at && !uniform(*frame)) painted_at = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(first.has_value()) << "the main window never appeared";
        EXPECT_GT(frames, 10);
        EXPECT_TRUE(painted_at.has_value()) << "the page never painted";
        EXPECT_LT(worst, 0.5) << "a frame was mostly " << (c.dark ? "white" : "black");
    }
}

}  // namespace
