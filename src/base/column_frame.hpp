#pragma once
// Big answers whose number columns travel as binary: JSON text (the skeleton) in which each
// such column stands as its index, then the columns themselves as float64 arrays, so the page
// gets typed arrays without a number being written or parsed. A missing value, or one that is
// not finite (which JSON writes as null), is NaN.
//
// Layout, in the machine's byte order (little-endian), offsets from the start:
//   0    8 bytes   kFrameMagic (a NUL first: no JSON text starts so)
//   8    u32       column count C
//   12   u32       0
//   16   u64       skeleton length S
//   24   C x 24    per column: u64 rows, u64 offset of its index text in the skeleton, u32 the
//                  length of that text, u32 flags (kFrameIntegral: whole numbers, written as
//                  integers in JSON)
//   ..   S bytes   the skeleton, UTF-8 JSON; the columns' index texts in increasing order
//   ..   zero bytes up to a multiple of 8
//   ..   each column's rows x 8 bytes, in order, up to the end
// Header only, free of the rest of base: the page extension reads it too.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

static_assert(std::endian::native == std::endian::little, "frames are little-endian");

inline constexpr char kFrameMagic[8] = {'\0', 'Q', 'C', 'O', 'L', 'S', '1', '\n'};
inline constexpr std::uint32_t kFrameIntegral = 1;
inline constexpr std::size_t kFrameHead = 24;
inline constexpr std::size_t kFrameEntry = 24;

struct FrameColumn {
    std::uint64_t rows = 0;
    std::uint64_t at = 0;        // its index text in the skeleton
    std::uint32_t at_length = 0;
    std::uint32_t flags = 0;
    std::uint64_t data = 0;      // offset of its first value in the frame
};

struct FrameView {
    std::string_view skeleton;
    std::vector<FrameColumn> columns;
};

inline bool is_frame(const char* data, std::size_t size) {
    return size >= sizeof kFrameMagic && std::memcmp(data, kFrameMagic, sizeof kFrameMagic) == 0;
}

// The frame's parts, each checked to lie inside the `size` bytes, which it fills exactly;
// nullopt for anything else.
inline std::optional<FrameView> read_frame(const char* data, std::size_t size) {
    auto u32 = [data](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, data + at, sizeof v);
        return v;
    };
    auto u64 = [data](std::size_t at) {
        std::uint64_t v;
        std::memcpy(&v, data + at, sizeof v);
        return v;
    };
    if (size < kFrameHead || !is_frame(data, size) || u32(12) != 0) return std::nullopt;
    const std::uint64_t count = u32(8);
    if (count > (size - kFrameHead) / kFrameEntry) return std::nullopt;
    const std::size_t entries_end = kFrameHead + count * kFrameEntry;
    const std::uint64_t skeleton_size = u64(16);
    if (skeleton_size > size - entries_end) return std::nullopt;
    const std::size_t skeleton_end = entries_end + skeleton_size;
    const std::size_t data_start = (skeleton_end + 7) & ~std::size_t{7};
    if (data_start > size) return std::nullopt;
    FrameView view{std::string_view(data + entries_end, skeleton_size), {}};
    view.columns.reserve(count);
    std::uint64_t next = data_start, after_index = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = kFrameHead + i * kFrameEntry;
        FrameColumn c{u64(e), u64(e + 8), u32(e + 16), u32(e + 20), next};
        if (c.at < after_index || c.at > skeleton_size || c.at_length > skeleton_size - c.at) return std::nullopt;
        if (c.rows > (size - next) / 8) return std::nullopt;
        after_index = c.at + c.at_length;
        next += c.rows * 8;
        view.columns.push_back(c);
    }
    if (next != size) return std::nullopt;
    return view;
}

// Builds a frame: JSON text and number columns in the order they stand in the answer.
class ColumnFrame {
public:
    // The skeleton so far, to append JSON text to.
    std::string& text() { return skeleton_; }
    // A column of numbers at this point of the text; `integral` when every value is a whole
    // number within 2^53 (or missing).
    void column(std::vector<double> values, bool integral);
    // The frame's bytes.
    std::string finish() &&;

private:
    std::string skeleton_;
    std::vector<FrameColumn> columns_;
    std::vector<std::vector<double>> values_;
};

// The answer a frame stands for as JSON text: each column as an array of numbers (null for
// NaN); nullopt when the bytes are not a well-formed frame.
std::optional<std::string> frame_json_text(std::string_view frame);

}  // namespace base
