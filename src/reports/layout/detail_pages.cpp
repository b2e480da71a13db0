// The report's detail pages, one function each, in the order the report sets them.
//
// The divisions of this file, in order:
//   equipment cards     one card of the equipment page, and a row of two
//   obstruction_page    the field of view and the obstruction figures
//   diagnostics_page    the dish's diagnostics
//   regional_latency    the ping regions' table, on the diagnostics page or its own
//   charts_page         the latency, packet-loss and power charts
//   equipment_page      dish, router, power and weather cards; a fixed position
//   route_map_page      the map of the route driven and its figures
//   events_page         events and markers
//   speed_tests_page    the speed tests
//   methodology_page    how the figures are measured

#include "reports/layout/detail_pages.hpp"

#include <algorithm>
#include <cmath>

#include "reports/layout/blocks.hpp"

namespace reports::layout {

namespace {

// The returned block works in two modes: with `p` false it only measures, with `p` true it also
// draws, and it returns the same height either way. It keeps references to `d` and `card`, so both
// must outlive it.
Block equip_card(const Doc& d, const Json& card) {
    return panel(
        d,
        [&d, &card](double x, double y, double w, bool p) {
            double h = d.text_at(text(card, "title"), st(11, 700, kDark), x, y, w, p) + 10;
            const bool has_serial = !card.at("serial").is_null();
            // The `serial` key has to be present in the card; null is how a card says it has none.
            // A missing key throws.
            if (has_serial) {
                const Json& s = card.at("serial");
                Style cap = st(7.5, 700, kMuted);
                cap.upper = true;
                cap.tracking = 0.1;
                h += d.text_at(text(s, "label"), cap, x, y + h, w, p) + 3;
                h += d.text_at(text(s, "value"), mono(9, kDark), x, y + h, w, p) + 9;
            }
            // A rule goes between rows, so the first row gets one only when the serial block
            // stands above it. Three rows without a serial have two rules, with a serial three.
            bool first = true;
            for (const auto& r : list(card, "rows")) {
                if (!first || has_serial) {
                    if (p) d.rule(x, y + h, w, 0.5, kBorder);
                    h += 0.5 + 5;
                }
                first = false;
                const Style vs = mono(9, flag(r, "muted") ? kMuted : kDark);
                // The first layout, at width 0, finds the natural width; the second wraps the
                // value at no more than 60% of the card. With `w` 200 and a value 150 wide, `vw`
                // is 120 and the label keeps 200 - 120 - 8 = 72. The extra 0.5 stops rounding from
                // wrapping a value that just fits.
                auto value = d.layout(text(r, "value"), vs, 0);
                const double vw = std::min(Doc::width(value.get()), w * 0.6);
                auto vl = d.layout(text(r, "value"), vs, vw + 0.5);
                // Label and value on one baseline although their fonts differ.
                const Style ls = st(9, 400, kMuted);
                const double lb = d.baseline_of(text(r, "label"), ls, w - vw - 8);
                const double vb = Doc::baseline(vl.get());
                // The text with the higher baseline is moved down to the lower one. With `lb` 9
                // and `vb` 7 the value drops by 2 and the label stays.
                const double base = std::max(lb, vb);
                // The drop `base - lb` is added to the text's own height, so `lh` counts from the
                // top of the row. The value's extent below is reckoned the same way, and the
                // larger of the two sets the row's height.
                const double lh = base - lb + d.text_at(text(r, "label"), ls, x, y + h + base - lb, w - vw - 8, p);
                if (p) d.show(vl.get(), x + w - vw, y + h + base - vb, vs.color, true);
                h += std::max(lh, base - vb + Doc::height(vl.get())) + 5;
            }
            return h;
        },
        14, 10, kLight);
}

// Sets two cards side by side with a gutter of 14. A null card leaves its half empty, and the
// other card does not widen into it.
void card_row(Doc& d, const Json& left, const Json& right) {
    const double cw = (kWidth - 14) / 2;
    std::optional<Block> a, b;
    if (!left.is_null()) a = equip_card(d, left);
    if (!right.is_null()) b = equip_card(d, right);
    d.keep([&](double x, double y, double, bool p) {
        // Both cards are measured unpainted first, because the common height must be known before
        // either background is drawn. The 1.0 keeps the height above zero when both sides are
        // null.
        const double h = std::max({1.0, a ? (*a)(x, y, cw, false) : 0.0, b ? (*b)(x, y, cw, false) : 0.0});
        if (p) {
            // Both cards of the pair are drawn at the height of the taller one.
            for (auto [blk, cx] : {std::pair{&a, x}, std::pair{&b, x + cw + 14}}) {
                if (!*blk) continue;
                // This box must come before the card, or it would cover the card's text. The card
                // then paints its own, possibly shorter, panel over it in the same fill and
                // radius. For heights 120 and 90, the second card's 90 panel disappears into a box
                // of 120.
                d.box(cx, y, cw, h, 10, kLight);
                (**blk)(cx, y, cw, true);
            }
        }
        return h;
    });
}

}  // namespace

// The page starts where the cursor stands, without a page break of its own, and opens a new page
// at its end.
void obstruction_page(Doc& d, const std::optional<Picture>& fov) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    const Json& o = in.at("obstruction");
    section_header(d, text(l, "obs_section"));
    const bool has_fov = flag(in, "has_obstruction_fov");
    // Both the flag and the picture are needed for the field of view; if either is missing, a
    // placeholder of fixed height takes its place. The caption follows in both cases.
    Block left = [&d, &l, &fov, has_fov](double x, double y, double w, bool p) {
        double h = 0;
        if (has_fov && fov) {
            h = picture_at(d, *fov, x, y, w, 400, p);
        } else {
            h = 240;
            if (p) {
                d.box(x, y, w, h, 8, kLight);
                Style s = st(9, 400, kMuted);
                s.align = PANGO_ALIGN_CENTER;
                auto t = d.layout(text(l, "chart_not_available"), s, w);
                d.show(t.get(), x, y + (h - Doc::height(t.get())) / 2, kMuted, true);
            }
        }
        // The gap of 6 appears twice on purpose: once in the position of the caption and once in
        // the height. `h` in the argument is still the height above the caption.
        h += 6 + d.text_at(text(l, "obs_fov_caption"), st(8, 400, kMuted), x, y + h + 6, w, p);
        return h;
    };
    // The verdict word takes the colour of the assessment's judgement of the same figure.
    const Rgb verdict_color = is_none(o, "verdict_class") ? kGood : status_color(text(o, "verdict_class"));
    Block right = [&d, &l, &o, verdict_color](double x, double y, double w, bool p) {
        auto headline = d.layout(text(o, "headline_pct"), st(32, 700, kDark), 0);
        const double hw = Doc::width(headline.get());
        const double hh = Doc::height(headline.get());
        const double vx = x + hw + 12;
        // The verdict takes what the headline leaves of the column, but at least 10, so a very
        // wide percentage cannot give it a zero or negative width.
        const double vw = std::max(10.0, w - hw - 12);
        // Nothing is painted here, so the y of 0 does not matter; only the heights are wanted. The
        // 1 between the two lines must match the one used when they are drawn below.
        const double vh = d.text_at(text(o, "verdict_word"), st(13, 700, verdict_color), vx, 0, vw, false) + 1 +
                          d.text_at(text(o, "verdict_sub"), st(9, 400, kMuted), vx, 0, vw, false);
        const double top_h = std::max(hh, vh);
        if (p) {
            // The shorter of headline and verdict is centred against the taller. With `hh` 40 and
            // `vh` 30 the headline starts at `y` and the verdict at `y + 5`.
            d.show(headline.get(), x, y + (top_h - hh) / 2, kDark, true);
            double vy = y + (top_h - vh) / 2;
            vy += d.text_at(text(o, "verdict_word"), st(13, 700, verdict_color), vx, vy, vw, true) + 1;
            d.text_at(text(o, "verdict_sub"), st(9, 400, kMuted), vx, vy, vw, true);
        }
        double h = top_h + 12;
        std::vector<std::string> coverage;
        // An entry that is not a text stops the report with a `LayoutError`. The texts become
        // several values under one label.
        for (const auto& c : list(o, "coverage")) {
            if (!c.is_string()) throw LayoutError("expected texts in `coverage`");
            coverage.push_back(c.get<std::string>());
        }
        std::vector<Block> rows = {key_value(d, text(l, "obs_observation_time"), {text(o, "observation_time")}),
                                   key_value(d, text(l, "obs_time_obstructed"), {text(o, "time_obstructed")}),
                                   key_value(d, text(l, "obs_patches_measured"), {text(o, "patches_valid")}),
                                   key_value(d, text(l, "obs_map_coverage"), coverage),
                                   key_value(d, text(l, "obs_signal_quality"), {text(o, "snr")})};
        // An empty state leaves the row out altogether, so no label stands without a value.
        if (!text(o, "snr_state").empty()) rows.push_back(key_value(d, text(l, "obs_snr_state_label"), {text(o, "snr_state")}));
        for (const auto& r : rows) h += r(x, y + h, w, p);
        return h;
    };
    d.keep([&](double x, double y, double w, bool p) {
        const double lw = 250;
        // `std::max` needs both results, so both sides are drawn and the taller one sets the
        // height. The left side is fixed at 250 and the right gets the rest after a gutter of 22.
        return std::max(left(x, y, lw, p), right(x + lw + 22, y, w - lw - 22, p));
    });
    d.space(10);
    d.keep(panel(d, d.text_block(text(o, "honesty_note"), st(8.5, 400, kMuted)), 10, 6, kLight));
    d.space(16);
    // The heading claims 60 more than it fills, so that it is not set at the foot of a page with
    // the table starting on the next. The 60 is handed back right after.
    d.keep([&](double x, double y, double w, bool p) {
        return d.text_at(text(l, "obs_alignment"), st(11, 700, kDark), x, y, w, p) + 8 + 60;
    });
    // This has to follow the heading's `keep` directly and match its 60; otherwise the table would
    // start too low or run into the heading.
    d.y -= 60;
    const Json& al = o.at("alignment");
    // Columns: the rest, then three as wide as their contents.
    auto natural = [&d](std::initializer_list<std::pair<std::string, Style>> cells) {
        // Takes the widest cell at its natural width. The 14 added below is the table's inset of 7
        // on both sides and the 1 is slack, so a widest text of 40 gives a column of 55. A change
        // to `t.inset` must be carried over here.
        double w = 0;
        for (const auto& [s, style] : cells) w = std::max(w, Doc::width(d.layout(s, style, 0).get()));
        return w + 14 + 1;
    };
    const Style v = mono(9, kDark);
    Style delta = mono(9, kDark);
    // The weight is set before the columns are measured, since bold figures can run wider. The
    // colour is added later, in `dcell`, because it does not affect the width.
    delta.weight = 700;
    // The attitude state is left out of these measurements because its cell spans all three value
    // columns.
    const double c1 = natural({{text(l, "obs_actual"), head("").style}, {text(al, "az_actual"), v}, {text(al, "el_actual"), v}, {text(al, "tilt"), v}});
    const double c2 = natural({{text(l, "obs_intended"), head("").style}, {text(al, "az_intended"), v}, {text(al, "el_intended"), v}, {"—", v}});
    const double c3 = natural({{text(l, "obs_delta"), head("").style}, {text(al, "az_delta_text"), delta}, {text(al, "el_delta_text"), delta}, {"—", v}});
    TableSpec t;
    // The label column gets what the three measured columns leave, with a floor of 60.
    t.widths = {std::max(60.0, kWidth - c1 - c2 - c3), c1, c2, c3};
    t.aligns = {PANGO_ALIGN_LEFT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT};
    t.inset = 7;
    // Pairs a difference with its judgement: `key` names the text and `cls` the class that picks
    // its colour. The style is copied, so `delta` itself keeps its colour for the next cell.
    auto dcell = [&](const char* key, const char* cls) {
        Style s = delta;
        s.color = status_color(text(al, cls));
        return Cell{text(al, key), s};
    };
    Style dash = mono(9, kMuted);
    // The tilt has no intended value and no difference, hence the dashes. The last row has two
    // cells, but the second spans 3, which adds up to the same four columns as the rows above.
    table(d, t,
          {head(text(l, "obs_measure")), head(text(l, "obs_actual")), head(text(l, "obs_intended")), head(text(l, "obs_delta"))},
          {{{text(l, "obs_azimuth"), st(10, 400, kDark)}, {text(al, "az_actual"), v}, {text(al, "az_intended"), v},
            dcell("az_delta_text", "az_delta_class")},
           {{text(l, "obs_elevation"), st(10, 400, kDark)}, {text(al, "el_actual"), v}, {text(al, "el_intended"), v},
            dcell("el_delta_text", "el_delta_class")},
           {{text(l, "obs_tilt"), st(10, 400, kDark)}, {text(al, "tilt"), v}, {"—", dash}, {"—", dash}},
           {{text(l, "obs_attitude_state"), st(10, 400, kDark)}, {text(al, "state"), v, 3}}});
    d.space(8);
    d.keep(d.text_block(text(l, "obs_alignment_note"), st(8, 400, kMuted)));
    if (!is_none(o, "gps_note")) {
        d.space(6);
        d.keep(d.text_block(text(o, "gps_note"), st(8, 400, kMuted)));
    }
    d.new_page();
}

