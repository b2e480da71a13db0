#include "shell/command_table.hpp"

#include <nlohmann/json.hpp>

#include "platform/paths.hpp"
#include "reports/payload.hpp"
#include "reports/pdf_report.hpp"

namespace reports {

namespace {

// The arguments are read in the order payload, images, sessionName; the first that fails
// ends the command before anything is typeset or written.
shell::Answer generate_pdf_report(const shell::Args& args) {
    auto payload = deserialize_report_payload(args.object("payload"));
    if (!payload) args.fail_arg("payload", payload.error());
    auto images = deserialize_report_images(args.object("images"));
    if (!images) args.fail_arg("images", images.error());
    const std::string session_name = args.text("sessionName");
    auto name = render_pdf_report(platform::downloads_dir(), std::move(*payload), *images, session_name);
    if (!name) return fail(name.error());
    return nlohmann::json(*name);
}

}  // namespace

void register_commands() {
    shell::register_command("generate_pdf_report", shell::Mode::async, generate_pdf_report);
}

}  // namespace reports
