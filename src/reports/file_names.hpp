#pragma once
// File names made from user texts and the local time.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace reports {

// Keeps Unicode letters and numbers, space, "-" and "_"; every other character (tabs, line
// breaks, "/", "\", ".", ":", non-ASCII spaces, invalid UTF-8 bytes) becomes one "_".
// Does not trim.
std::string sanitize_file_stem(std::string_view text);

// Removes Unicode white space from both ends.
std::string trim_unicode_space(std::string_view text);

// The local time as %Y%m%d_%H%M%S.
std::string local_timestamp(std::chrono::system_clock::time_point when);

// Creates a new file named head + tail + ext in `dir`, or head + tail + "-2" + ext and so on
// when a file of that name exists, so that an earlier file of the same second is never
// overwritten. `head` is cut at a UTF-8 boundary so every name fits in 255 bytes.
// Answers the path of the created (empty) file; the failure is the system's error text.
Result<std::filesystem::path> create_unique_file(const std::filesystem::path& dir, std::string_view head,
                                                 std::string_view tail, std::string_view ext);

}  // namespace reports
