/*
 * Builds the pieces of a report page: section headers, tiles, label-and-value rows and tables. A
 * Block is called with a position, a width and a paint flag and answers its height, so the same
 * code measures with paint false and draws with paint true; both calls must compute the same
 * geometry. Small blocks are nested through columns, panel and stack, while section_header,
 * tile_group and table place themselves at the document's current y and move it on. Blocks that
 * hold a reference to the Doc must not outlive it.
 */
#include "reports/layout/blocks.hpp"

#include <algorithm>

namespace reports::layout {

void section_header(Doc& d, const std::string& title) {
    d.keep([&](double x, double y, double w, bool paint) {
        double h = 10;
        Style s = st(14, 700, kPrimary);
        s.upper = true;
        s.tracking = 0.05;
        h += d.text_at(title, s, x, y + h, w, paint);
        h += 4;
        if (paint) d.rule(x, y + h, w, 2, kPrimary);
        h += 2 + 12;
        // The 60 extra points count towards the height given to keep but are not used by the
        // header, so they are taken off d.y again below; the two numbers must change together.
        return h + 60;  // keep the header with the start of what follows
    });
    d.y -= 60;
}

// Cells share the width equally after the gutters: four cells in 500 pt with a gutter of 10 get
// (500 - 30) / 4 = 117.5 pt each and start 127.5 pt apart. The empty check comes first because
// size() - 1 would wrap around. A fixed_height replaces the measured height in the answer, but the
// cells are not told of it and may draw past it.
double columns(const Doc&, const std::vector<Block>& cells, double x, double y, double w, double gutter, bool paint,
               std::optional<double> fixed_height) {
    if (cells.empty()) return 0;
    const double cw = (w - gutter * static_cast<double>(cells.size() - 1)) / static_cast<double>(cells.size());
    double h = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        h = std::max(h, cells[i](x + static_cast<double>(i) * (cw + gutter), y, cw, false));
    if (fixed_height) h = *fixed_height;
    if (paint) {
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i](x + static_cast<double>(i) * (cw + gutter), y, cw, true);
    }
    return h;
}

Block panel(const Doc& d, Block inner, double inset, double radius, Rgb fill, std::optional<Rgb> stroke,
            double line) {
    return [&d, inner = std::move(inner), inset, radius, fill, stroke, line](double x, double y, double w, bool paint) {
        // The inner block is measured before anything is painted, because the box needs its height
        // and must be drawn first to lie behind the content.
        const double h = inner(x + inset, y + inset, w - 2 * inset, false) + 2 * inset;
        if (paint) {
            d.box(x, y, w, h, radius, fill, stroke, line);
            inner(x + inset, y + inset, w - 2 * inset, true);
        }
        return h;
    };
}

// Each gap goes above its part, the first one included. The running height is also the offset of
// the next part, so the parts are called in order.
Block stack(std::vector<std::pair<double, Block>> parts) {
    return [parts = std::move(parts)](double x, double y, double w, bool paint) {
        double h = 0;
        for (const auto& [gap, b] : parts) {
            h += gap;
            h += b(x, y + h, w, paint);
        }
        return h;
    };
}

