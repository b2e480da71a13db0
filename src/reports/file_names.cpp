/*
 * Turns free text and a point in time into pieces of a file name, and claims a name on disk by
 * creating the file. The text functions walk UTF-8 one code point at a time with ICU's macros,
 * which move the index past what they read and give a negative value for an ill-formed sequence.
 * create_unique_file does not clean its parts, so a user's text must be sanitized before it is
 * passed as the head.
 */
#include "reports/file_names.hpp"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/files.hpp"
#include "base/utf8.hpp"

namespace reports {

namespace {

bool keep_in_stem(UChar32 c) {
    if (c == ' ' || c == '-' || c == '_') return true;
    if (u_isUAlphabetic(c)) return true;
    switch (u_charType(c)) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;
    }
}

}  // namespace

std::string sanitize_file_stem(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // A kept character is copied as its original bytes, start up to i, so nothing is
        // re-encoded: "Q1/2 é" becomes "Q1_2 é".
        if (c >= 0 && keep_in_stem(c)) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        } else {
            out += '_';
        }
    }
    return out;
}

std::string trim_unicode_space(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    // Text that is all white space has begin == length by now, so this loop is skipped and the
    // result is empty. An ill-formed sequence ends the trimming at either end.
    while (end > begin) {
        std::int32_t prev = end;
        UChar32 c;
        U8_PREV(s, 0, prev, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = prev;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string local_timestamp(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
    return std::string(buf, n);
}

Result<std::filesystem::path> create_unique_file(const std::filesystem::path& dir, std::string_view head,
                                                 std::string_view tail, std::string_view ext) {
    constexpr std::size_t kNameMax = 255;
    constexpr std::size_t kSuffixRoom = 6;  // "-99999"
    // Room for the longest counter is set aside even for the first name, so the head is cut the
    // same way on each try. A 16-byte tail and a 4-byte ext leave 255 - 26 = 229 bytes for it. The
    // tail and ext are not cut.
    const std::size_t fixed = tail.size() + ext.size() + kSuffixRoom;
    const std::string cut_head = fixed >= kNameMax ? std::string() : base::cut_utf8_bytes(head, kNameMax - fixed);
    for (int n = 1; n < 100000; ++n) {
        std::string name = cut_head;
        name += tail;
        if (n > 1) name += "-" + std::to_string(n);
        name += ext;
        std::filesystem::path path = dir / name;
        // O_EXCL makes the existence test and the creation one step, so two callers cannot both
        // get the same name. Only EEXIST moves on to the next number; another error, such as a
        // missing directory, would recur for each name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return fail(base::os_error_text(errno));
    }
    return fail("No free file name");
}

}  // namespace reports