void diagnostics_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    const Json& g = in.at("diagnostics");
    // The obstruction page ends by opening a page, so an unconditional break here could leave an
    // empty one between the two.
    d.new_page_unless_top();
    section_header(d, text(l, "diag_section"));
    d.keep(d.text_block(text(l, "diag_intro"), st(9, 400, kMuted)));
    d.space(14);
    for (const auto& ping : list(g, "pings")) {
        Block card = [&d, &l, &ping](double x, double y, double w, bool p) {
            // The meta text takes its natural width up to half the card, and the title wraps in
            // the rest less 12.
            const double mw = std::min(Doc::width(d.layout(text(ping, "meta"), mono(8, kMuted), 0).get()), w / 2);
            Style ms = mono(8, kMuted);
            ms.align = PANGO_ALIGN_RIGHT;
            auto meta = d.layout(text(ping, "meta"), ms, mw + 0.5);
            double h = d.text_at(text(ping, "title"), st(11, 700, kDark), x, y, w - mw - 12, p);
            // The meta layout is `mw + 0.5` wide, so starting 0.5 further left puts its right edge
            // exactly on the card's. The drop of 2 is counted in the height on the next line too.
            if (p) d.show(meta.get(), x + w - mw - 0.5, y + 2, kMuted, true);
            h = std::max(h, 2 + Doc::height(meta.get()));
            h += 7;
            h += d.text_at(text(ping, "verdict_text"), st(9, 500, status_color(text(ping, "verdict_class"))), x, y + h, w, p);
            h += 10;
            // first column as wide as its contents, then three equal columns
            double first = Doc::width(d.layout(" ", st(9, 400, kMuted), 0).get());
            for (const auto& r : list(ping, "rows"))
                first = std::max(first, Doc::width(d.layout(text(r, "label"), st(9, 400, kMuted), 0).get()));
            // The 13 is the cell's padding of 6 on both sides plus 1 of slack. A widest label of
            // 60 in a card 400 wide gives 73, and the other columns get (400 - 73) / 3 = 109 each.
            // Half the card is the limit for long labels.
            first = std::min(first + 13, w / 2);
            const double rest = (w - first) / 3;
            const std::vector<double> widths = {first, rest, rest, rest};
            const std::vector<PangoAlignment> al = {PANGO_ALIGN_LEFT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT};
            // Sets one row at the current `h` and then moves `h` past it. `h` is shared by
            // reference, so the calls must be made from top to bottom.
            auto row = [&](std::vector<std::pair<std::string, Style>> cells) {
                // Cells drop to one shared baseline: labels and monospace values mix here.
                double base = 0;
                std::vector<double> bases;
                for (std::size_t i = 0; i < cells.size(); ++i) {
                    bases.push_back(d.baseline_of(cells[i].first, cells[i].second, widths[i] - 12));
                    base = std::max(base, bases.back());
                }
                // The row's height is found unpainted first, because the rule under the row needs
                // it. The 12 added is 6 above and 6 below the text, matching the offset of 6 in
                // the drawing.
                double rh = 0;
                for (std::size_t i = 0; i < cells.size(); ++i)
                    rh = std::max(rh, base - bases[i] + d.text_at(cells[i].first, cells[i].second, 0, 0, widths[i] - 12, false));
                rh += 12;
                if (p) {
                    double cx = x;
                    for (std::size_t i = 0; i < cells.size(); ++i) {
                        // The alignment goes on a copy and only for drawing, as it shifts the text
                        // sideways without changing the height.
                        Style s = cells[i].second;
                        s.align = al[i];
                        d.text_at(cells[i].first, s, cx + 6, y + h + 6 + base - bases[i], widths[i] - 12, true);
                        cx += widths[i];
                    }
                    // Moving the rule up by half its thickness lets it straddle the row's edge, so
                    // it adds nothing to the height.
                    d.rule(x, y + h + rh - 0.25, w, 0.5, kBorder);
                }
                h += rh;
            };
            const Style hs = st(8, 700, kMuted);
            if (p) d.rule(x, y + h - 0.25, w, 0.5, kBorder);
            row({{"", hs}, {text(l, "diag_col_device"), hs}, {text(l, "diag_col_router"), hs}, {text(l, "diag_col_delta"), hs}});
            for (const auto& r : list(ping, "rows"))
                row({{text(r, "label"), st(9, 400, kMuted)}, {text(r, "device"), mono(9, kDark)},
                     {text(r, "router"), mono(9, kDark)}, {text(r, "delta"), mono(9, kDark)}});
            h += 8;
            h += d.text_at(text(l, "diag_ping_note"), st(8, 400, kMuted), x, y + h, w, p);
            return h;
        };
        d.keep(panel(d, card, 12, 8, kWhite, kBorder, 0.75));
        d.space(12);
    }
    for (const auto& line : list(g, "lines")) {
        d.keep([&d, &line](double x, double y, double w, bool p) {
            Style vs = mono(9, kDark);
            vs.align = PANGO_ALIGN_RIGHT;
            // Here the 0.5 of slack is already part of `vw`, so the value is drawn at `x + w - vw`
            // with no further correction, unlike the meta text in the cards above.
            const double vw = std::min(Doc::width(d.layout(text(line, "value"), vs, 0).get()), w / 2) + 0.5;
            auto value = d.layout(text(line, "value"), vs, vw);
            const Style ls = st(9, 400, kDark);
            const double lb = d.baseline_of(text(line, "label"), ls, w - vw - 12);
            const double vb = Doc::baseline(value.get());
            const double base = std::max(lb, vb);
            double h = base - lb + d.text_at(text(line, "label"), ls, x, y + base - lb, w - vw - 12, p);
            h = std::max(h, base - vb + Doc::height(value.get()));
            if (p) d.show(value.get(), x + w - vw, y + base - vb, kDark, true);
            h += 5;
            if (p) d.rule(x, y + h, w, 0.5, kBorder);
            return h + 0.5 + 8;
        });
    }
}