Block accent_tile(const Doc& d, std::string label, std::string value, std::string unit, std::string meta, Rgb accent,
                  double inset, double value_size, std::optional<double> min_h) {
    return [&d, label = std::move(label), value = std::move(value), unit = std::move(unit), meta = std::move(meta), accent,
            inset, value_size, min_h](double x, double y, double w, bool paint) {
        const double iw = std::max(1.0, w - 2 * inset);
        // The label wraps between words only: a word wider than the tile sets it smaller.
        Style ls = st(9, 500, accent);
        ls.upper = true;
        ls.size = d.fit_words(upper(label), ls, iw, 6);
        auto ll = d.layout(label, ls, iw);
        pango_layout_set_wrap(ll.get(), PANGO_WRAP_WORD);
        // The number and its unit share one line and shrink together to the tile's width.
        Style vs = st(value_size, 700, kDark);
        Style us = st(10, 400, kMuted);
        auto vl = d.layout(value, vs, 0);
        auto ul = d.layout(unit, us, 0);
        const double gap = unit.empty() ? 0 : 3;
        double scale = 1;
        // Glyph widths do not scale exactly with the size: a few rounds settle it.
        for (int round = 0; round < 4; ++round) {
            const double line_w = Doc::width(vl.get()) + (unit.empty() ? 0 : gap * scale + Doc::width(ul.get()));
            if (line_w <= iw || scale <= 0.3) break;
            scale = std::max(0.3, scale * iw / line_w * 0.995);
            vs.size = value_size * scale;
            us.size = 10 * scale;
            vl = d.layout(value, vs, 0);
            ul = d.layout(unit, us, 0);
        }
        const double unit_w = unit.empty() ? 0 : gap * scale + Doc::width(ul.get());
        if (Doc::width(vl.get()) + unit_w > iw) {
            // Still too wide at the smallest size: the number is cut, the unit stays.
            pango_layout_set_width(vl.get(), static_cast<int>(std::max(1.0, iw - unit_w) * PANGO_SCALE));
            pango_layout_set_ellipsize(vl.get(), PANGO_ELLIPSIZE_END);
        }
        // The caption takes at most two lines and ends with an ellipsis when cut.
        auto ml = d.layout(meta, st(8, 400, kMuted), iw);
        // A negative height is a number of lines per paragraph to Pango, not a length, and it
        // takes effect only together with a width and an ellipsize mode.
        pango_layout_set_height(ml.get(), -2);
        pango_layout_set_ellipsize(ml.get(), PANGO_ELLIPSIZE_END);
        const double lh = Doc::height(ll.get());
        const double vh = Doc::height(vl.get());
        const double mh = Doc::height(ml.get());
        const double natural = inset + lh + 4 + vh + 4 + mh + inset;
        // Extra height from min_h ends up between the number and the caption: with inset 11, label
        // 12, number 26 and caption 10 the natural height is 78, so a minimum of 88 leaves 10 pt
        // more there.
        const double h = std::max(natural, min_h.value_or(0));
        if (paint) {
            d.box(x, y, w, h, 8, kLight, kBorder, 0.5);
            // The accent edge: a 3 pt band along the left side, inside the rounded outline.
            cairo_t* cr = d.cr();
            // The clip makes the square-cornered band follow the tile's rounded corners. The save
            // and restore pair confines it to the band; without them it would also cut off what is
            // drawn later.
            cairo_save(cr);
            d.rounded(x, y, w, h, 8);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, accent.r, accent.g, accent.b);
            cairo_rectangle(cr, x, y, 3, h);
            cairo_fill(cr);
            cairo_restore(cr);
            double cy = y + inset;
            d.show(ll.get(), x + inset, cy, accent, true);
            cy += lh + 4;
            d.show(vl.get(), x + inset, cy, kDark, true);
            if (!unit.empty()) {
                const double ux = x + inset + Doc::width(vl.get()) + gap * scale;
                // The unit's top is lowered by the difference of the two baselines, so that the
                // small text stands on the same line as the large number: baselines of 20 and 9
                // put it 11 pt down.
                d.show(ul.get(), ux, cy + Doc::baseline(vl.get()) - Doc::baseline(ul.get()), kMuted, true);
            }
            // meta sits on the tile's foot, on a baseline shared by every tile of the row
            d.show(ml.get(), x + inset, y + h - inset - mh, kMuted, true);
        }
        return h;
    };
}

void tile_group(Doc& d, const std::string& caption, const Json& tiles) {
    // A tile fixes its minimum height when it is built, so the row is built twice: once at 88 to
    // find the tallest tile, then again with that height for all of them. If one tile needs 96,
    // each gets 96 and the captions at the foot line up.
    auto make = [&](std::optional<double> min_h) {
        std::vector<Block> cells;
        for (const auto& t : tiles) {
            cells.push_back(accent_tile(d, text(t, "label"), text(t, "value"), text(t, "unit"), text(t, "meta"),
                                        tile_color(text(t, "color")), 11, 22, min_h));
        }
        return cells;
    };
    d.keep([&](double x, double y, double w, bool paint) {
        Style cs = st(9, 700, kMuted);
        cs.upper = true;
        cs.tracking = 0.06;
        double h = d.text_at(caption, cs, x, y, w, paint);
        h += 6;
        if (tiles.empty()) return h;
        // Tiles are 88 pt high unless one needs more; then the whole row grows with it.
        const double row_h = columns(d, make(88.0), x, y + h, w, 10, false);
        h += columns(d, make(row_h), x, y + h, w, 10, paint);
        return h;
    });
    d.space(14);
}

