#pragma once
// The report's own fonts: the ones built into the program, behind a private fontconfig
// configuration, so that the fonts installed on the machine never change a report.
#include <mutex>

#include <pango/pango.h>

#include "base/result.hpp"

namespace reports::layout {

// The body and monospace family lists, with the fall-backs for Japanese, Korean and Thai.
inline constexpr const char* kBodyFamilies = "Inter, Noto Sans CJK JP, Noto Sans CJK KR, Noto Sans Thai";
inline constexpr const char* kMonoFamilies = "JetBrains Mono, Noto Sans CJK JP, Noto Sans CJK KR, Noto Sans Thai";

// The process-wide font map over the built-in fonts only, made on first use. Pango font
// maps are not thread-safe: use it only while holding report_font_lock().
Result<PangoFontMap*> report_font_map();
std::mutex& report_font_lock();

}  // namespace reports::layout