void regional_latency(Doc& d, bool after_diagnostics) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    // After the diagnostics the table carries on below them on the same page; otherwise it starts
    // at the top of one.
    if (after_diagnostics) d.space(18);
    else d.new_page_unless_top();
    section_header(d, text(l, "network_diagnostics"));
    std::vector<std::vector<Cell>> rows;
    for (const auto& r : list(in, "ping_regions"))
        rows.push_back({{text(r, "region"), st(9, 500, kDark)}, {text(r, "avg"), mono(9, kDark)},
                        {text(r, "best"), mono(9, kDark)}, {text(r, "reachable"), mono(9, kDark)}});
    std::optional<Block> closing;
    if (!is_none(in, "ping_summary")) closing = d.text_block(text(in, "ping_summary"), st(10, 400, kMuted));
    // The last argument is the height of what follows the table: the gap of 12 plus the summary,
    // measured unpainted at the full text width. It must agree with the `space(12)` and the `keep`
    // below, or the summary could part from the last rows. The first column's 0 gives it what the
    // three of 70 leave.
    table(d, zebra({0, 70, 70, 70}),
          {head(text(l, "header_region")), head(text(l, "header_avg")), head(text(l, "header_best")),
           head(text(l, "header_reachable"))},
          rows, closing ? 12 + (*closing)(kLeft, 0, kWidth, false) : 0);
    if (closing) {
        d.space(12);
        d.keep(*closing);
    }
}

