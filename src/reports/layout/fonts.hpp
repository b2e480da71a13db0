#pragma once
// The report's own fonts: the ones built into the program come first, so the installed fonts
// never change how a report's Latin, Japanese, Korean or Thai text looks; glyphs none of them
// has (Arabic, Hebrew, Indic scripts, emoji...) fall back through fontconfig to installed fonts.
#include <mutex>

#include <pango/pango.h>

#include "base/result.hpp"

namespace reports::layout {

// The body and monospace family lists, with the fall-backs for Japanese, Korean and Thai.
inline constexpr const char* kBodyFamilies = "Inter, Noto Sans CJK JP, Noto Sans CJK KR, Noto Sans Thai";
inline constexpr const char* kMonoFamilies = "JetBrains Mono, Noto Sans CJK JP, Noto Sans CJK KR, Noto Sans Thai";

// The process-wide font map, made on first use. Pango font
// maps are not thread-safe: use it only while holding report_font_lock().
Result<PangoFontMap*> report_font_map();
std::mutex& report_font_lock();

}  // namespace reports::layout