// The text with the shallower baseline is pushed down: with 8 for the label and 10 for the first
// value, the label starts 2 pt lower. Further values stack below the first, each starting where
// the previous one ended. With no values the label alone sets the height. `after` is blank space
// below the row and is part of its height.
Block kv_row(const Doc& d, std::string label, std::vector<std::string> values, double label_w, double gutter,
             Style label_style, Style value_style, double after) {
    return [&d, label = std::move(label), values = std::move(values), label_w, gutter, label_style, value_style, after](
               double x, double y, double w, bool paint) {
        // Label and first value sit on one baseline, whatever their fonts.
        const double vw = w - label_w - gutter;
        const double lb = d.baseline_of(label, label_style, label_w);
        const double vb = values.empty() ? lb : d.baseline_of(values.front(), value_style, vw);
        const double base = std::max(lb, vb);
        double lh = base - lb + d.text_at(label, label_style, x, y + base - lb, label_w, paint);
        double vh = base - vb;
        for (const auto& v : values) vh += d.text_at(v, value_style, x + label_w + gutter, y + vh, vw, paint);
        return std::max(lh, vh) + after;
    };
}

Block key_value(const Doc& d, std::string label, std::vector<std::string> values) {
    return kv_row(d, std::move(label), std::move(values), 108, 10, st(9, 400, kMuted), mono(9, kDark), 5);
}

Block info_row(const Doc& d, std::string label, std::string value) {
    return kv_row(d, std::move(label), {std::move(value)}, 120, 8, st(9, 500, kMuted), mono(10, kDark), 0);
}

// Measures or draws, depending on paint. The align argument overrides the main text's style only;
// the sub line keeps the alignment of its own sub_style.
double cell_height(const Doc& d, const Cell& c, double x, double y, double w, bool paint, PangoAlignment align) {
    Style s = c.style;
    s.align = align;
    double h = d.text_at(c.text, s, x, y, w, paint);
    if (!c.sub.empty()) h += 1 + d.text_at(c.sub, c.sub_style, x, y + h + 1, w, paint);
    return h;
}

namespace {

// x is relative to the row's left edge, w is the full width with the insets still in it, and drop
// is the distance the cell's text moves down from the inset.
struct CellPlace {
    double x, w, drop;
    PangoAlignment align;
};

// Where each cell of a row goes; cells drop so that all first lines share one baseline.
std::vector<CellPlace> place_cells(const Doc& d, const TableSpec& t, const std::vector<Cell>& row, double* height) {
    std::vector<CellPlace> out;
    std::vector<double> bases;
    std::size_t col = 0;
    double cx = 0, base = 0;
    for (const auto& c : row) {
        double w = 0;
        const std::size_t first = col;
        // A cell takes as many columns as its span, stopping at the last one. With widths 100, 60
        // and 40, a cell of span 2 gets x 0 and width 160, and the next gets x 160 and width 40.
        // Only cells of span 1 take the column's alignment; wider ones keep their own.
        for (int k = 0; k < c.span && col < t.widths.size(); ++k) w += t.widths[col++];
        PangoAlignment align = c.style.align;
        if (c.span == 1 && first < t.aligns.size()) align = t.aligns[first];
        const double b = d.baseline_of(c.text, c.style, w - 2 * t.inset);
        bases.push_back(b);
        base = std::max(base, b);
        out.push_back({cx, w, 0, align});
        cx += w;
    }
    // This needs a second pass, since the deepest baseline is known only after all cells are seen.
    // A drop can make a short cell the one that sets the row's height.
    double h = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        out[i].drop = base - bases[i];
        h = std::max(h, out[i].drop + cell_height(d, row[i], 0, 0, out[i].w - 2 * t.inset, false, out[i].align));
    }
    if (height) *height = h + 2 * t.inset;
    return out;
}

}  // namespace

// A positive entry is a width in points, a negative one a share of the total, and zeros split what
// is left equally. With a total of 500, {100, -0.25, 0, 0} gives 100, 125, 137.5 and 137.5. If the
// fixed parts exceed the total, zeros become 0 and the sum stays too wide.
std::vector<double> resolve_widths(const std::vector<double>& spec, double total) {
    double fixed = 0;
    int rest = 0;
    for (double s : spec) {
        if (s > 0) fixed += s;
        else if (s < 0) fixed += -s * total;
        else ++rest;
    }
    std::vector<double> out;
    for (double s : spec) {
        if (s > 0) out.push_back(s);
        else if (s < 0) out.push_back(-s * total);
        else out.push_back(rest ? std::max(0.0, (total - fixed) / rest) : 0);
    }
    return out;
}

