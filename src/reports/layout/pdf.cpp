#include "reports/layout/pdf.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include "reports/layout/fonts.hpp"

#ifndef QUILM_REPORT_PRODUCT_WEB_ADDRESS
#define QUILM_REPORT_PRODUCT_WEB_ADDRESS ""
#endif

namespace reports::layout {

namespace {

using Json = nlohmann::ordered_json;

// A layout fault that ends the whole report (the dictionary or a picture does not fit).
struct LayoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Rgb {
    double r, g, b;
};

constexpr Rgb hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

// Colour tokens.
constexpr Rgb kPrimary = hex(0x0891b2);
constexpr Rgb kDark = hex(0x1e293b);
constexpr Rgb kMuted = hex(0x64748b);
constexpr Rgb kLight = hex(0xf1f5f9);
constexpr Rgb kBorder = hex(0xe2e8f0);
constexpr Rgb kGood = hex(0x22c55e);
constexpr Rgb kWarning = hex(0xf59e0b);
constexpr Rgb kCritical = hex(0xef4444);
constexpr Rgb kDownload = hex(0x0d9488);
constexpr Rgb kUpload = hex(0x2563eb);
constexpr Rgb kLatency = hex(0xca8a04);
constexpr Rgb kWhite = hex(0xffffff);
constexpr Rgb kZebra = hex(0xfafafa);

// A4 portrait, margins 18 mm top and bottom, 15 mm left and right.
constexpr double kMm = 72.0 / 25.4;
constexpr double kPageW = 210 * kMm;
constexpr double kPageH = 297 * kMm;
constexpr double kTop = 18 * kMm;
constexpr double kLeft = 15 * kMm;
constexpr double kWidth = 180 * kMm;
constexpr double kBottom = kPageH - 18 * kMm;

Rgb status_color(const std::string& cls) {
    if (cls == "pass") return kGood;
    if (cls == "flag") return kWarning;
    return kMuted;
}

Rgb tile_color(const std::string& name) {
    if (name == "blue") return hex(0x2563eb);
    if (name == "amber") return hex(0xca8a04);
    if (name == "red") return hex(0xdc2626);
    if (name == "orange") return hex(0xea580c);
    if (name == "green") return hex(0x16a34a);
    return hex(0x0d9488);
}

struct Style {
    double size = 10;
    int weight = 400;
    Rgb color = kDark;
    bool mono = false;
    bool italic = false;
    bool upper = false;
    double tracking = 0;  // letter spacing in em
    PangoAlignment align = PANGO_ALIGN_LEFT;
    bool justify = false;
    double line_spacing = 0;  // 0: the font's own
};

Style st(double size, int weight, Rgb color) { return Style{.size = size, .weight = weight, .color = color}; }
Style mono(double size, Rgb color) { return Style{.size = size, .color = color, .mono = true}; }

std::string upper(const std::string& s) {
    gchar* u = g_utf8_strup(s.c_str(), static_cast<gssize>(s.size()));
    std::string out(u);
    g_free(u);
    return out;
}

const std::string& text(const Json& j, const char* key) {
    const Json& v = j.at(key);
    if (!v.is_string()) throw LayoutError(std::string("expected a text for `") + key + "`");
    return v.get_ref<const std::string&>();
}

bool flag(const Json& j, const char* key) {
    const Json& v = j.at(key);
    if (!v.is_boolean()) throw LayoutError(std::string("expected a boolean for `") + key + "`");
    return v.get<bool>();
}

const Json& list(const Json& j, const char* key) {
    const Json& v = j.at(key);
    if (!v.is_array()) throw LayoutError(std::string("expected an array for `") + key + "`");
    return v;
}

bool is_none(const Json& j, const char* key) { return j.at(key).is_null(); }

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A block draws itself at (x, y) within width w and answers its height; with paint false it
// only measures. Every block is measured and drawn by the same code, so the two agree.
using Block = std::function<double(double x, double y, double w, bool paint)>;

class Doc {
public:
    Doc(cairo_t* cr, PangoContext* ctx, bool drawing, int total_pages, const Json& in)
        : cr_(cr), ctx_(ctx), drawing_(drawing), total_(total_pages), in_(in) {}

    int page() const { return page_; }
    double y = kTop;

    bool at_top() const { return y <= kTop + 0.01; }

    void new_page() {
        if (drawing_) cairo_show_page(cr_);
        ++page_;
        y = kTop;
        footer();
    }
    void new_page_unless_top() {
        if (!at_top()) new_page();
    }
    void space(double h) {
        y += h;
        if (y > kBottom) new_page();
    }
    // Places a block kept on one page: a new page first when it does not fit here.
    void keep(const Block& b, double x = kLeft, double w = kWidth) {
        double h = b(x, y, w, false);
        if (y + h > kBottom && !at_top()) new_page();
        b(x, y, w, drawing_);
        y += h;
    }