void charts_page(Doc& d, const ReportPictures&, const std::optional<Picture> (&charts)[3]) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    d.new_page_unless_top();
    section_header(d, text(l, "performance_charts"));
    // The order must be that of `charts`, as one index picks the title, the flag and the picture.
    const std::pair<const char*, const char*> specs[3] = {
        {"latency", "has_chart_latency"}, {"packet_loss", "has_chart_drop_rate"}, {"power_consumption", "has_chart_power"}};
    for (int i = 0; i < 3; ++i) {
        const bool on = flag(in, specs[i].second);
        const std::optional<Picture>& pic = charts[i];
        d.keep([&](double x, double y, double w, bool p) {
            double h = d.text_at(text(l, specs[i].first), st(11, 700, kDark), x, y, w, p) + 6;
            if (on && pic) {
                // The height passed is 60 short of the page's, which leaves room for the title
                // above the picture on the same page.
                h += picture_at(d, *pic, x, y + h, w, kBottom - kTop - 60, p);
            } else {
                if (p) {
                    d.box(x, y + h, w, 120, 4, kLight);
                    Style s = st(10, 400, kMuted);
                    s.align = PANGO_ALIGN_CENTER;
                    auto t = d.layout(text(l, "chart_not_available"), s, w);
                    d.show(t.get(), x, y + h + (120 - Doc::height(t.get())) / 2, kMuted, true);
                }
                // The placeholder's height counts whether or not it is painted, so measuring and
                // drawing agree.
                h += 120;
            }
            return h;
        });
        d.space(16);
    }
    // The equipment page does not open a page itself, so it is opened here.
    d.new_page();
}

