#pragma once
// What the program and its page extension (big_answers.cpp) agree on. The message name carries
// the version, so an extension left from another release ignores the program's messages and
// the program sends its answers the ordinary way.

namespace pageanswers {

inline constexpr const char* kMessageName = "quilm-big-answer-" QUILM_VERSION;
// The page global the extension defines for the bridge script, which removes it.
inline constexpr const char* kTakeFunction = "__quilmTakeAnswer";
// The extension's file name, in the extensions directory.
inline constexpr const char* kFileName = "libquilm-page-answers.so";

}  // namespace pageanswers