    LayoutPtr layout(const std::string& s, const Style& style, double width) const {
        LayoutPtr l(pango_layout_new(ctx_));
        PangoFontDescription* fd = pango_font_description_new();
        pango_font_description_set_family(fd, style.mono ? kMonoFamilies : kBodyFamilies);
        pango_font_description_set_absolute_size(fd, style.size * PANGO_SCALE);
        pango_font_description_set_weight(fd, static_cast<PangoWeight>(style.weight));
        pango_font_description_set_style(fd, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(l.get(), fd);
        pango_font_description_free(fd);
        if (style.tracking != 0) {
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                              static_cast<int>(style.tracking * style.size * PANGO_SCALE)));
            pango_layout_set_attributes(l.get(), attrs);
            pango_attr_list_unref(attrs);
        }
        if (width > 0) {
            pango_layout_set_width(l.get(), static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
        }
        pango_layout_set_alignment(l.get(), style.align);
        pango_layout_set_justify(l.get(), style.justify);
        if (style.line_spacing > 0) pango_layout_set_line_spacing(l.get(), static_cast<float>(style.line_spacing));
        const std::string shown = style.upper ? upper(s) : s;
        pango_layout_set_text(l.get(), shown.c_str(), static_cast<int>(shown.size()));
        return l;
    }

    static double height(PangoLayout* l) {
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        return logical.height / static_cast<double>(PANGO_SCALE);
    }
    static double width(PangoLayout* l) {
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        return logical.width / static_cast<double>(PANGO_SCALE);
    }
    static double baseline(PangoLayout* l) { return pango_layout_get_baseline(l) / static_cast<double>(PANGO_SCALE); }

    void show(PangoLayout* l, double x, double y, Rgb c, bool paint) const {
        if (!paint) return;
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, l);
    }

    // Text block of the given width (0: natural width); answers its height.
    double text_at(const std::string& s, const Style& style, double x, double y, double w, bool paint) const {
        auto l = layout(s, style, w);
        show(l.get(), x, y, style.color, paint);
        return height(l.get());
    }
    Block text_block(std::string s, Style style) const {
        return [this, s = std::move(s), style](double x, double y, double w, bool paint) {
            return text_at(s, style, x, y, w, paint);
        };
    }

    void rounded(double x, double y, double w, double h, double r) const {
        r = std::min({r, w / 2, h / 2});
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr_);
    }
    void box(double x, double y, double w, double h, double radius, std::optional<Rgb> fill,
             std::optional<Rgb> stroke = std::nullopt, double line = 0.5) const {
        rounded(x, y, w, h, radius);
        if (fill) {
            cairo_set_source_rgb(cr_, fill->r, fill->g, fill->b);
            if (stroke) cairo_fill_preserve(cr_); else cairo_fill(cr_);
        }
        if (stroke) {
            cairo_set_source_rgb(cr_, stroke->r, stroke->g, stroke->b);
            cairo_set_line_width(cr_, line);
            cairo_stroke(cr_);
        }
    }
    void rule(double x, double y, double w, double thickness, Rgb c) const {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_rectangle(cr_, x, y, w, thickness);
        cairo_fill(cr_);
    }
    cairo_t* cr() const { return cr_; }
    bool drawing() const { return drawing_; }
    const Json& in() const { return in_; }

    // The page footer of every page but the cover.
    void footer() {
        if (!drawing_ || page_ < 2) return;
        const double top = kBottom + 14;
        rule(kLeft, top, kWidth, 0.5, kBorder);
        Style s = mono(8, kMuted);
        const Json& l = in_.at("labels");
        const std::string right = text(l, "page_word") + " " + std::to_string(page_) + " " + text(l, "of_word") + " " +
                                  std::to_string(total_);
        auto centre = layout(text(in_, "report_ref"), s, 0);
        const double cw = width(centre.get());
        const double outer = std::max(0.0, (kWidth - cw) / 2 - 8);
        auto left = layout(text(in_, "session_name"), s, outer);
        pango_layout_set_ellipsize(left.get(), PANGO_ELLIPSIZE_END);
        pango_layout_set_height(left.get(), -1);
        show(left.get(), kLeft, top + 3.5, kMuted, true);
        show(centre.get(), kLeft + (kWidth - cw) / 2, top + 3.5, kMuted, true);
        Style rs = s;
        rs.align = PANGO_ALIGN_RIGHT;
        auto r = layout(right, rs, outer);
        show(r.get(), kLeft + kWidth - outer, top + 3.5, kMuted, true);
    }

private:
    cairo_t* cr_;
    PangoContext* ctx_;
    bool drawing_;
    int total_;
    const Json& in_;
    int page_ = 1;
};

// A picture: PNG bytes decoded by Cairo, or a layout failure naming it.
struct Picture {
    SurfacePtr surface;
    double w = 0, h = 0;
};

Picture load_picture(const std::vector<std::uint8_t>& bytes, const char* name) {
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t pos = 0;
    } reader{&bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->bytes->size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->bytes->data() + r->pos, length, data);
            r->pos += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    SurfacePtr surface(s);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        throw LayoutError(std::string("the picture ") + name + " is not a readable PNG image (" +
                          cairo_status_to_string(cairo_surface_status(s)) + ")");
    }
    Picture p;
    p.w = cairo_image_surface_get_width(s);
    p.h = cairo_image_surface_get_height(s);
    p.surface = std::move(surface);
    return p;
}