void equipment_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    const Json& e = in.at("equipment");
    section_header(d, text(l, "equipment_environment"));
    card_row(d, e.at("dish"), e.at("router"));
    d.space(14);
    card_row(d, e.at("power"), e.at("weather"));
    d.space(16);
    // This block is for a position without an end; the start position stands for the location. The
    // order of the tests matters: `end_position` can only be looked up once `gps_summary` is known
    // not to be none.
    if (flag(in, "has_gps") && !is_none(in, "gps_summary") && in.at("gps_summary").at("end_position").is_null()) {
        const Json& g = in.at("gps_summary");
        d.space(16);
        d.keep([&](double x, double y, double w, bool p) {
            double h = d.text_at(text(l, "gps_location"), st(11, 700, kDark), x, y, w, p) + 8;
            // The row block is built and called at once, so `h` grows by the height it returns.
            // The 4 is the gap before the next row.
            h += info_row(d, text(l, "location_label"), text(g, "start_position"))(x, y + h, w, p) + 4;
            h += info_row(d, text(l, "gps_points"), text(g, "gps_points"))(x, y + h, w, p);
            if (!g.at("altitude_range").is_null())
                h += 4 + info_row(d, text(l, "altitude_range"), text(g, "altitude_range"))(x, y + h + 4, w, p);
            return h;
        });
    }
}

