/*
 * Lays out the report's opening pages: the cover, the assessment and the summary tiles. Content
 * comes from the input dictionary held by the Doc, with fixed wording under its "labels" key. Most
 * content is a Block, a callable taking x, y, width and a paint flag and returning its height, so
 * one piece of code both measures and draws. The cover uses this directly, measuring its footer
 * and hero before placing them, while the other two pages pass their blocks to the Doc in reading
 * order. Each function closes its page with new_page, so the order of calls is the order of pages.
 */
#include "reports/layout/summary_pages.hpp"

#include <algorithm>
#include <cmath>

#include "reports/layout/blocks.hpp"

#ifndef QUILM_REPORT_PRODUCT_WEB_ADDRESS
// A build may define this beforehand to supply its own address. It has to be something a
// std::string can be built from, because the cover copies it into one.
#define QUILM_REPORT_PRODUCT_WEB_ADDRESS ""
#endif

namespace reports::layout {

namespace {

// All numbers are on a 512-unit grid that k scales to the wanted size. Both squares are centred on
// it: 40 + 432 + 40 and 176 + 160 + 176 each make 512. At size 22 the outer outline of 48 units
// comes out about 2 points thick.
void draw_icon(const Doc& d, double x, double y, double size) {
    // The letterhead mark: a thick rounded-square outline around a white field and a smaller
    // rounded square at its centre, in the brand colour.
    const double k = size / 512.0;
    d.box(x + 40 * k, y + 40 * k, 432 * k, 432 * k, 96 * k, kWhite, kPrimary, 48 * k);
    d.box(x + 176 * k, y + 176 * k, 160 * k, 160 * k, 36 * k, std::nullopt, kPrimary, 40 * k);
}

}  // namespace

void cover(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    // When this is false only the drawing calls are skipped. The measuring and the closing
    // new_page still run, so both kinds of pass move through the document alike.
    const bool paint = d.drawing();
    // Letterhead.
    const double icon = 22;
    Style brand = st(11, 500, kMuted);
    brand.upper = true;
    brand.tracking = 0.08;
    auto name = d.layout("Quilm Telemetry Pro", brand, 0);
    Style cap = st(8, 700, kMuted);
    cap.upper = true;
    cap.tracking = 0.08;
    auto ref_label = d.layout(text(l, "report_ref_label"), cap, 0);
    auto ref = d.layout(text(in, "report_ref"), mono(10, kDark), 0);
    // The tallest of these three sets the row height, and each item is centred by half its
    // leftover space: a 22-point icon in a 26-point row starts 2 points down.
    const double line_h = std::max({icon, Doc::height(name.get()), Doc::height(ref.get())});
    const double top = kTop;
    if (paint) {
        draw_icon(d, kLeft, top + (line_h - icon) / 2, icon);
        d.show(name.get(), kLeft + icon + 10, top + (line_h - Doc::height(name.get())) / 2, kMuted, true);
        // The right-hand pair is placed from the right edge inwards, so it needs the measured
        // widths. With a reference 60 wide and a label 50 wide, they start 60 and 118 points left
        // of that edge.
        const double rw = Doc::width(ref.get());
        const double lw = Doc::width(ref_label.get());
        d.show(ref.get(), kLeft + kWidth - rw, top + (line_h - Doc::height(ref.get())) / 2, kDark, true);
        d.show(ref_label.get(), kLeft + kWidth - rw - 8 - lw, top + (line_h - Doc::height(ref_label.get())) / 2, kMuted,
               true);
    }
    // From here head_bottom moves past the gap and the rule's own thickness, and ends as the upper
    // limit of the space the hero is centred in.
    double head_bottom = top + line_h + 7;
    if (paint) d.rule(kLeft, head_bottom, kWidth, 0.75, kBorder);
    head_bottom += 0.75;

    // Cover footer, measured first so that the hero block can be centred above it.
    const std::string web = QUILM_REPORT_PRODUCT_WEB_ADDRESS;
    Block footer;
    // One named party is enough for the column form. Both keys are then read with at(), which
    // throws on an absent key, so a party that is not given must be present as null.
    if (!is_none(in, "prepared_by") || !is_none(in, "prepared_for")) {
        // The label is moved into the block, but the field is held by reference into the input
        // dictionary. The blocks must not outlive that dictionary or this call.
        auto meta_column = [&d](std::string label, const Json& field) -> Block {
            return [&d, label = std::move(label), &field](double x, double y, double w, bool p) {
                Style cs = st(8, 700, kMuted);
                cs.upper = true;
                cs.tracking = 0.08;
                double h = d.text_at(label, cs, x, y, w, p) + 4;
                // A null party still fills its column with a dash, so the columns keep their
                // places.
                if (field.is_null()) return h + d.text_at("—", st(10, 500, kMuted), x, y + h, w, p);
                h += d.text_at(text(field, "primary"), st(10, 500, kDark), x, y + h, w, p);
                // The right side is evaluated before h changes, so the 2-point gap is needed
                // twice: once in the position and once in the height.
                if (!field.at("secondary").is_null())
                    h += 2 + d.text_at(text(field, "secondary"), st(9, 400, kMuted), x, y + h + 2, w, p);
                return h;
            };
        };
        Block generated = [&d, &l, &in, web](double x, double y, double w, bool p) {
            Style cs = st(8, 700, kMuted);
            cs.upper = true;
            cs.tracking = 0.08;
            double h = d.text_at(text(l, "generated_label"), cs, x, y, w, p) + 4;
            h += d.text_at(text(in, "generated_date"), st(10, 500, kDark), x, y + h, w, p);
            if (!web.empty()) h += 2 + d.text_at(web, st(9, 400, kMuted), x, y + h + 2, w, p);
            return h;
        };
        std::vector<Block> cols = {meta_column(text(l, "prepared_by_label"), in.at("prepared_by")),
                                   meta_column(text(l, "prepared_for_label"), in.at("prepared_for")), generated};
        footer = panel(d, [&d, cols](double x, double y, double w, bool p) { return columns(d, cols, x, y, w, 18, p); }, 18,
                       12, kLight);
    } else {
        footer = [&d, &l, &in, web](double x, double y, double w, bool p) {
            Style s = st(9, 400, kMuted);
            s.align = PANGO_ALIGN_CENTER;
            double h = d.text_at(text(l, "generated_by") + " " + text(in, "generated_date"), s, x, y, w, p);
            if (!web.empty()) {
                Style ws = st(8, 400, kMuted);
                ws.align = PANGO_ALIGN_CENTER;
                h += 3 + d.text_at(web, ws, x, y + h + 3, w, p);
            }
            return h;
        };
    }
    // Measured at y = 0 with painting off. The footer is then placed so that its last line ends at
    // kBottom, however tall it grows.
    const double footer_h = footer(kLeft, 0, kWidth, false);
    const double footer_top = kBottom - footer_h;

    // Hero block.
    Block hero = [&d, &in, &l](double x, double y, double w, bool p) {
        // h is the running height: each piece is drawn at y + h and then adds its own height and
        // gap, so the final value is the height of the whole hero.
        Style kicker = st(11, 700, kPrimary);
        kicker.upper = true;
        kicker.tracking = 0.15;
        double h = d.text_at(text(in, "report_type_label"), kicker, x, y, w, p) + 13;
        Style title = st(40, 700, kDark);
        title.line_spacing = 1.0;
        h += d.text_at(text(in, "session_name"), title, x, y + h, w, p) + 12;
        h += d.text_at(text(l, "session_report"), st(15, 500, kMuted), x, y + h, w, p);
        if (!is_none(in, "cover_verdict")) {
            const Json& v = in.at("cover_verdict");
            const bool pass = flag(v, "pass");
            const Rgb fill = pass ? hex(0xf0fdf4) : hex(0xfffbeb);
            const Rgb ink = pass ? hex(0x15803d) : hex(0xb45309);
            h += 20;
            // The wrap width leaves room for 12 points of padding on each side, the 7-point dot
            // and the 7-point gap after it. The pill width below adds the same 38 points back, so
            // a label 100 wide gives a pill of 138. Change these sums together.
            auto label = d.layout(text(v, "label"), st(10.5, 700, ink), w - 24 - 14);
            const double th = Doc::height(label.get());
            const double ph = th + 14;
            const double pw = 12 + 7 + 7 + Doc::width(label.get()) + 12;
            // Tests the block's own flag, not the outer paint, because the measuring call must
            // draw nothing even in a drawing pass. The pill height is added in both cases.
            if (p) {
                d.box(x, y + h, pw, ph, ph / 2, fill);
                cairo_set_source_rgb(d.cr(), ink.r, ink.g, ink.b);
                cairo_arc(d.cr(), x + 12 + 3.5, y + h + ph / 2, 3.5, 0, 2 * M_PI);
                cairo_fill(d.cr());
                d.show(label.get(), x + 12 + 7 + 7, y + h + 7, ink, true);
            }
            h += ph;
        }
        h += 20;
        Style meta = st(11, 400, kMuted);
        h += d.text_at(text(in, "date_range") + "   ·   " + text(l, "duration_label") + " " + text(in, "duration_compact"),
                       meta, x, y + h, w, p);
        if (!is_none(in, "location")) h += 6 + d.text_at(text(in, "location"), meta, x, y + h + 6, w, p);
        return h;
    };
    const double hero_h = hero(kLeft, 0, kWidth, false);
    // Half the free space goes above the hero. With the header ending at 90, the footer starting
    // at 760 and a hero of 170, free is 500 and the hero starts at 340. The lower limit of 0 keeps
    // a tall hero from climbing into the letterhead.
    const double free = std::max(0.0, footer_top - head_bottom - hero_h);
    hero(kLeft, head_bottom + free / 2, kWidth, paint);
    footer(kLeft, footer_top, kWidth, paint);
    d.new_page();
}

// There is no test for a null assessment here, so the caller decides whether this page is made.
void assessment_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    const Json& a = in.at("assessment");
    section_header(d, text(l, "assessment"));
    // Exactly "pass" selects the green set and the tick; every other verdict gets the amber set
    // and the exclamation mark.
    const bool good = text(a, "verdict") == "pass";
    const Rgb fill = good ? hex(0xf0fdf4) : hex(0xfffbeb);
    const Rgb outline = good ? hex(0xbbf7d0) : hex(0xfde68a);
    const Rgb ink = good ? hex(0x14532d) : hex(0x92400e);
    d.keep(panel(
        d,
        [&d, &a, good, ink](double x, double y, double w, bool p) {
            // The text starts 38 points in, past the 26-point disc and a 12-point gap, and its
            // width is cut by the same amount.
            const double tw = w - 26 - 12;
            double th = d.text_at(text(a, "verdict_title"), st(13, 700, ink), x + 38, y, tw, p);
            th += 2 + d.text_at(text(a, "verdict_detail"), st(10, 400, ink), x + 38, y + th + 2, tw, p);
            // At least the disc's height, so a short text cannot make the panel smaller than the
            // disc. Text 30 high gives 30, with the disc centred at 15.
            const double h = std::max(26.0, th);
            if (p) {
                const Rgb c = good ? kGood : kWarning;
                cairo_set_source_rgb(d.cr(), c.r, c.g, c.b);
                cairo_arc(d.cr(), x + 13, y + h / 2, 13, 0, 2 * M_PI);
                cairo_fill(d.cr());
                Style mark = st(13, 700, kWhite);
                mark.align = PANGO_ALIGN_CENTER;
                auto m = d.layout(good ? "✓" : "!", mark, 26);
                d.show(m.get(), x, y + h / 2 - Doc::height(m.get()) / 2, kWhite, true);
            }
            return h;
        },
        14, 10, fill, outline, 0.75));
    if (!is_none(a, "reported_issue") || !is_none(a, "findings")) {
        d.space(14);
        // Each pair is the gap above a block and the block. With both entries present the gaps are
        // 0, 3, 10, 3; with one they are 0, 3.
        std::vector<std::pair<double, Block>> parts;
        Style cap = st(9, 700, kMuted);
        cap.upper = true;
        for (auto [key, label] : {std::pair{"reported_issue", "assess_reported_issue"}, std::pair{"findings", "assess_findings"}}) {
            if (is_none(a, key)) continue;
            parts.emplace_back(parts.empty() ? 0 : 10, d.text_block(text(l, label), cap));
            parts.emplace_back(3, d.text_block(text(a, key), st(10, 400, kDark)));
        }
        d.keep(panel(d, stack(std::move(parts)), 12, 8, kLight));
    }
    d.space(14);
    TableSpec t;
    t.widths = resolve_widths({-0.34, -0.24, -0.28, 0}, kWidth);
    t.inset = 8;
    std::vector<std::vector<Cell>> rows;
    for (const auto& r : list(a, "rows")) {
        // The cells follow the order of the headings passed to table below; the first also carries
        // the row's note.
        rows.push_back({{text(r, "label"), st(10, 400, kDark), 1, text(r, "note"), st(8, 400, kMuted)},
                        {text(r, "measured"), mono(9, kDark)},
                        {text(r, "range"), st(9, 400, kMuted)},
                        {text(r, "result"), st(9, 700, status_color(text(r, "result_class")))}});
    }
    Style note = st(8.5, 400, kMuted);
    note.italic = true;
    // Built before the table so that its height, plus the 10-point space that follows the table,
    // can be passed to table. That 10 and the one in the space call must stay equal.
    const Block closing = d.text_block(text(a, "note"), note);
    table(d, t,
          {head(text(l, "assess_criterion")), head(text(l, "assess_measured")), head(text(l, "assess_range")),
           head(text(l, "assess_result"))},
          rows, 10 + closing(kLeft, 0, kWidth, false));
    d.space(10);
    d.keep(closing);
    d.space(12);
    d.keep(panel(d, d.text_block(text(a, "honesty"), st(8.5, 400, kMuted)), 10, 6, kLight));
    d.new_page();
}

void summary_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    const Json& s = in.at("summary");
    section_header(d, text(l, "executive_summary"));
    if (flag(s, "has_tests")) {
        tile_group(d, text(s, "capability_label"), list(s, "capability"));
    } else {
        // Without tests the caption and the explanatory panel form one block, so they are handed
        // to keep together and not as two separate pieces.
        d.keep([&](double x, double y, double w, bool p) {
            Style cs = st(9, 700, kMuted);
            cs.upper = true;
            cs.tracking = 0.06;
            double h = d.text_at(text(s, "capability_label"), cs, x, y, w, p) + 6;
            h += panel(d, d.text_block(text(s, "no_tests_line"), st(9, 400, kMuted)), 11, 8, kLight)(x, y + h, w, p);
            return h;
        });
        d.space(14);
    }
    tile_group(d, text(s, "experience_label"), list(s, "experience"));
    tile_group(d, text(s, "equipment_label"), list(s, "equipment"));
    d.new_page();
}

}  // namespace reports::layout