// Draws the picture scaled to width w (and no taller than max_h); answers its height.
double picture_at(const Doc& d, const Picture& pic, double x, double y, double w, double max_h, bool paint) {
    if (pic.w <= 0 || pic.h <= 0) return 0;
    double scale = w / pic.w;
    if (pic.h * scale > max_h) scale = max_h / pic.h;
    const double h = pic.h * scale;
    if (paint) {
        cairo_t* cr = d.cr();
        cairo_save(cr);
        cairo_translate(cr, x + (w - pic.w * scale) / 2, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pic.surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return h;
}

// ---- building blocks -------------------------------------------------------------------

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
        return h + 60;  // keep the header with the start of what follows
    });
    d.y -= 60;
}

// Columns of equal width with a gutter; answers the tallest.
double columns(const Doc&, const std::vector<Block>& cells, double x, double y, double w, double gutter, bool paint,
               std::optional<double> fixed_height = std::nullopt) {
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

// A filled panel around a block with an inset.
Block panel(const Doc& d, Block inner, double inset, double radius, Rgb fill, std::optional<Rgb> stroke = std::nullopt,
            double line = 0.5) {
    return [&d, inner = std::move(inner), inset, radius, fill, stroke, line](double x, double y, double w, bool paint) {
        const double h = inner(x + inset, y + inset, w - 2 * inset, false) + 2 * inset;
        if (paint) {
            d.box(x, y, w, h, radius, fill, stroke, line);
            inner(x + inset, y + inset, w - 2 * inset, true);
        }
        return h;
    };
}

// A vertical stack of blocks with gaps before each (gaps[i] precedes blocks[i]).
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

// The accent tile shared by the summary tiles and the metric cards.
Block accent_tile(const Doc& d, std::string label, std::string value, std::string unit, std::string meta, Rgb accent,
                  double inset, double value_size, std::optional<double> fixed_h) {
    return [&d, label = std::move(label), value = std::move(value), unit = std::move(unit), meta = std::move(meta), accent,
            inset, value_size, fixed_h](double x, double y, double w, bool paint) {
        const double iw = w - 2 * inset;
        Style ls = st(9, 500, accent);
        ls.upper = true;
        auto ll = d.layout(label, ls, iw);
        auto vl = d.layout(value, st(value_size, 700, kDark), 0);
        auto ul = d.layout(unit, st(10, 400, kMuted), 0);
        auto ml = d.layout(meta, st(8, 400, kMuted), iw);
        const double lh = Doc::height(ll.get());
        const double vh = Doc::height(vl.get());
        const double mh = Doc::height(ml.get());
        const double natural = inset + lh + 4 + vh + 4 + mh + inset;
        const double h = fixed_h ? *fixed_h : natural;
        if (paint) {
            d.box(x, y, w, h, 8, kLight, kBorder, 0.5);
            // The accent edge: a 3 pt band along the left side, inside the rounded outline.
            cairo_t* cr = d.cr();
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
                const double ux = x + inset + Doc::width(vl.get()) + 3;
                d.show(ul.get(), ux, cy + Doc::baseline(vl.get()) - Doc::baseline(ul.get()), kMuted, true);
            }
            // meta sits on the tile's foot, on a baseline shared by every tile of the row
            d.show(ml.get(), x + inset, y + h - inset - mh, kMuted, true);
        }
        return h;
    };
}

void tile_group(Doc& d, const std::string& caption, const Json& tiles) {
    std::vector<Block> cells;
    for (const auto& t : tiles) {
        cells.push_back(accent_tile(d, text(t, "label"), text(t, "value"), text(t, "unit"), text(t, "meta"),
                                    tile_color(text(t, "color")), 11, 22, 88.0));
    }
    d.keep([&](double x, double y, double w, bool paint) {
        Style cs = st(9, 700, kMuted);
        cs.upper = true;
        cs.tracking = 0.06;
        double h = d.text_at(caption, cs, x, y, w, paint);
        h += 6;
        h += columns(d, cells, x, y + h, w, 10, paint, cells.empty() ? std::optional<double>(0.0) : std::optional<double>(88.0));
        return h;
    });
    d.space(14);
}

// Label and value in two columns (label column fixed), value wrapping under itself.
Block kv_row(const Doc& d, std::string label, std::vector<std::string> values, double label_w, double gutter,
             Style label_style, Style value_style, double after) {
    return [&d, label = std::move(label), values = std::move(values), label_w, gutter, label_style, value_style, after](
               double x, double y, double w, bool paint) {
        double lh = d.text_at(label, label_style, x, y, label_w, paint);
        double vh = 0;
        for (const auto& v : values) vh += d.text_at(v, value_style, x + label_w + gutter, y + vh, w - label_w - gutter, paint);
        return std::max(lh, vh) + after;
    };
}

Block key_value(const Doc& d, std::string label, std::vector<std::string> values) {
    return kv_row(d, std::move(label), std::move(values), 108, 10, st(9, 400, kMuted), mono(9, kDark), 5);
}

Block info_row(const Doc& d, std::string label, std::string value) {
    return kv_row(d, std::move(label), {std::move(value)}, 120, 8, st(9, 500, kMuted), mono(10, kDark), 0);
}

// ---- tables ----------------------------------------------------------------------------

struct Cell {
    Cell(std::string t, Style s, int n = 1, std::string under = {}, Style under_style = {})
        : text(std::move(t)), style(s), span(n), sub(std::move(under)), sub_style(under_style) {}
    std::string text;
    Style style;
    int span = 1;
    std::string sub;  // a smaller line under the text (none when empty)
    Style sub_style;
};