void route_map_page(Doc& d, const Picture& map) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    d.new_page();
    section_header(d, text(l, "route_map"));
    d.keep([&](double x, double y, double w, bool p) { return picture_at(d, map, x, y, w, 430, p); });
    d.space(12);
    d.keep([&](double x, double y, double w, bool p) {
        Style cap = st(9, 500, kMuted);
        cap.upper = true;
        double h = d.text_at(text(l, "route_quality_latency"), cap, x, y, w, p) + 6;
        // The bands and their colours are literals here, so a change to how the route is coloured
        // has to be repeated in this list.
        const std::pair<Rgb, std::string> legend[5] = {{kGood, "< 30 ms"},
                                                       {kWarning, "30 – 60 ms"},
                                                       {hex(0xf97316), "60 – 150 ms"},
                                                       {kCritical, "> 150 ms"},
                                                       {hex(0x94a3b8), text(l, "no_data")}};
        std::vector<Block> cells;
        for (const auto& [c, label] : legend) {
            cells.push_back([&d, c, label](double cx, double cy, double cw, bool cp) {
                // The 16 is the swatch of 12 and a gap of 4. The cell is at least as high as the
                // swatch, and the shorter of the two is centred: a label 20 high moves the swatch
                // down by 4.
                auto t = d.layout(label, st(8, 400, kMuted), cw - 16);
                const double th = Doc::height(t.get());
                const double rh = std::max(12.0, th);
                if (cp) {
                    d.box(cx, cy + (rh - 12) / 2, 12, 12, 2, c);
                    d.show(t.get(), cx + 16, cy + (rh - th) / 2, kMuted, true);
                }
                return rh;
            });
        }
        h += columns(d, cells, x, y + h, w, 6, p);
        return h;
    });
    d.space(14);
    if (!is_none(in, "gps_summary")) {
        const Json& g = in.at("gps_summary");
        d.keep([&](double x, double y, double w, bool p) {
            if (p) d.rule(x, y, w, 0.5, kBorder);
            double h = 0.5 + 10;
            // The values are held as pointers into the report's data, which stays in place while
            // the blocks are called. The altitude joins as a third column only when there is one.
            std::vector<std::pair<std::string, const Json*>> stats = {{text(l, "distance"), &g.at("distance")},
                                                                      {text(l, "gps_points"), &g.at("gps_points")}};
            if (!g.at("altitude_range").is_null()) stats.push_back({text(l, "altitude_range"), &g.at("altitude_range")});
            std::vector<Block> cells;
            for (const auto& [label, value] : stats) {
                cells.push_back([&d, label, value](double cx, double cy, double cw, bool cp) {
                    Style cap = st(8, 500, kMuted);
                    cap.upper = true;
                    double ch = d.text_at(label, cap, cx, cy, cw, cp) + 2;
                    // A value that is not a string is shown as an empty text, and its label still
                    // stands.
                    const std::string v = value->is_string() ? value->get<std::string>() : std::string();
                    return ch + d.text_at(v, st(13, 700, kDark), cx, cy + ch, cw, cp);
                });
            }
            h += columns(d, cells, x, y + h, w, 8, p) + 12;
            auto position = [&d](std::string label, const Json& value) -> Block {
                return [&d, label = std::move(label), &value](double cx, double cy, double cw, bool cp) {
                    Style cap = st(8, 700, kMuted);
                    cap.upper = true;
                    cap.tracking = 0.06;
                    double ch = d.text_at(label, cap, cx, cy, cw, cp) + 2;
                    const std::string v = value.is_string() ? value.get<std::string>() : std::string();
                    return ch + d.text_at(v, mono(9, kDark), cx, cy + ch, cw, cp);
                };
            };
            // This row has as many columns as the one above, so the positions line up with the
            // figures. With three figures the start is in the first column, the end in the third,
            // and the middle one has no height. There are at least two columns, so start and end
            // do not fall on the same cell.
            std::vector<Block> second(stats.size(), [](double, double, double, bool) { return 0.0; });
            second.front() = position(text(l, "start_position"), g.at("start_position"));
            second.back() = position(text(l, "end_position"), g.at("end_position"));
            h += columns(d, second, x, y + h, w, 8, p);
            return h;
        });
    }
    d.space(10);
    // OpenStreetMap's licence asks for this credit where its data is shown, so it stands outside
    // the condition on `gps_summary`.
    d.keep(d.text_block("Map data © OpenStreetMap contributors", st(7, 400, kMuted)));
}

