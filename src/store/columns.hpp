#pragma once
// Big answers as columns: {"columns":["timestamp","download",...],"timestamp":[...],
// "download":[...],...}, one array per member holding every row's value in row order. A column
// of numbers (or missing values) goes as binary in a frame (base/column_frame.hpp), which
// the page takes as a typed array; a column holding text or flags as a JSON array. Written as
// JSON text, each key stands once and numbers in their shortest form (no ".0" on whole values):
// the values read back in the page are the same numbers either way.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/column_frame.hpp"

namespace store {

// Which form a range answer takes: an array of row objects, or columns.
enum class Layout { rows, columns };

class ColumnsText {
public:
    // `names` in the order written; `rows` is how many rows to make room for.
    ColumnsText(std::span<const std::string_view> names, std::size_t rows);

    void integer(std::size_t col, std::int64_t v);
    void integer(std::size_t col, const std::optional<std::int64_t>& v);
    // null when absent or not finite.
    void number(std::size_t col, const std::optional<double>& v);
    void text(std::size_t col, std::string_view v);
    void text(std::size_t col, const std::string& v) { text(col, std::string_view(v)); }
    void text(std::size_t col, const std::optional<std::string>& v);
    void flag(std::size_t col, bool v);
    void null(std::size_t col);

    // The answer as a frame's bytes.
    std::string finish() &&;
    // The answer's JSON object appended to a frame being built.
    void finish_into(base::ColumnFrame& frame) &&;

private:
    // A column is numbers until a value that is not a number (or an integer beyond 2^53)
    // turns it into JSON text.
    struct Column {
        std::vector<double> numbers;
        std::string text;  // "[v,v" once text
        bool is_text = false;
        bool integral = true;
    };
    std::string& open(std::size_t col);
    std::vector<std::string_view> names_;
    std::vector<Column> cols_;
};

// As ColumnsText::number, at `p` with 32 bytes of room; answers the end.
char* put_short_number(char* p, double v);

}  // namespace store