double cell_height(const Doc& d, const Cell& c, double x, double y, double w, bool paint, PangoAlignment align) {
    Style s = c.style;
    s.align = align;
    double h = d.text_at(c.text, s, x, y, w, paint);
    if (!c.sub.empty()) h += 1 + d.text_at(c.sub, c.sub_style, x, y + h + 1, w, paint);
    return h;
}

struct TableSpec {
    std::vector<double> widths;  // resolved column widths
    std::vector<PangoAlignment> aligns;
    double inset = 5;
    bool zebra = false;
    bool header_fill = false;
};

// Column widths: fixed values, fractions of the whole (negative), or 0 for a share of the rest.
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
    std::size_t col = 0;
    for (const auto& c : row) {
        double w = 0;
        for (int k = 0; k < c.span && col < t.widths.size(); ++k) w += t.widths[col++];
        h = std::max(h, cell_height(d, c, 0, 0, w - 2 * t.inset, false, PANGO_ALIGN_LEFT));
    }
    return h + 2 * t.inset;
}

void draw_row(const Doc& d, const TableSpec& t, const std::vector<Cell>& row, double x, double y, double h,
              std::optional<Rgb> fill) {
    double total = 0;
    for (double w : t.widths) total += w;
    if (fill) {
        cairo_set_source_rgb(d.cr(), fill->r, fill->g, fill->b);
        cairo_rectangle(d.cr(), x, y, total, h);
        cairo_fill(d.cr());
    }
    std::size_t col = 0;
    double cx = x;
    for (const auto& c : row) {
        double w = 0;
        const std::size_t first = col;
        for (int k = 0; k < c.span && col < t.widths.size(); ++k) w += t.widths[col++];
        PangoAlignment align = c.style.align;
        if (c.span == 1 && first < t.aligns.size()) align = t.aligns[first];
        cell_height(d, c, cx + t.inset, y + t.inset, w - 2 * t.inset, true, align);
        cx += w;
    }
    // Rules: below the row and between columns.
    d.rule(x, y + h - 0.25, total, 0.5, kBorder);
}

// Rows flow over pages; the header row is repeated at the top of a continued table.
void table(Doc& d, const TableSpec& t, const std::vector<Cell>& header, const std::vector<std::vector<Cell>>& rows) {
    double total = 0;
    for (double w : t.widths) total += w;
    const double hh = row_height(d, t, header);
    auto draw_header = [&] {
        if (d.drawing()) {
            d.rule(kLeft, d.y - 0.25, total, 0.5, kBorder);
            draw_row(d, t, header, kLeft, d.y, hh, t.header_fill ? std::optional<Rgb>(kLight) : std::nullopt);
        }
        d.y += hh;
    };
    const double first_h = rows.empty() ? 0 : row_height(d, t, rows.front());
    if (d.y + hh + first_h > kBottom && !d.at_top()) d.new_page();
    draw_header();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double h = row_height(d, t, rows[i]);
        if (d.y + h > kBottom) {
            d.new_page();
            draw_header();
        }
        std::optional<Rgb> fill;
        if (t.zebra) fill = (i % 2 == 0) ? kWhite : kZebra;
        if (d.drawing()) draw_row(d, t, rows[i], kLeft, d.y, h, fill);
        d.y += h;
    }
}

TableSpec zebra(std::vector<double> widths, std::vector<PangoAlignment> aligns = {}) {
    TableSpec t;
    t.widths = resolve_widths(widths, kWidth);
    t.aligns = std::move(aligns);
    t.zebra = true;
    t.header_fill = true;
    return t;
}

Cell head(const std::string& s, double size = 9) { return {s, st(size, 700, kMuted)}; }

// ---- pages -----------------------------------------------------------------------------

void draw_icon(const Doc& d, double x, double y, double size) {
    // The letterhead mark: a thick rounded-square outline around a white field and a smaller
    // rounded square at its centre, in the brand colour.
    const double k = size / 512.0;
    d.box(x + 40 * k, y + 40 * k, 432 * k, 432 * k, 96 * k, kWhite, kPrimary, 48 * k);
    d.box(x + 176 * k, y + 176 * k, 160 * k, 160 * k, 36 * k, std::nullopt, kPrimary, 40 * k);
}

