/*
 * Measures and draws text, shapes and pictures on pages through Pango and Cairo, and checks the
 * kind of values read from the report's JSON. The cursor y starts at kTop and moves down through
 * space and keep; new_page resets it and adds the footer. Text is shaped by layout, then painted
 * by show, which also records it when there is a trace. In a measuring pass keep asks its blocks
 * not to paint, yet y and the page number advance as they do when drawing.
 */
#include "reports/layout/document.hpp"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "reports/layout/fonts.hpp"

namespace reports::layout {

// Any other value, an empty one included, falls back to the muted colour instead of failing.
Rgb status_color(const std::string& cls) {
    if (cls == "pass") return kGood;
    if (cls == "flag") return kWarning;
    return kMuted;
}

// An unknown name gets the teal of the last line, the same value as kDownload.
Rgb tile_color(const std::string& name) {
    if (name == "blue") return hex(0x2563eb);
    if (name == "amber") return hex(0xca8a04);
    if (name == "red") return hex(0xdc2626);
    if (name == "orange") return hex(0xea580c);
    if (name == "green") return hex(0x16a34a);
    if (name == "muted") return kMuted;
    return hex(0x0d9488);
}

Style st(double size, int weight, Rgb color) { return Style{.size = size, .weight = weight, .color = color}; }

Style mono(double size, Rgb color) { return Style{.size = size, .color = color, .mono = true}; }

// The case mapping follows Unicode, so one letter can become two, as ß becomes SS. GLib returns a
// new string, which is freed once copied.
std::string upper(const std::string& s) {
    gchar* u = g_utf8_strup(s.c_str(), static_cast<gssize>(s.size()));
    std::string out(u);
    g_free(u);
    return out;
}

// A missing key throws nlohmann's own exception from at(), a value of the wrong kind a
// LayoutError; typeset_report turns both into a failed result. The reference points into the
// dictionary, which must stay alive and unchanged while it is used.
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

// Only an explicit null counts as none: a missing key still throws.
bool is_none(const Json& j, const char* key) { return j.at(key).is_null(); }

namespace {

// Justified lines look right only while the stretched spaces stay close to a normal space:
// a paragraph whose set-left lines would need wider gaps stays aligned left.
bool justify_gaps_small(PangoLayout* l, const std::string& text, double width, double size) {
    // At size 10 a space may grow by 3: a line with 15 to spare and 6 inner spaces needs 2.5 each
    // and passes, while 24 to spare needs 4 and keeps the whole paragraph aligned left.
    const double max_extra = 0.3 * size;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    bool small = true;
    do {
        // Justifying does not stretch the last line, so its slack is not tested; a text of one
        // line passes at once.
        if (pango_layout_iter_at_last_line(it)) break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        const double slack = width - logical.width / static_cast<double>(PANGO_SCALE);
        int spaces = 0;
        const int end = line->start_index + line->length;
        // Pango's line indexes count bytes, as text[i] does, and in UTF-8 a space byte is never
        // part of a longer character.
        for (int i = line->start_index; i < end && i < static_cast<int>(text.size()); ++i) spaces += text[i] == ' ';
        // The space that ends a wrapped line does not stretch.
        if (end > 0 && end <= static_cast<int>(text.size()) && text[end - 1] == ' ') --spaces;
        // With no space to stretch, the line's whole slack is held against the limit.
        if (spaces <= 0 ? slack > max_extra : slack / spaces > max_extra) {
            small = false;
            break;
        }
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return small;
}

}  // namespace

void Doc::new_page() {
    // A page is emitted only when the next one begins, so the last page is left for run_pass to
    // emit.
    if (drawing_) cairo_show_page(cr_);
    ++page_;
    y = kTop;
    footer();
}

void Doc::new_page_unless_top() {
    if (!at_top()) new_page();
}

void Doc::space(double h) {
    y += h;
    // What is left of the gap is dropped at a page break: the new page starts at kTop, not lower.
    if (y > kBottom) new_page();
}

void Doc::keep(const Block& b, double x, double w) {
    // Measured before anything is painted, because the height decides which page the block goes
    // on.
    double h = b(x, y, w, false);
    // The at_top test stops a block taller than a page from leaving an empty page behind; such a
    // block is drawn from the top and runs past kBottom.
    if (y + h > kBottom && !at_top()) new_page();
    b(x, y, w, drawing_);
    y += h;
}

LayoutPtr Doc::layout(const std::string& s, const Style& style, double width) const {
    LayoutPtr l(pango_layout_new(ctx_));
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, style.mono ? kMonoFamilies : kBodyFamilies);
    // An absolute size is not scaled by the context's resolution, so style.size is in the same
    // units as the page coordinates.
    pango_font_description_set_absolute_size(fd, style.size * PANGO_SCALE);
    pango_font_description_set_weight(fd, static_cast<PangoWeight>(style.weight));
    pango_font_description_set_style(fd, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(l.get(), fd);
    pango_font_description_free(fd);
    // Tracking is in em, so it grows with the size: 0.05 at size 8 adds 0.4 between letters.
    if (style.tracking != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                          static_cast<int>(style.tracking * style.size * PANGO_SCALE)));
        pango_layout_set_attributes(l.get(), attrs);
        pango_attr_list_unref(attrs);
    }
    // Without a width the text breaks only at its own newlines. With one, a word wider than the
    // line may be split between characters.
    if (width > 0) {
        pango_layout_set_width(l.get(), static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
    }
    // A paragraph keeps the direction of the page: a cell that begins with Arabic or Hebrew
    // keeps its column's alignment, and the right-to-left run is still ordered within it.
    pango_layout_set_auto_dir(l.get(), FALSE);
    pango_layout_set_alignment(l.get(), style.align);
    if (style.line_spacing > 0) pango_layout_set_line_spacing(l.get(), static_cast<float>(style.line_spacing));
    const std::string shown = style.upper ? upper(s) : s;
    pango_layout_set_text(l.get(), shown.c_str(), static_cast<int>(shown.size()));
    // Decided last, since the gaps can be judged only once the text is set and wrapped. The check
    // gets the shown text, not s, because upper-casing may have shifted the byte positions.
    if (style.justify && width > 0 && justify_gaps_small(l.get(), shown, width, style.size))
        pango_layout_set_justify(l.get(), TRUE);
    return l;
}

double Doc::height(PangoLayout* l) {
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return logical.height / static_cast<double>(PANGO_SCALE);
}

double Doc::width(PangoLayout* l) {
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return logical.width / static_cast<double>(PANGO_SCALE);
}

void Doc::show(PangoLayout* l, double x, double y, Rgb c, bool paint) const {
    if (!paint) return;
    // trace() is null in a measuring pass, so a text is recorded once, when it is really painted.
    if (auto* t = trace()) {
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        const std::string s = pango_layout_get_text(l);
        if (!s.empty()) {
            const double k = 1.0 / PANGO_SCALE;
            // The logical rectangle is relative to the layout's origin; adding x and y turns it
            // into page coordinates. Right-aligned text, for one, starts at a logical.x above
            // zero.
            t->boxes.push_back({page_, x + logical.x * k, y + logical.y * k, logical.width * k, logical.height * k, s});
        }
        if (pango_layout_get_unknown_glyphs_count(l) > 0) t->missing_glyphs.push_back(s);
    }
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, l);
}