double row_height(const Doc& d, const TableSpec& t, const std::vector<Cell>& row) {
    double h = 0;
    place_cells(d, t, row, &h);
    return h;
}

// Paints without asking d.drawing(), so the caller must check it. h should come from row_height
// for the same row; the fill goes first because it would cover the text.
void draw_row(const Doc& d, const TableSpec& t, const std::vector<Cell>& row, double x, double y, double h,
              std::optional<Rgb> fill) {
    double total = 0;
    for (double w : t.widths) total += w;
    if (fill) {
        cairo_set_source_rgb(d.cr(), fill->r, fill->g, fill->b);
        cairo_rectangle(d.cr(), x, y, total, h);
        cairo_fill(d.cr());
    }
    const auto places = place_cells(d, t, row, nullptr);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto& p = places[i];
        cell_height(d, row[i], x + p.x + t.inset, y + t.inset + p.drop, p.w - 2 * t.inset, true, p.align);
    }
    // Rules: below the row and between columns.
    d.rule(x, y + h - 0.25, total, 0.5, kBorder);
}

// The trailer is the height of what the caller puts right after the table; it only influences page
// breaks and is neither drawn nor added to d.y. When the document is not drawing, y and the page
// breaks still advance in the same way, so a dry run and a real one agree.
void table(Doc& d, const TableSpec& t, const std::vector<Cell>& header, const std::vector<std::vector<Cell>>& rows,
           double trailer) {
    double total = 0;
    for (double w : t.widths) total += w;
    const double hh = row_height(d, t, header);
    std::vector<double> heights;
    for (const auto& r : rows) heights.push_back(row_height(d, t, r));
    const std::size_t n = rows.size();
    std::vector<int> per_page;
    auto draw_header = [&] {
        if (d.drawing()) {
            d.rule(kLeft, d.y - 0.25, total, 0.5, kBorder);
            draw_row(d, t, header, kLeft, d.y, hh, t.header_fill ? std::optional<Rgb>(kLight) : std::nullopt);
        }
        d.y += hh;
        // One counter per page, opened together with its header. per_page.back() therefore means
        // the current page, and draw_header must run before the row loop reads it.
        per_page.push_back(0);
    };
    auto break_page = [&] {
        d.new_page();
        draw_header();
    };
    // The header starts a page only with two rows under it (and with what closes the table
    // when that is all there is).
    double opening = hh;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, n); ++i) opening += heights[i];
    if (n <= 2) opening += trailer;
    if (d.y + opening > kBottom && !d.at_top()) d.new_page();
    draw_header();
    for (std::size_t i = 0; i < n; ++i) {
        const bool room = d.y + heights[i] <= kBottom;
        // The last two rows and what closes the table go over together, so that no page
        // holds a lone last row or a closing line without its table.
        const bool tail_splits = n >= 2 && i == n - 2 && per_page.back() >= 2 &&
                                 d.y + heights[i] + heights[i + 1] + trailer > kBottom;
        // A page holding only its header is not broken again, so a row taller than a page is drawn
        // there and runs over the bottom.
        if ((!room || tail_splits) && per_page.back() > 0) break_page();
        std::optional<Rgb> fill;
        // The colour follows the row's index in the whole table and does not restart on a new
        // page.
        if (t.zebra) fill = (i % 2 == 0) ? kWhite : kZebra;
        if (d.drawing()) draw_row(d, t, rows[i], kLeft, d.y, heights[i], fill);
        d.y += heights[i];
        ++per_page.back();
    }
    if (auto* trace = d.trace()) trace->table_rows.push_back(per_page);
}

TableSpec zebra(std::vector<double> widths, std::vector<PangoAlignment> aligns) {
    TableSpec t;
    // Row placement adds the widths up as plain points, so shares and zeros have to be resolved
    // here, against the full text width, before the spec is used.
    t.widths = resolve_widths(widths, kWidth);
    t.aligns = std::move(aligns);
    t.zebra = true;
    t.header_fill = true;
    return t;
}

Cell head(const std::string& s, double size) { return {s, st(size, 700, kMuted)}; }

}  // namespace reports::layout
