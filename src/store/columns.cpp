#include "store/columns.hpp"

#include <charconv>
#include <cmath>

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

ColumnsText::ColumnsText(std::span<const std::string_view> names, std::size_t rows)
    : names_(names.begin(), names.end()), cols_(names.size()) {
    // A guess of the room each column takes; a wrong one only costs a later growth.
    for (auto& c : cols_) c.reserve(rows * 12 + 2);
}

std::string& ColumnsText::open(std::size_t col) {
    std::string& c = cols_[col];
    c.push_back(c.empty() ? '[' : ',');
    return c;
}

void ColumnsText::integer(std::size_t col, std::int64_t v) {
    std::string& c = open(col);
    char buf[24];
    c.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void ColumnsText::integer(std::size_t col, const std::optional<std::int64_t>& v) {
    if (v)
        integer(col, *v);
    else
        null(col);
}

void ColumnsText::number(std::size_t col, const std::optional<double>& v) {
    std::string& c = open(col);
    if (!v) {
        c.append("null", 4);
        return;
    }
    char buf[32];
    c.append(buf, put_short_number(buf, *v));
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

void ColumnsText::null(std::size_t col) { open(col).append("null", 4); }

std::string ColumnsText::finish() && {
    std::size_t size = 16;
    for (std::size_t i = 0; i < names_.size(); ++i) size += 2 * names_[i].size() + cols_[i].size() + 10;
    std::string out;
    out.reserve(size);
    out += "{\"columns\":[";
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (i) out += ',';
        base::append_json_string(out, names_[i]);
    }
    out += ']';
    for (std::size_t i = 0; i < names_.size(); ++i) {
        out += ',';
        base::append_json_string(out, names_[i]);
        out += ':';
        if (cols_[i].empty())
            out += "[]";
        else {
            out += cols_[i];
            out += ']';
        }
        std::string().swap(cols_[i]);
    }
    out += '}';
    return out;
}

}  // namespace store
