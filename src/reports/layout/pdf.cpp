/*
 * Turns the report's JSON and its PNG pictures into the bytes of a PDF. The pictures are decoded
 * first, then run_pass goes through the whole report twice with the same inputs: once to count the
 * pages, once to draw them with that total in the footers. Both passes share one Pango context,
 * and the font lock is held until the work ends. Layout and JSON exceptions come back as a failed
 * result.
 */
#include "reports/layout/pdf.hpp"

#include <mutex>
#include <string>

#include <cairo-pdf.h>

#include "reports/layout/detail_pages.hpp"
#include "reports/layout/document.hpp"
#include "reports/layout/fonts.hpp"
#include "reports/layout/summary_pages.hpp"

namespace reports::layout {

namespace {

// The decoded pictures, shared by both passes. An entry stays empty when its flag is off or its
// bytes were not supplied.
struct Pictures {
    std::optional<Picture> charts[3];
    std::optional<Picture> route_map;
    std::optional<Picture> fov;
};

// One pass over the whole report; answers the number of pages.
int run_pass(cairo_t* cr, PangoContext* ctx, bool drawing, int total, const Json& in, const ReportPictures& raw,
             const Pictures& pics, LayoutTrace* trace) {
    // Which pages follow depends only on the inputs and the decoded pictures, not on the drawing
    // flag; if a page depended on the flag, the total in the footers would be wrong.
    Doc d(cr, ctx, drawing, total, in, trace);
    cover(d);
    if (!is_none(in, "assessment")) assessment_page(d);
    summary_page(d);
    if (!is_none(in, "obstruction")) obstruction_page(d, pics.fov);
    const bool diagnostics = !is_none(in, "diagnostics");
    if (diagnostics) diagnostics_page(d);
    if (flag(in, "has_ping")) regional_latency(d, diagnostics);
    charts_page(d, raw, pics.charts);
    equipment_page(d);
    // A route map needs its picture; without one the page is left out rather than drawn empty.
    if (flag(in, "has_route_map") && pics.route_map) route_map_page(d, *pics.route_map);
    events_page(d);
    if (flag(in, "has_speed_tests")) speed_tests_page(d);
    methodology_page(d);
    // new_page emits a page only when another follows, so the last one is emitted here.
    if (drawing) cairo_show_page(cr);
    return d.page();
}

// Cairo may deliver the PDF in many pieces, so each is added at the end of the vector passed as
// closure.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t discard_bytes(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

}  // namespace

Result<std::vector<std::uint8_t>> typeset_report(const nlohmann::ordered_json& inputs, const ReportPictures& pictures,
                                                 LayoutTrace* trace) {
    auto map = report_font_map();
    if (!map) return fail("Report layout compilation failed: " + map.error());
    // Taken before the context is made and released after it is gone, since the context and its
    // layouts use the process-wide font map.
    std::lock_guard lock(report_font_lock());
    // Declared outside the try block so that it outlives the surface, which may still write to it
    // while being destroyed after an exception.
    std::vector<std::uint8_t> out;
    try {
        // Pictures are decoded only where the report draws them.
        Pictures pics;
        // Pointers keep the PNG bytes from being copied. The entries match chart_flags by index
        // and set the order in which charts_page gets the pictures, so change them together.
        const std::pair<const std::optional<std::vector<std::uint8_t>>*, const char*> chart_specs[3] = {
            {&pictures.chart_latency, "chart-latency.png"},
            {&pictures.chart_drop_rate, "chart-drop-rate.png"},
            {&pictures.chart_power, "chart-power.png"}};
        const char* chart_flags[3] = {"has_chart_latency", "has_chart_drop_rate", "has_chart_power"};
        for (int i = 0; i < 3; ++i) {
            if (flag(inputs, chart_flags[i]) && *chart_specs[i].first)
                pics.charts[i] = load_picture(**chart_specs[i].first, chart_specs[i].second);
        }
        if (flag(inputs, "has_route_map") && pictures.route_map) pics.route_map = load_picture(*pictures.route_map, "route-map.png");
        if (!inputs.at("obstruction").is_null() && flag(inputs, "has_obstruction_fov") && pictures.obstruction_fov)
            pics.fov = load_picture(*pictures.obstruction_fov, "obstruction-fov.png");

        PangoContext* ctx = pango_font_map_create_context(*map);
        // Releases the context on every way out, exceptions included.
        struct CtxGuard {
            PangoContext* c;
            ~CtxGuard() { g_object_unref(c); }
        } ctx_guard{ctx};
        cairo_font_options_t* opts = cairo_font_options_create();
        // Without hinting or rounded metrics, glyph widths scale evenly with the size, so measured
        // text keeps its proportions at any zoom.
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(ctx, opts);
        cairo_font_options_destroy(opts);
        // At 72 dots per inch one point equals one unit of the PDF surface.
        pango_cairo_context_set_resolution(ctx, 72);
        pango_context_set_base_dir(ctx, PANGO_DIRECTION_LTR);

        // First pass: measure only, to learn the page count for the footers.
        SurfacePtr counter(cairo_pdf_surface_create_for_stream(discard_bytes, nullptr, kPageW, kPageH));
        cairo_t* cr1 = cairo_create(counter.get());
        int total = 0;
        try {
            // The total of 0 is never shown, as footers are skipped while measuring.
            total = run_pass(cr1, ctx, false, 0, inputs, pictures, pics, nullptr);
        } catch (...) {
            cairo_destroy(cr1);
            throw;
        }
        cairo_destroy(cr1);

        SurfacePtr surface(cairo_pdf_surface_create_for_stream(append_bytes, &out, kPageW, kPageH));
        cairo_t* cr = cairo_create(surface.get());
        try {
            // Cleared just before drawing, so a trace that is used again holds this report only.
            if (trace) *trace = LayoutTrace{};
            run_pass(cr, ctx, true, total, inputs, pictures, pics, trace);
        } catch (...) {
            cairo_destroy(cr);
            throw;
        }
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        // Finishing writes the rest of the PDF into out, so the surface status is read only
        // afterwards; the context's status had to be read before it was destroyed.
        cairo_surface_finish(surface.get());
        const cairo_status_t sstatus = cairo_surface_status(surface.get());
        if (status != CAIRO_STATUS_SUCCESS) return fail(std::string("PDF rendering failed: ") + cairo_status_to_string(status));
        if (sstatus != CAIRO_STATUS_SUCCESS) return fail(std::string("PDF rendering failed: ") + cairo_status_to_string(sstatus));
    } catch (const LayoutError& e) {
        return fail(std::string("Report layout compilation failed: ") + e.what());
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("Report layout compilation failed: ") + e.what());
    }
    return out;
}

}  // namespace reports::layout