void events_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    d.new_page();
    section_header(d, text(l, "events_markers"));
    const Json& events = list(in, "events");
    if (events.empty()) {
        // With no events a box of fixed height carries the message and the function returns before
        // the table. The text is inset by 16 on both sides, hence `w - 32`.
        d.keep([&](double x, double y, double w, bool p) {
            if (p) {
                d.box(x, y, w, 60, 4, kLight);
                Style s = st(10, 400, kMuted);
                s.italic = true;
                s.align = PANGO_ALIGN_CENTER;
                auto t = d.layout(text(l, "no_events"), s, w - 32);
                d.show(t.get(), x + 16, y + (60 - Doc::height(t.get())) / 2, kMuted, true);
            }
            return 60.0;
        });
        return;
    }
    std::vector<std::vector<Cell>> rows;
    // The location column widens to hold a plain coordinate pair on one line (up to a limit
    // that leaves the details their room).
    double location_w = 75;
    for (const auto& e : events) {
        rows.push_back({{text(e, "time"), mono(9, kDark)}, {text(e, "label"), st(9, 500, kDark)},
                        {text(e, "details"), st(9, 400, kDark)}, {text(e, "location"), mono(8, kMuted)}});
        // The 11 leaves room for the cell's side insets. A location 90 wide gives a column of 101;
        // one of 150 gives 161, which the limit of 140 below cuts back, so that text wraps.
        location_w = std::max(location_w, Doc::width(d.layout(text(e, "location"), mono(8, kMuted), 0).get()) + 11);
    }
    location_w = std::min(location_w, 140.0);
    table(d, zebra({60, 110, 0, location_w}),
          {head(text(l, "header_time")), head(text(l, "header_type")), head(text(l, "header_details")),
           head(text(l, "header_location"))},
          rows);
}

