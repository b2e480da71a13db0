#pragma once
// Big answers as columns: {"columns":["timestamp","download",...],"timestamp":[...],
// "download":[...],...}, one array per member holding every row's value in row order. Each key
// is written once and numbers in their shortest form (no ".0" on whole values), so a day of
// samples is a third of its size as an array of objects and the page parses it several times
// faster; the values read back in the page are the same numbers.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    std::string finish() &&;

private:
    std::string& open(std::size_t col);
    std::vector<std::string_view> names_;
    std::vector<std::string> cols_;
};

// As ColumnsText::number, at `p` with 32 bytes of room; answers the end.
char* put_short_number(char* p, double v);

}  // namespace store