double Doc::baseline_of(const std::string& s, const Style& style, double width) const {
    auto l = layout(s, style, width);
    return baseline(l.get());
}

double Doc::fit_words(const std::string& s, const Style& style, double avail, double min_size) const {
    // One word per line: the layout's width is then the widest word.
    std::string words = s;
    std::replace(words.begin(), words.end(), ' ', '\n');
    auto l = layout(words, style, 0);
    const double widest = Doc::width(l.get());
    if (widest <= avail || widest <= 0) return style.size;
    // A widest word of 50 at size 10, with 40 available, gives 10 * 40 / 50 * 0.999 = 7.992; the
    // factor leaves a hair of room for rounding. When min_size wins, the word may still be too
    // wide.
    return std::max(min_size, style.size * avail / widest * 0.999);
}

double Doc::text_at(const std::string& s, const Style& style, double x, double y, double w, bool paint) const {
    auto l = layout(s, style, w);
    show(l.get(), x, y, style.color, paint);
    return height(l.get());
}

// The block owns its copy of the text and style but only points to this Doc, so it must not
// outlive it.
Block Doc::text_block(std::string s, Style style) const {
    return [this, s = std::move(s), style](double x, double y, double w, bool paint) {
        return text_at(s, style, x, y, w, paint);
    };
}