void speed_tests_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    d.new_page();
    section_header(d, text(l, "speed_test_results"));
    std::vector<std::vector<Cell>> rows;
    for (const auto& t : list(in, "speed_tests")) {
        const Json& n = t.at("number");
        // A fraction or a text in place of the number stops the report with a `LayoutError`.
        if (!n.is_number_integer()) throw LayoutError("expected an integer for `number`");
        rows.push_back({{std::to_string(n.get<std::int64_t>()), mono(9, kDark)}, {text(t, "time"), mono(9, kDark)},
                        {text(t, "download"), mono(9, kDark)}, {text(t, "upload"), mono(9, kDark)},
                        {text(t, "latency"), mono(9, kDark)}});
    }
    std::optional<Block> averages;
    // The download average decides whether the tiles appear at all. If one of the other two is
    // missing, its tile is still drawn, with an empty number.
    if (!is_none(in, "speed_avg_download")) {
        auto value = [&](const char* key) { return is_none(in, key) ? std::string() : text(in, key); };
        auto cards = [&d, &l, value](std::optional<double> min_h) {
            return std::vector<Block>{
                accent_tile(d, text(l, "avg_download"), value("speed_avg_download"), "Mbps", text(l, "speed_test_average"),
                            kDownload, 12, 24, min_h),
                accent_tile(d, text(l, "avg_upload"), value("speed_avg_upload"), "Mbps", text(l, "speed_test_average"),
                            kUpload, 12, 24, min_h),
                accent_tile(d, text(l, "avg_latency"), value("speed_avg_latency"), "ms", text(l, "speed_test_average"),
                            kLatency, 12, 24, min_h)};
        };
        // `cards` is captured by copy because `averages` is called after this scope has ended.
        averages = [&d, cards](double x, double y, double w, bool p) {
            // Equal columns at the height of the tallest card.
            const double h = columns(d, cards(std::nullopt), x, y, w, 10, false);
            return columns(d, cards(h), x, y, w, 10, p);
        };
    }
    // The tiles' height and the gap of 12 are passed as the trailer, matching what is set after
    // the table. The three columns given as 0 share what the fixed 30 and 55 leave.
    table(d, zebra({30, 55, 0, 0, 0}),
          {head("#"), head(text(l, "header_time")), head(text(l, "header_download")), head(text(l, "header_upload")),
           head(text(l, "header_latency"))},
          rows, averages ? 12 + (*averages)(kLeft, 0, kWidth, false) : 0);
    if (averages) {
        d.space(12);
        d.keep(*averages);
    }
}

void methodology_page(Doc& d) {
    const Json& in = d.in();
    const Json& m = in.at("methodology");
    d.new_page();
    section_header(d, text(m, "section"));
    for (const auto& para : list(m, "paragraphs")) {
        const std::string term = text(para, "term");
        const std::string all = term + " " + text(para, "body");
        d.keep([&d, term, all](double x, double y, double w, bool p) {
            Style s = st(10.5, 400, kDark);
            s.justify = true;
            s.line_spacing = 1.25;
            auto lay = d.layout(all, s, w);
            PangoAttrList* attrs = pango_attr_list_new();
            PangoAttribute* bold = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
            bold->start_index = 0;
            // Pango counts attribute ranges in bytes with the end excluded, which is what `size()`
            // gives for UTF-8. A five-letter term with two letters of two bytes each ends at 7.
            // The term must therefore stand at the very start of `all`.
            bold->end_index = static_cast<guint>(term.size());
            // The list takes ownership of `bold`, so it is not freed here. The layout holds its
            // own reference to the list, which is why ours can be dropped straight after.
            pango_attr_list_insert(attrs, bold);
            pango_layout_set_attributes(lay.get(), attrs);
            pango_attr_list_unref(attrs);
            d.show(lay.get(), x, y, kDark, p);
            // The height is read after the bold has been applied, since the wider letters can push
            // the paragraph onto another line.
            return Doc::height(lay.get()) + 9;
        });
    }
    d.space(28);
    d.keep([&](double x, double y, double w, bool p) {
        Style a = st(9, 500, kMuted);
        a.align = PANGO_ALIGN_CENTER;
        Style b = st(9, 400, kMuted);
        b.align = PANGO_ALIGN_CENTER;
        double h = d.text_at(text(m, "product_line"), a, x, y, w, p) + 3;
        return h + d.text_at(text(m, "reference_line"), b, x, y + h, w, p);
    });
}

}  // namespace reports::layout
