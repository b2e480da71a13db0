#include "reports/commands.hpp"

#include "base/command_table.hpp"

#include <chrono>
#include <future>
#include <memory>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "platform/paths.hpp"
#include "platform/runtime.hpp"
#include "platform/windows.hpp"
#include "reports/payload.hpp"
#include "reports/pdf_report.hpp"
#include "reports/screenshot.hpp"
#include "reports/store.hpp"

namespace reports {

namespace {

// A record argument as given, null included, so that its own decoder names the record it
// expected ("expected struct ReportImages") rather than "a value".
const nlohmann::json& record_arg(const base::Args& args, const char* key) {
    const auto& all = args.payload();
    if (all.is_object()) {
        auto it = all.find(key);
        if (it != all.end()) return *it;
    }
    return args.value(key);
}

// The arguments are read in the order payload, images, sessionName; the first that fails
// ends the command before anything is typeset or written.
base::Answer generate_pdf_report(const base::Args& args) {
    auto payload = deserialize_report_payload(record_arg(args, "payload"));
    if (!payload) args.fail_arg("payload", payload.error());
    auto images = deserialize_report_images(record_arg(args, "images"));
    if (!images) args.fail_arg("images", images.error());
    const std::string session_name = args.text("sessionName");
    auto name = render_pdf_report(platform::downloads_dir(), std::move(*payload), *images, session_name);
    if (!name) return fail(name.error());
    return nlohmann::json(*name);
}

// On the blocking pool: window look-ups and the clipboard belong to the main thread.
base::Answer capture_screenshot(const base::Args&) {
    Result<std::uint32_t> window = fail("Main window not found");
    if (!platform::run_on_main_thread_and_wait([&] {
            if (platform::window_exists("main")) window = platform::x11_window_id("main");
        }))
        return fail("Main window not found");
    if (!window) return fail(window.error());
    const ClipboardCopy clipboard = [](const RgbaImage& image) -> Result<void> {
        Result<void> copied = fail("Clipboard access failed: the application is shutting down");
        platform::run_on_main_thread_and_wait([&] { copied = copy_image_to_clipboard(image); });
        return copied;
    };
    // The page's own picture, not the X window's: the window can still show frames from before
    // blur mode was switched on, and would hand out the values it hides.
    const WindowCapture capture = []() -> Result<RgbaImage> {
        auto answer = std::make_shared<std::promise<Result<RgbaImage>>>();
        auto picture = answer->get_future();
        if (!platform::run_on_main_thread([answer] {
                platform::snapshot_page("main", [answer](Result<RgbaImage> image) { answer->set_value(std::move(image)); });
            }))
            return fail("the application is shutting down");
        if (picture.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return fail("the page gave no picture in time");
        return picture.get();
    };
    auto name = capture_screenshot_blocking(*window, platform::downloads_dir(), clipboard, open_with_default_handler,
                                            capture);
    if (!name) return fail(name.error());
    return nlohmann::json(*name);
}

base::Answer null_or_fail(Result<void> r) {
    if (!r) return fail(r.error());
    return nlohmann::json(nullptr);
}

}  // namespace

void register_commands() {
    base::register_command("generate_pdf_report", base::Mode::async, generate_pdf_report);
    base::register_command("capture_screenshot", base::Mode::blocking, capture_screenshot);
    // The report store runs on the main thread: one call at a time, so the index needs no lock.
    base::register_command("save_report", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        const std::string id = args.text("id");
        const std::string data = args.text("data");
        const std::string metadata = args.text("metadata");
        auto dir = reports_dir();
        if (!dir) return fail(dir.error());
        return null_or_fail(save_report(*dir, id, data, metadata));
    });
    base::register_command("list_reports", base::Mode::sync, [](const base::Args&) -> base::Answer {
        auto dir = reports_dir();
        if (!dir) return fail(dir.error());
        auto text = list_reports(*dir);
        if (!text) return fail(text.error());
        return nlohmann::json(*text);
    });
    base::register_command("delete_report", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        const std::string id = args.text("id");
        auto dir = reports_dir();
        if (!dir) return fail(dir.error());
        return null_or_fail(delete_report(*dir, id));
    });
    base::register_command("open_report", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        const std::string id = args.text("id");
        if (auto ok = base::validate_path_id(id, "report ID"); !ok) return fail(ok.error());
        auto dir = reports_dir();
        if (!dir) return fail(dir.error());
        return null_or_fail(open_report(*dir, id));
    });
    base::register_command("export_report_to_downloads", base::Mode::sync, [](const base::Args& args) -> base::Answer {
        const std::string id = args.text("id");
        const auto downloads = platform::downloads_dir();
        auto dir = reports_dir();
        if (!dir) return fail(dir.error());
        auto name = export_report_to_downloads(downloads, *dir, id);
        if (!name) return fail(name.error());
        return nlohmann::json(*name);
    });
}

}  // namespace reports