void Doc::rounded(double x, double y, double w, double h, double r) const {
    // The radius is cut to half the shorter side, or the corner arcs would overlap: a box 6 wide
    // asked for radius 5 gets 3.
    r = std::min({r, w / 2, h / 2});
    // Starts afresh, so that no line is drawn from an earlier current point to the first arc.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void Doc::box(double x, double y, double w, double h, double radius, std::optional<Rgb> fill, std::optional<Rgb> stroke,
              double line) const {
    rounded(x, y, w, h, radius);
    if (fill) {
        cairo_set_source_rgb(cr_, fill->r, fill->g, fill->b);
        // Filling clears the path, so it is preserved when the outline still has to be stroked.
        if (stroke) cairo_fill_preserve(cr_); else cairo_fill(cr_);
    }
    if (stroke) {
        cairo_set_source_rgb(cr_, stroke->r, stroke->g, stroke->b);
        cairo_set_line_width(cr_, line);
        cairo_stroke(cr_);
    }
}

void Doc::rule(double x, double y, double w, double thickness, Rgb c) const {
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_rectangle(cr_, x, y, w, thickness);
    cairo_fill(cr_);
}

void Doc::footer() {
    // The cover has no footer, and a measuring pass does not know the total yet. The footer sits
    // below kBottom and leaves y alone.
    if (!drawing_ || page_ < 2) return;
    const double top = kBottom + 14;
    rule(kLeft, top, kWidth, 0.5, kBorder);
    Style s = mono(8, kMuted);
    const Json& l = in_.at("labels");
    const std::string right = text(l, "page_word") + " " + std::to_string(page_) + " " + text(l, "of_word") + " " +
                              std::to_string(total_);
    auto centre = layout(text(in_, "report_ref"), s, 0);
    const double cw = width(centre.get());
    // The side columns share what the centred reference leaves, less a gap of 8 on each side, so
    // long names cannot run into it.
    const double outer = std::max(0.0, (kWidth - cw) / 2 - 8);
    auto left = layout(text(in_, "session_name"), s, outer);
    pango_layout_set_ellipsize(left.get(), PANGO_ELLIPSIZE_END);
    // A height of -1 means one line per paragraph, so a long session name is cut with an ellipsis
    // instead of wrapping.
    pango_layout_set_height(left.get(), -1);
    show(left.get(), kLeft, top + 3.5, kMuted, true);
    show(centre.get(), kLeft + (kWidth - cw) / 2, top + 3.5, kMuted, true);
    Style rs = s;
    rs.align = PANGO_ALIGN_RIGHT;
    auto r = layout(right, rs, outer);
    show(r.get(), kLeft + kWidth - outer, top + 3.5, kMuted, true);
}

Picture load_picture(const std::vector<std::uint8_t>& bytes, const char* name) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
        throw LayoutError(std::string("the picture ") + name + " is not a PNG image");
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t pos = 0;
    } reader{&bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            // Data that ends early becomes a read error, which reaches the caller as a LayoutError
            // through the surface status.
            if (r->bytes->size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->bytes->data() + r->pos, length, data);
            r->pos += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    // Owned before the status check: Cairo returns an error surface rather than null, and the
    // throw below must release it too.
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

double picture_at(const Doc& d, const Picture& pic, double x, double y, double w, double max_h, bool paint) {
    if (pic.w <= 0 || pic.h <= 0) return 0;
    double scale = w / pic.w;
    // A picture of 800 by 600 in a width of 400 would be 300 high; with max_h 200 the scale drops
    // from 0.5 to 1/3, and the picture, now about 267 wide, is centred.
    if (pic.h * scale > max_h) scale = max_h / pic.h;
    const double h = pic.h * scale;
    if (paint) {
        cairo_t* cr = d.cr();
        cairo_save(cr);
        cairo_translate(cr, x + (w - pic.w * scale) / 2, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pic.surface.get(), 0, 0);
        // The filter belongs to the current source pattern, so it can be set only after the
        // source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return h;
}

}  // namespace reports::layout
