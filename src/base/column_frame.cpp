/*
 * Packs JSON with large numeric columns into one binary frame and turns such a frame back into
 * plain JSON text. Each column leaves a placeholder in the skeleton text and keeps its numbers
 * aside as doubles; finish() writes the head, one entry per column, the skeleton, padding and then
 * the raw values. frame_json_text() walks the entries and puts a number array where each
 * placeholder stood.
 */
#include "base/column_frame.hpp"

#include <charconv>
#include <cmath>

namespace base {

namespace {

// Copies the bytes in the machine's own order, with no conversion.
void put_u32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void put_u64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// As the column writers of the store write a number: null when not finite, whole columns as
// integers, others in their shortest form, negative zero as "-0.0".
void append_number(std::string& out, double v, bool integral) {
    char buf[32];
    char* end = buf;
    if (!std::isfinite(v)) {
        out.append("null", 4);
        return;
    }
    // Up to 2^53 the cast to an integer is exact. The integer path also avoids exponents: 100000
    // is written as 100000, where the shortest double form is 1e+05.
    if (integral && std::abs(v) <= 9007199254740992.0 && v == std::trunc(v)) {
        end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v)).ptr;
    } else if (v == 0) {
        out += std::signbit(v) ? "-0.0" : "0";
        return;
    } else {
        end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    }
    out.append(buf, end);
}

}  // namespace

void ColumnFrame::column(std::vector<double> values, bool integral) {
    FrameColumn c;
    c.rows = values.size();
    // Taken before the placeholder is appended, so it marks where the placeholder begins. After
    // {"t": the first column gets at = 5 and, for the text 0, at_length = 1.
    c.at = skeleton_.size();
    skeleton_ += std::to_string(columns_.size());
    c.at_length = static_cast<std::uint32_t>(skeleton_.size() - c.at);
    c.flags = integral ? kFrameIntegral : 0;
    columns_.push_back(c);
    values_.push_back(std::move(values));
}

std::string ColumnFrame::finish() && {
    std::size_t size = kFrameHead + columns_.size() * kFrameEntry + skeleton_.size() + 8;
    for (const auto& v : values_) size += v.size() * 8;
    std::string out;
    out.reserve(size);
    out.append(kFrameMagic, sizeof kFrameMagic);
    put_u32(out, static_cast<std::uint32_t>(columns_.size()));
    put_u32(out, 0);
    put_u64(out, skeleton_.size());
    for (const FrameColumn& c : columns_) {
        put_u64(out, c.rows);
        put_u64(out, c.at);
        put_u32(out, c.at_length);
        put_u32(out, c.flags);
    }
    out += skeleton_;
    // Pads so the values start at a multiple of 8 from the frame's beginning: 61 bytes get 3
    // zeros, 64 get none.
    out.append((8 - out.size() % 8) % 8, '\0');
    for (auto& v : values_) {
        out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
        // Swapping with an empty vector frees the column's memory at once; clear() would keep it.
        std::vector<double>().swap(v);
    }
    return out;
}

std::optional<std::string> frame_json_text(std::string_view frame) {
    auto view = read_frame(frame.data(), frame.size());
    if (!view) return std::nullopt;
    std::string out;
    std::size_t size = view->skeleton.size();
    // Twelve characters per number is only an estimate; longer text makes the string grow.
    for (const FrameColumn& c : view->columns) size += c.rows * 12 + 2;
    out.reserve(size);
    std::size_t from = 0;
    for (const FrameColumn& c : view->columns) {
        // Copies the text between placeholders, which works because column() records them in
        // skeleton order.
        out.append(view->skeleton, from, c.at - from);
        from = c.at + c.at_length;
        out += '[';
        for (std::uint64_t i = 0; i < c.rows; ++i) {
            double v;
            // Copied out because a character buffer need not be aligned for a double.
            std::memcpy(&v, frame.data() + c.data + i * 8, sizeof v);
            if (i) out += ',';
            append_number(out, v, (c.flags & kFrameIntegral) != 0);
        }
        out += ']';
    }
    out.append(view->skeleton, from);
    return out;
}

}  // namespace base