void cover(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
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
    const double line_h = std::max({icon, Doc::height(name.get()), Doc::height(ref.get())});
    const double top = kTop;
    if (paint) {
        draw_icon(d, kLeft, top + (line_h - icon) / 2, icon);
        d.show(name.get(), kLeft + icon + 10, top + (line_h - Doc::height(name.get())) / 2, kMuted, true);
        const double rw = Doc::width(ref.get());
        const double lw = Doc::width(ref_label.get());
        d.show(ref.get(), kLeft + kWidth - rw, top + (line_h - Doc::height(ref.get())) / 2, kDark, true);
        d.show(ref_label.get(), kLeft + kWidth - rw - 8 - lw, top + (line_h - Doc::height(ref_label.get())) / 2, kMuted,
               true);
    }
    double head_bottom = top + line_h + 7;
    if (paint) d.rule(kLeft, head_bottom, kWidth, 0.75, kBorder);
    head_bottom += 0.75;

    // Cover footer, measured first so that the hero block can be centred above it.
    const std::string web = QUILM_REPORT_PRODUCT_WEB_ADDRESS;
    Block footer;
    if (!is_none(in, "prepared_by") || !is_none(in, "prepared_for")) {
        auto meta_column = [&d](std::string label, const Json& field) -> Block {
            return [&d, label = std::move(label), &field](double x, double y, double w, bool p) {
                Style cs = st(8, 700, kMuted);
                cs.upper = true;
                cs.tracking = 0.08;
                double h = d.text_at(label, cs, x, y, w, p) + 4;
                if (field.is_null()) return h + d.text_at("—", st(10, 500, kMuted), x, y + h, w, p);
                h += d.text_at(text(field, "primary"), st(10, 500, kDark), x, y + h, w, p);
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
    const double footer_h = footer(kLeft, 0, kWidth, false);
    const double footer_top = kBottom - footer_h;

    // Hero block.
    Block hero = [&d, &in, &l](double x, double y, double w, bool p) {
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
            auto label = d.layout(text(v, "label"), st(10.5, 700, ink), w - 24 - 14);
            const double th = Doc::height(label.get());
            const double ph = th + 14;
            const double pw = 12 + 7 + 7 + Doc::width(label.get()) + 12;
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
    const double free = std::max(0.0, footer_top - head_bottom - hero_h);
    hero(kLeft, head_bottom + free / 2, kWidth, paint);
    footer(kLeft, footer_top, kWidth, paint);
    d.new_page();
}

void assessment_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    const Json& a = in.at("assessment");
    section_header(d, text(l, "assessment"));
    const bool good = text(a, "verdict") == "pass";
    const Rgb fill = good ? hex(0xf0fdf4) : hex(0xfffbeb);
    const Rgb outline = good ? hex(0xbbf7d0) : hex(0xfde68a);
    const Rgb ink = good ? hex(0x14532d) : hex(0x92400e);
    d.keep(panel(
        d,
        [&d, &a, good, ink](double x, double y, double w, bool p) {
            const double tw = w - 26 - 12;
            double th = d.text_at(text(a, "verdict_title"), st(13, 700, ink), x + 38, y, tw, p);
            th += 2 + d.text_at(text(a, "verdict_detail"), st(10, 400, ink), x + 38, y + th + 2, tw, p);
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
        rows.push_back({{text(r, "label"), st(10, 400, kDark), 1, text(r, "note"), st(8, 400, kMuted)},
                        {text(r, "measured"), mono(9, kDark)},
                        {text(r, "range"), st(9, 400, kMuted)},
                        {text(r, "result"), st(9, 700, status_color(text(r, "result_class")))}});
    }
    table(d, t,
          {head(text(l, "assess_criterion")), head(text(l, "assess_measured")), head(text(l, "assess_range")),
           head(text(l, "assess_result"))},
          rows);
    d.space(10);
    Style note = st(8.5, 400, kMuted);
    note.italic = true;
    d.keep(d.text_block(text(a, "note"), note));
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

void obstruction_page(Doc& d, const std::optional<Picture>& fov) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    const Json& o = in.at("obstruction");
    section_header(d, text(l, "obs_section"));
    const bool has_fov = flag(in, "has_obstruction_fov");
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
        h += 6 + d.text_at(text(l, "obs_fov_caption"), st(8, 400, kMuted), x, y + h + 6, w, p);
        return h;
    };
    Block right = [&d, &l, &o](double x, double y, double w, bool p) {
        auto headline = d.layout(text(o, "headline_pct"), st(32, 700, kDark), 0);
        const double hw = Doc::width(headline.get());
        const double hh = Doc::height(headline.get());
        const double vx = x + hw + 12;
        const double vw = std::max(10.0, w - hw - 12);
        const double vh = d.text_at(text(o, "verdict_word"), st(13, 700, kGood), vx, 0, vw, false) + 1 +
                          d.text_at(text(o, "verdict_sub"), st(9, 400, kMuted), vx, 0, vw, false);
        const double top_h = std::max(hh, vh);
        if (p) {
            d.show(headline.get(), x, y + (top_h - hh) / 2, kDark, true);
            double vy = y + (top_h - vh) / 2;
            vy += d.text_at(text(o, "verdict_word"), st(13, 700, kGood), vx, vy, vw, true) + 1;
            d.text_at(text(o, "verdict_sub"), st(9, 400, kMuted), vx, vy, vw, true);
        }
        double h = top_h + 12;
        std::vector<std::string> coverage;
        for (const auto& c : list(o, "coverage")) {
            if (!c.is_string()) throw LayoutError("expected texts in `coverage`");
            coverage.push_back(c.get<std::string>());
        }
        std::vector<Block> rows = {key_value(d, text(l, "obs_observation_time"), {text(o, "observation_time")}),
                                   key_value(d, text(l, "obs_time_obstructed"), {text(o, "time_obstructed")}),
                                   key_value(d, text(l, "obs_patches_measured"), {text(o, "patches_valid")}),
                                   key_value(d, text(l, "obs_map_coverage"), coverage),
                                   key_value(d, text(l, "obs_signal_quality"), {text(o, "snr")})};
        if (!text(o, "snr_state").empty()) rows.push_back(key_value(d, text(l, "obs_snr_state_label"), {text(o, "snr_state")}));
        for (const auto& r : rows) h += r(x, y + h, w, p);
        return h;
    };
    d.keep([&](double x, double y, double w, bool p) {
        const double lw = 250;
        return std::max(left(x, y, lw, p), right(x + lw + 22, y, w - lw - 22, p));
    });
    d.space(10);
    d.keep(panel(d, d.text_block(text(o, "honesty_note"), st(8.5, 400, kMuted)), 10, 6, kLight));
    d.space(16);
    d.keep([&](double x, double y, double w, bool p) {
        return d.text_at(text(l, "obs_alignment"), st(11, 700, kDark), x, y, w, p) + 8 + 60;
    });
    d.y -= 60;
    const Json& al = o.at("alignment");
    // Columns: the rest, then three as wide as their contents.
    auto natural = [&d](std::initializer_list<std::pair<std::string, Style>> cells) {
        double w = 0;
        for (const auto& [s, style] : cells) w = std::max(w, Doc::width(d.layout(s, style, 0).get()));
        return w + 14 + 1;
    };
    const Style v = mono(9, kDark);
    Style delta = mono(9, kDark);
    delta.weight = 700;
    const double c1 = natural({{text(l, "obs_actual"), head("").style}, {text(al, "az_actual"), v}, {text(al, "el_actual"), v}, {text(al, "tilt"), v}});
    const double c2 = natural({{text(l, "obs_intended"), head("").style}, {text(al, "az_intended"), v}, {text(al, "el_intended"), v}, {"—", v}});
    const double c3 = natural({{text(l, "obs_delta"), head("").style}, {text(al, "az_delta_text"), delta}, {text(al, "el_delta_text"), delta}, {"—", v}});
    TableSpec t;
    t.widths = {std::max(60.0, kWidth - c1 - c2 - c3), c1, c2, c3};
    t.aligns = {PANGO_ALIGN_LEFT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT};
    t.inset = 7;
    auto dcell = [&](const char* key, const char* cls) {
        Style s = delta;
        s.color = status_color(text(al, cls));
        return Cell{text(al, key), s};
    };
    Style dash = mono(9, kMuted);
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
    d.new_page_unless_top();
    section_header(d, text(l, "diag_section"));
    d.keep(d.text_block(text(l, "diag_intro"), st(9, 400, kMuted)));
    d.space(14);
    for (const auto& ping : list(g, "pings")) {
        Block card = [&d, &l, &ping](double x, double y, double w, bool p) {
            auto meta = d.layout(text(ping, "meta"), mono(8, kMuted), 0);
            const double mw = std::min(Doc::width(meta.get()), w / 2);
            double h = d.text_at(text(ping, "title"), st(11, 700, kDark), x, y, w - mw - 12, p);
            if (p) d.show(meta.get(), x + w - mw, y + 2, kMuted, true);
            h += 7;
            h += d.text_at(text(ping, "verdict_text"), st(9, 500, status_color(text(ping, "verdict_class"))), x, y + h, w, p);
            h += 10;
            // first column as wide as its contents, then three equal columns
            double first = Doc::width(d.layout(" ", st(9, 400, kMuted), 0).get());
            for (const auto& r : list(ping, "rows"))
                first = std::max(first, Doc::width(d.layout(text(r, "label"), st(9, 400, kMuted), 0).get()));
            first = std::min(first + 13, w / 2);
            const double rest = (w - first) / 3;
            const std::vector<double> widths = {first, rest, rest, rest};
            const std::vector<PangoAlignment> al = {PANGO_ALIGN_LEFT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT, PANGO_ALIGN_RIGHT};
            auto row = [&](std::vector<std::pair<std::string, Style>> cells) {
                double rh = 0;
                for (std::size_t i = 0; i < cells.size(); ++i)
                    rh = std::max(rh, d.text_at(cells[i].first, cells[i].second, 0, 0, widths[i] - 12, false));
                rh += 12;
                if (p) {
                    double cx = x;
                    for (std::size_t i = 0; i < cells.size(); ++i) {
                        Style s = cells[i].second;
                        s.align = al[i];
                        d.text_at(cells[i].first, s, cx + 6, y + h + 6, widths[i] - 12, true);
                        cx += widths[i];
                    }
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
            auto value = d.layout(text(line, "value"), mono(9, kDark), 0);
            const double vw = std::min(Doc::width(value.get()), w / 2);
            double h = d.text_at(text(line, "label"), st(9, 400, kDark), x, y, w - vw - 12, p);
            h = std::max(h, Doc::height(value.get()));
            if (p) d.show(value.get(), x + w - vw, y, kDark, true);
            h += 5;
            if (p) d.rule(x, y + h, w, 0.5, kBorder);
            return h + 0.5 + 8;
        });
    }
}

void regional_latency(Doc& d, bool after_diagnostics) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    if (after_diagnostics) d.space(18);
    else d.new_page_unless_top();
    section_header(d, text(l, "network_diagnostics"));
    std::vector<std::vector<Cell>> rows;
    for (const auto& r : list(in, "ping_regions"))
        rows.push_back({{text(r, "region"), st(9, 500, kDark)}, {text(r, "avg"), mono(9, kDark)},
                        {text(r, "best"), mono(9, kDark)}, {text(r, "reachable"), mono(9, kDark)}});
    table(d, zebra({0, 70, 70, 70}),
          {head(text(l, "header_region")), head(text(l, "header_avg")), head(text(l, "header_best")),
           head(text(l, "header_reachable"))},
          rows);
    if (!is_none(in, "ping_summary")) {
        d.space(12);
        d.keep(d.text_block(text(in, "ping_summary"), st(10, 400, kMuted)));
    }
}

void charts_page(Doc& d, const ReportPictures&, const std::optional<Picture> (&charts)[3]) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    d.new_page_unless_top();
    section_header(d, text(l, "performance_charts"));
    const std::pair<const char*, const char*> specs[3] = {
        {"latency", "has_chart_latency"}, {"packet_loss", "has_chart_drop_rate"}, {"power_consumption", "has_chart_power"}};
    for (int i = 0; i < 3; ++i) {
        const bool on = flag(in, specs[i].second);
        const std::optional<Picture>& pic = charts[i];
        d.keep([&](double x, double y, double w, bool p) {
            double h = d.text_at(text(l, specs[i].first), st(11, 700, kDark), x, y, w, p) + 6;
            if (on && pic) {
                h += picture_at(d, *pic, x, y + h, w, kBottom - kTop - 60, p);
            } else {
                if (p) {
                    d.box(x, y + h, w, 120, 4, kLight);
                    Style s = st(10, 400, kMuted);
                    s.align = PANGO_ALIGN_CENTER;
                    auto t = d.layout(text(l, "chart_not_available"), s, w);
                    d.show(t.get(), x, y + h + (120 - Doc::height(t.get())) / 2, kMuted, true);
                }
                h += 120;
            }
            return h;
        });
        d.space(16);
    }
    d.new_page();
}

Block equip_card(const Doc& d, const Json& card) {
    return panel(
        d,
        [&d, &card](double x, double y, double w, bool p) {
            double h = d.text_at(text(card, "title"), st(11, 700, kDark), x, y, w, p) + 10;
            const bool has_serial = !card.at("serial").is_null();
            if (has_serial) {
                const Json& s = card.at("serial");
                Style cap = st(7.5, 700, kMuted);
                cap.upper = true;
                cap.tracking = 0.1;
                h += d.text_at(text(s, "label"), cap, x, y + h, w, p) + 3;
                h += d.text_at(text(s, "value"), mono(9, kDark), x, y + h, w, p) + 9;
            }
            bool first = true;
            for (const auto& r : list(card, "rows")) {
                if (!first || has_serial) {
                    if (p) d.rule(x, y + h, w, 0.5, kBorder);
                    h += 0.5 + 5;
                }
                first = false;
                const Style vs = mono(9, flag(r, "muted") ? kMuted : kDark);
                auto value = d.layout(text(r, "value"), vs, 0);
                const double vw = std::min(Doc::width(value.get()), w * 0.6);
                auto vl = d.layout(text(r, "value"), vs, vw + 0.5);
                const double lh = d.text_at(text(r, "label"), st(9, 400, kMuted), x, y + h, w - vw - 8, p);
                if (p) d.show(vl.get(), x + w - vw, y + h, vs.color, true);
                h += std::max(lh, Doc::height(vl.get())) + 5;
            }
            return h;
        },
        14, 10, kLight);
}

void card_row(Doc& d, const Json& left, const Json& right) {
    const double cw = (kWidth - 14) / 2;
    std::optional<Block> a, b;
    if (!left.is_null()) a = equip_card(d, left);
    if (!right.is_null()) b = equip_card(d, right);
    d.keep([&](double x, double y, double, bool p) {
        const double h = std::max({1.0, a ? (*a)(x, y, cw, false) : 0.0, b ? (*b)(x, y, cw, false) : 0.0});
        if (p) {
            // Both cards of the pair are drawn at the height of the taller one.
            for (auto [blk, cx] : {std::pair{&a, x}, std::pair{&b, x + cw + 14}}) {
                if (!*blk) continue;
                d.box(cx, y, cw, h, 10, kLight);
                (**blk)(cx, y, cw, true);
            }
        }
        return h;
    });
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
    if (flag(in, "has_gps") && !is_none(in, "gps_summary") && in.at("gps_summary").at("end_position").is_null()) {
        const Json& g = in.at("gps_summary");
        d.space(16);
        d.keep([&](double x, double y, double w, bool p) {
            double h = d.text_at(text(l, "gps_location"), st(11, 700, kDark), x, y, w, p) + 8;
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
        const std::pair<Rgb, std::string> legend[5] = {{kGood, "< 30 ms"},
                                                       {kWarning, "30 – 60 ms"},
                                                       {hex(0xf97316), "60 – 150 ms"},
                                                       {kCritical, "> 150 ms"},
                                                       {hex(0x94a3b8), text(l, "no_data")}};
        std::vector<Block> cells;
        for (const auto& [c, label] : legend) {
            cells.push_back([&d, c, label](double cx, double cy, double cw, bool cp) {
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
            std::vector<std::pair<std::string, const Json*>> stats = {{text(l, "distance"), &g.at("distance")},
                                                                      {text(l, "gps_points"), &g.at("gps_points")}};
            if (!g.at("altitude_range").is_null()) stats.push_back({text(l, "altitude_range"), &g.at("altitude_range")});
            std::vector<Block> cells;
            for (const auto& [label, value] : stats) {
                cells.push_back([&d, label, value](double cx, double cy, double cw, bool cp) {
                    Style cap = st(8, 500, kMuted);
                    cap.upper = true;
                    double ch = d.text_at(label, cap, cx, cy, cw, cp) + 2;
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
            std::vector<Block> second(stats.size(), [](double, double, double, bool) { return 0.0; });
            second.front() = position(text(l, "start_position"), g.at("start_position"));
            second.back() = position(text(l, "end_position"), g.at("end_position"));
            h += columns(d, second, x, y + h, w, 8, p);
            return h;
        });
    }
    d.space(10);
    d.keep(d.text_block("Map data © OpenStreetMap contributors", st(7, 400, kMuted)));
}

void events_page(Doc& d) {
    const Json& in = d.in();
    const Json& l = in.at("labels");
    d.new_page();
    section_header(d, text(l, "events_markers"));
    const Json& events = list(in, "events");
    if (events.empty()) {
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
    for (const auto& e : events)
        rows.push_back({{text(e, "time"), mono(9, kDark)}, {text(e, "label"), st(9, 500, kDark)},
                        {text(e, "details"), st(9, 400, kDark)}, {text(e, "location"), mono(8, kMuted)}});
    table(d, zebra({60, 110, 0, 75}),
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
        if (!n.is_number_integer()) throw LayoutError("expected an integer for `number`");
        rows.push_back({{std::to_string(n.get<std::int64_t>()), mono(9, kDark)}, {text(t, "time"), mono(9, kDark)},
                        {text(t, "download"), mono(9, kDark)}, {text(t, "upload"), mono(9, kDark)},
                        {text(t, "latency"), mono(9, kDark)}});
    }
    table(d, zebra({30, 55, 0, 0, 0}),
          {head("#"), head(text(l, "header_time")), head(text(l, "header_download")), head(text(l, "header_upload")),
           head(text(l, "header_latency"))},
          rows);
    if (!is_none(in, "speed_avg_download")) {
        d.space(12);
        auto value = [&](const char* key) { return is_none(in, key) ? std::string() : text(in, key); };
        std::vector<Block> cards = {
            accent_tile(d, text(l, "avg_download"), value("speed_avg_download"), "Mbps", text(l, "speed_test_average"),
                        kDownload, 12, 24, std::nullopt),
            accent_tile(d, text(l, "avg_upload"), value("speed_avg_upload"), "Mbps", text(l, "speed_test_average"), kUpload,
                        12, 24, std::nullopt),
            accent_tile(d, text(l, "avg_latency"), value("speed_avg_latency"), "ms", text(l, "speed_test_average"),
                        kLatency, 12, 24, std::nullopt)};
        d.keep([&](double x, double y, double w, bool p) {
            // Equal columns; each card keeps its own natural height.
            return columns(d, cards, x, y, w, 10, p);
        });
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
            bold->end_index = static_cast<guint>(term.size());
            pango_attr_list_insert(attrs, bold);
            pango_layout_set_attributes(lay.get(), attrs);
            pango_attr_list_unref(attrs);
            d.show(lay.get(), x, y, kDark, p);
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

struct Pictures {
    std::optional<Picture> charts[3];
    std::optional<Picture> route_map;
    std::optional<Picture> fov;
};

// One pass over the whole report; answers the number of pages.
int run_pass(cairo_t* cr, PangoContext* ctx, bool drawing, int total, const Json& in, const ReportPictures& raw,
             const Pictures& pics) {
    Doc d(cr, ctx, drawing, total, in);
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
    if (drawing) cairo_show_page(cr);
    return d.page();
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t discard_bytes(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

}  // namespace

Result<std::vector<std::uint8_t>> typeset_report(const nlohmann::ordered_json& inputs, const ReportPictures& pictures) {
    auto map = report_font_map();
    if (!map) return fail("Report layout compilation failed: " + map.error());
    std::lock_guard lock(report_font_lock());
    std::vector<std::uint8_t> out;
    try {
        // Pictures are decoded only where the report draws them.
        Pictures pics;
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
        struct CtxGuard {
            PangoContext* c;
            ~CtxGuard() { g_object_unref(c); }
        } ctx_guard{ctx};
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(ctx, opts);
        cairo_font_options_destroy(opts);
        pango_cairo_context_set_resolution(ctx, 72);

        // First pass: measure only, to learn the page count for the footers.
        SurfacePtr counter(cairo_pdf_surface_create_for_stream(discard_bytes, nullptr, kPageW, kPageH));
        cairo_t* cr1 = cairo_create(counter.get());
        int total = 0;
        try {
            total = run_pass(cr1, ctx, false, 0, inputs, pictures, pics);
        } catch (...) {
            cairo_destroy(cr1);
            throw;
        }
        cairo_destroy(cr1);

        SurfacePtr surface(cairo_pdf_surface_create_for_stream(append_bytes, &out, kPageW, kPageH));
        cairo_t* cr = cairo_create(surface.get());
        try {
            run_pass(cr, ctx, true, total, inputs, pictures, pics);
        } catch (...) {
            cairo_destroy(cr);
            throw;
        }
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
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
