#pragma once
// The building blocks the pages are made of: section headers, columns, panels, stacks, tiles,
// label-value rows and tables that flow over pages.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports/layout/document.hpp"

namespace reports::layout {

void section_header(Doc& d, const std::string& title);

// Columns of equal width with a gutter; answers the tallest.
double columns(const Doc&, const std::vector<Block>& cells, double x, double y, double w, double gutter, bool paint,
               std::optional<double> fixed_height = std::nullopt);

// A filled panel around a block with an inset.
Block panel(const Doc& d, Block inner, double inset, double radius, Rgb fill, std::optional<Rgb> stroke = std::nullopt,
            double line = 0.5);

// A vertical stack of blocks with gaps before each (gaps[i] precedes blocks[i]).
Block stack(std::vector<std::pair<double, Block>> parts);

// The accent tile shared by the summary tiles and the metric cards: at least min_h high, and
// taller when its texts need it; the number and unit shrink to the tile's width.
Block accent_tile(const Doc& d, std::string label, std::string value, std::string unit, std::string meta, Rgb accent,
                  double inset, double value_size, std::optional<double> min_h);

void tile_group(Doc& d, const std::string& caption, const Json& tiles);

// Label and value in two columns (label column fixed), value wrapping under itself.
Block kv_row(const Doc& d, std::string label, std::vector<std::string> values, double label_w, double gutter,
             Style label_style, Style value_style, double after);

Block key_value(const Doc& d, std::string label, std::vector<std::string> values);

Block info_row(const Doc& d, std::string label, std::string value);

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

double cell_height(const Doc& d, const Cell& c, double x, double y, double w, bool paint, PangoAlignment align);

struct TableSpec {
    std::vector<double> widths;  // resolved column widths
    std::vector<PangoAlignment> aligns;
    double inset = 5;
    bool zebra = false;
    bool header_fill = false;
};

// Column widths: fixed values, fractions of the whole (negative), or 0 for a share of the rest.
std::vector<double> resolve_widths(const std::vector<double>& spec, double total);

double row_height(const Doc& d, const TableSpec& t, const std::vector<Cell>& row);

void draw_row(const Doc& d, const TableSpec& t, const std::vector<Cell>& row, double x, double y, double h,
              std::optional<Rgb> fill);

// Rows flow over pages; the header row is repeated at the top of a continued table. The header
// never ends a page with fewer than two rows, and the last two rows go over together with the
// `trailer` height that closes the table (its summary line, its cards).
void table(Doc& d, const TableSpec& t, const std::vector<Cell>& header, const std::vector<std::vector<Cell>>& rows,
           double trailer = 0);

TableSpec zebra(std::vector<double> widths, std::vector<PangoAlignment> aligns = {});

Cell head(const std::string& s, double size = 9);

}  // namespace reports::layout
