#pragma once
// Doubles as the shortest text that reads back as the same value.

namespace store {

// Writes `v` exactly as std::to_chars(p, last, v) does (shortest round trip, fixed or
// scientific, whichever is shorter) and answers the end. [p, last) must hold 32 bytes.
// The values the store writes most (normal, fixed form, below 2^53) are found by exact
// integer arithmetic, which is cheaper than the library's general algorithm; the rest
// are left to the library.
char* write_shortest(char* p, char* last, double v);

}  // namespace store
