/*
 * Gathers an answer column by column, holding each column as doubles for as long as its values
 * allow and rewriting it as JSON text at the first one that does not fit. Finishing writes the
 * object's keys in name order, hands the number columns to the frame and closes the text ones.
 * Callers add one value per column for every row, missing ones included, since row position is all
 * that ties the columns together.
 */
#include "store/columns.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/json_text.hpp"
#include "store/float_text.hpp"

namespace store {

char* put_short_number(char* p, double v) {
    if (!std::isfinite(v)) {
        std::copy_n("null", 4, p);
        return p + 4;
    }
    if (v == 0) {
        if (!std::signbit(v)) {
            *p = '0';
            return p + 1;
        }
        // "-0" reads back as the integer 0 in some parsers; "-0.0" is negative zero in all.
        std::copy_n("-0.0", 4, p);
        return p + 4;
    }
    return write_shortest(p, p + 32, v);
}

// Only views of the names are kept, so their characters must outlive this object.
ColumnsText::ColumnsText(std::span<const std::string_view> names, std::size_t rows)
    : names_(names.begin(), names.end()), cols_(names.size()) {
    for (auto& c : cols_) c.numbers.reserve(rows);
}

namespace {
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
// From 2^53 on, neighbouring integers can share a double: 2^53 + 1 rounds to 2^53. The strict
// comparison in integer() therefore sends 2^53 itself to text as well.
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
}  // namespace

// Turns a column of numbers into JSON text, as ColumnsText wrote it before it held numbers.
std::string& ColumnsText::open(std::size_t col) {
    // The caller must append exactly one value to the returned string. A column holding 1,
    // missing, 3 becomes "[1,null,3" and then gets its comma; the closing bracket waits for
    // finish_into.
    Column& c = cols_[col];
    if (!c.is_text) {
        c.is_text = true;
        c.text.reserve(c.numbers.size() * 12 + 2);
        for (double v : c.numbers) {
            c.text.push_back(c.text.empty() ? '[' : ',');
            char buf[32];
            // The finite test keeps NaN, the mark for a missing value, away from the integer cast,
            // where it would be undefined; it comes out as null below.
            if (c.integral && std::isfinite(v))
                c.text.append(buf, std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v)).ptr);
            else
                c.text.append(buf, put_short_number(buf, v));
        }
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<double>().swap(c.numbers);
    }
    c.text.push_back(c.text.empty() ? '[' : ',');
    return c.text;
}

void ColumnsText::integer(std::size_t col, std::int64_t v) {
    Column& c = cols_[col];
    const double d = static_cast<double>(v);
    if (!c.is_text && std::abs(d) < kExactIntegers) {
        c.numbers.push_back(d);
        return;
    }
    std::string& t = open(col);
    char buf[24];
    t.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void ColumnsText::integer(std::size_t col, const std::optional<std::int64_t>& v) {
    if (v)
        integer(col, *v);
    else
        null(col);
}

void ColumnsText::number(std::size_t col, const std::optional<double>& v) {
    Column& c = cols_[col];
    if (!c.is_text) {
        // Even 3.0 ends the integral state, while a missing value leaves it, so gaps do not change
        // how a column of integers is written.
        if (v) c.integral = false;
        c.numbers.push_back(v ? *v : kMissing);
        return;
    }
    std::string& t = open(col);
    if (!v) {
        t.append("null", 4);
        return;
    }
    char buf[32];
    t.append(buf, put_short_number(buf, *v));
}

void ColumnsText::text(std::size_t col, std::string_view v) {
    std::string& c = open(col);
    base::append_json_string(c, v);
}

void ColumnsText::text(std::size_t col, const std::optional<std::string>& v) {
    if (v)
        text(col, std::string_view(*v));
    else
        null(col);
}

void ColumnsText::flag(std::size_t col, bool v) { open(col).append(v ? "true" : "false"); }

void ColumnsText::null(std::size_t col) {
    Column& c = cols_[col];
    if (!c.is_text)
        c.numbers.push_back(kMissing);
    else
        open(col).append("null", 4);
}

void ColumnsText::finish_into(base::ColumnFrame& frame) && {
    std::string& out = frame.text();
    std::size_t size = 16;
    for (std::size_t i = 0; i < names_.size(); ++i) size += 2 * names_[i].size() + cols_[i].text.size() + 10;
    out.reserve(out.size() + size);
    out += "{\"columns\":[";
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (i) out += ',';
        base::append_json_string(out, names_[i]);
    }
    out += ']';
    for (std::size_t i = 0; i < names_.size(); ++i) {
        Column& c = cols_[i];
        out += ',';
        base::append_json_string(out, names_[i]);
        out += ':';
        // A column that never got a value is still numeric, so an answer without rows takes this
        // path; a text column holds at least its opening bracket.
        if (!c.is_text) {
            frame.column(std::move(c.numbers), c.integral);
        } else {
            out += c.text;
            out += ']';
            std::string().swap(c.text);
        }
    }
    out += '}';
}

std::string ColumnsText::finish() && {
    base::ColumnFrame frame;
    std::move(*this).finish_into(frame);
    return std::move(frame).finish();
}

}  // namespace store
