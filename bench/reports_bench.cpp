// Typesetting the full report with five pictures, beside the floor: Cairo writing the same
// pictures onto blank PDF pages. The layout should stay within 5x of the floor.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include "fakes/report_fixtures.hpp"
#include "reports/base64.hpp"
#include "reports/layout/pdf.hpp"
#include "reports/payload.hpp"
#include "reports/report_input.hpp"

namespace {

// Input shared by both benchmarks: inputs and pictures go to the typesetter, while pngs holds the
// same encoded pictures as a plain list for the Cairo floor to loop over.
struct Fixture {
    nlohmann::ordered_json inputs;
    reports::layout::ReportPictures pictures;
    std::vector<std::vector<std::uint8_t>> pngs;
};

// The function-local static is built on the first call and reused after that. Each benchmark calls
// this before its loop, so decoding the payload and images stays out of the timings.
const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture f;
        auto payload = reports::deserialize_report_payload(testsupport::full_report_payload()).value();
        auto images = reports::deserialize_report_images(testsupport::full_report_images()).value();
        // Has to come before build_report_inputs, which is given the payload but not the images.
        reports::set_picture_flags(payload, images);
        f.inputs = reports::build_report_inputs(payload);
        f.pictures.chart_latency = reports::decode_png_data_uri(*images.chartLatency).value();
        f.pictures.chart_drop_rate = reports::decode_png_data_uri(*images.chartDropRate).value();
        f.pictures.chart_power = reports::decode_png_data_uri(*images.chartPower).value();
        f.pictures.route_map = reports::decode_png_data_uri(*images.routeMap).value();
        f.pictures.obstruction_fov = reports::decode_png_data_uri(*images.obstructionFov).value();
        f.pngs = {*f.pictures.chart_latency, *f.pictures.chart_drop_rate, *f.pictures.chart_power,
                  *f.pictures.route_map, *f.pictures.obstruction_fov};
        return f;
    }();
    return f;
}

void BM_TypesetFullReport(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        auto pdf = reports::layout::typeset_report(f.inputs, f.pictures);
        if (!pdf) state.SkipWithError(pdf.error().c_str());
        benchmark::DoNotOptimize(pdf);
    }
}

// Adds up the length of each chunk and drops the data, so the floor pays for producing the PDF but
// not for storing it.
cairo_status_t sink(void* closure, const unsigned char*, unsigned int length) {
    *static_cast<std::size_t*>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

void BM_FloorPicturesOnBlankPages(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        std::size_t bytes = 0;
        cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(sink, &bytes, 595.28, 841.89);
        cairo_t* cr = cairo_create(pdf);
        for (const auto& png : f.pngs) {
            // Read position within one PNG, starting at 0 for each picture.
            struct R {
                const std::vector<std::uint8_t>* b;
                std::size_t pos;
            } r{&png, 0};
            cairo_surface_t* img = cairo_image_surface_create_from_png_stream(
                [](void* c, unsigned char* data, unsigned int n) {
                    auto* rr = static_cast<R*>(c);
                    // pos never passes the size, so the subtraction cannot wrap. With 100 bytes,
                    // pos 96 and n 8, the 4 left are too few and the read fails instead of running
                    // past the end.
                    if (rr->b->size() - rr->pos < n) return CAIRO_STATUS_READ_ERROR;
                    std::copy_n(rr->b->data() + rr->pos, n, data);
                    rr->pos += n;
                    return CAIRO_STATUS_SUCCESS;
                },
                &r);
            // Fits the picture to a width of 510 points, keeping its proportions: 1020 pixels
            // across gives 0.5.
            const double scale = 510.0 / cairo_image_surface_get_width(img);
            // Without the save and restore the scales would multiply from picture to picture, 0.5
            // then 0.25.
            cairo_save(cr);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, img, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            // Ends the page, so each picture gets its own.
            cairo_show_page(cr);
            cairo_surface_destroy(img);
        }
        cairo_destroy(cr);
        // Finishing writes the remaining PDF output through sink, so it must happen while bytes is
        // in scope and before its total is used.
        cairo_surface_finish(pdf);
        cairo_surface_destroy(pdf);
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(BM_TypesetFullReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorPicturesOnBlankPages)->Unit(benchmark::kMillisecond);
