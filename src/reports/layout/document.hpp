#pragma once
// The report's drawing engine: colour tokens, page metrics, text styles, the readers of the
// report dictionary, and the document that measures and draws blocks over A4 pages.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <nlohmann/json.hpp>

namespace reports::layout {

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
inline constexpr Rgb kPrimary = hex(0x0891b2);
inline constexpr Rgb kDark = hex(0x1e293b);
inline constexpr Rgb kMuted = hex(0x64748b);
inline constexpr Rgb kLight = hex(0xf1f5f9);
inline constexpr Rgb kBorder = hex(0xe2e8f0);
inline constexpr Rgb kGood = hex(0x22c55e);
inline constexpr Rgb kWarning = hex(0xf59e0b);
inline constexpr Rgb kCritical = hex(0xef4444);
inline constexpr Rgb kDownload = hex(0x0d9488);
inline constexpr Rgb kUpload = hex(0x2563eb);
inline constexpr Rgb kLatency = hex(0xca8a04);
inline constexpr Rgb kWhite = hex(0xffffff);
inline constexpr Rgb kZebra = hex(0xfafafa);

// A4 portrait, margins 18 mm top and bottom, 15 mm left and right.
inline constexpr double kMm = 72.0 / 25.4;
inline constexpr double kPageW = 210 * kMm;
inline constexpr double kPageH = 297 * kMm;
inline constexpr double kTop = 18 * kMm;
inline constexpr double kLeft = 15 * kMm;
inline constexpr double kWidth = 180 * kMm;
inline constexpr double kBottom = kPageH - 18 * kMm;

Rgb status_color(const std::string& cls);
Rgb tile_color(const std::string& name);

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

Style st(double size, int weight, Rgb color);
Style mono(double size, Rgb color);

std::string upper(const std::string& s);

// Readers of the report dictionary; a value of the wrong kind throws a LayoutError.
const std::string& text(const Json& j, const char* key);
bool flag(const Json& j, const char* key);
const Json& list(const Json& j, const char* key);
bool is_none(const Json& j, const char* key);

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// What the drawing pass placed, for checking a layout by its own measurements: every text
// box as drawn, the texts with glyphs no font could supply, and for each table how many of
// its rows each page holds.
struct TextBox {
    int page;
    double x, y, w, h;
    std::string text;
};

struct LayoutTrace {
    std::vector<TextBox> boxes;
    std::vector<std::string> missing_glyphs;
    std::vector<std::vector<int>> table_rows;
};

// A block draws itself at (x, y) within width w and answers its height; with paint false it
// only measures. Every block is measured and drawn by the same code, so the two agree.
using Block = std::function<double(double x, double y, double w, bool paint)>;

class Doc {
public:
    Doc(cairo_t* cr, PangoContext* ctx, bool drawing, int total_pages, const Json& in, LayoutTrace* trace = nullptr)
        : cr_(cr), ctx_(ctx), drawing_(drawing), total_(total_pages), in_(in), trace_(trace) {}

    int page() const { return page_; }
    double y = kTop;

    bool at_top() const { return y <= kTop + 0.01; }

    void new_page();
    void new_page_unless_top();
    void space(double h);
    // Places a block kept on one page: a new page first when it does not fit here.
    void keep(const Block& b, double x = kLeft, double w = kWidth);

    LayoutPtr layout(const std::string& s, const Style& style, double width) const;

    static double height(PangoLayout* l);
    static double width(PangoLayout* l);
    static double baseline(PangoLayout* l) { return pango_layout_get_baseline(l) / static_cast<double>(PANGO_SCALE); }
    // The first line's baseline of a text set in this style and width.
    double baseline_of(const std::string& s, const Style& style, double width) const;
    // The size at which the widest word of s fits the width (never below min_size): labels
    // then wrap between words only.
    double fit_words(const std::string& s, const Style& style, double width, double min_size) const;

    void show(PangoLayout* l, double x, double y, Rgb c, bool paint) const;

    // Text block of the given width (0: natural width); answers its height.
    double text_at(const std::string& s, const Style& style, double x, double y, double w, bool paint) const;
    Block text_block(std::string s, Style style) const;

    void rounded(double x, double y, double w, double h, double r) const;
    void box(double x, double y, double w, double h, double radius, std::optional<Rgb> fill,
             std::optional<Rgb> stroke = std::nullopt, double line = 0.5) const;
    void rule(double x, double y, double w, double thickness, Rgb c) const;
    cairo_t* cr() const { return cr_; }
    bool drawing() const { return drawing_; }
    const Json& in() const { return in_; }

    // The page footer of every page but the cover.
    void footer();
    LayoutTrace* trace() const { return drawing_ ? trace_ : nullptr; }

private:
    cairo_t* cr_;
    PangoContext* ctx_;
    bool drawing_;
    int total_;
    const Json& in_;
    LayoutTrace* trace_;
    int page_ = 1;
};

// A picture: PNG bytes decoded by Cairo, or a layout failure naming it.
struct Picture {
    SurfacePtr surface;
    double w = 0, h = 0;
};

// Decodes PNG bytes; throws a LayoutError naming the picture when they are not a PNG image.
Picture load_picture(const std::vector<std::uint8_t>& bytes, const char* name);

// Draws the picture scaled to width w (and no taller than max_h); answers its height.
double picture_at(const Doc& d, const Picture& pic, double x, double y, double w, double max_h, bool paint);

}  // namespace reports::layout
