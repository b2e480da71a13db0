#include "store/float_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace store {

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

u128 pow10_wide(int s) {
    return s <= 19 ? u128{kPow10[s]} : u128{kPow10[19]} * kPow10[s - 19];
}

// The number of digits of `d`, which has at least `n`.
int digit_count(std::uint64_t d, int n) {
    while (n < 20 && d >= kPow10[n]) ++n;
    return n;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void put_pair(char* p, std::uint32_t two) { std::memcpy(p, kPairs + 2 * two, 2); }

// The last `n` digits of `d` at [p, p + n), zeros in front where `d` has fewer. Eight digits
// at a time in independent halves: a chain of one division per pair is the slow part.
void put_digits(char* p, std::uint64_t d, int n) {
    char* at = p + n;
    for (; n >= 8; n -= 8) {
        const auto group = static_cast<std::uint32_t>(d % 100000000);
        d /= 100000000;
        at -= 8;
        const std::uint32_t high = group / 10000, low = group % 10000;
        put_pair(at, high / 100);
        put_pair(at + 2, high % 100);
        put_pair(at + 4, low / 100);
        put_pair(at + 6, low % 100);
    }
    auto rest = static_cast<std::uint32_t>(d % 100000000);
    for (; n >= 2; n -= 2) {
        at -= 2;
        put_pair(at, rest % 100);
        rest /= 100;
    }
    if (n == 1) *--at = static_cast<char>('0' + rest % 10);
}

}  // namespace

char* write_shortest(char* p, char* last, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    // Normal values from 2^-14 up to below 2^53: every number below fits the integers used
    // here, and a fixed form never needs digits beyond the shortest ones.
    if (biased < 1023 - 14 || biased >= 1023 + 53) return std::to_chars(p, last, v).ptr;
    const std::uint64_t fraction = bits & ((1ull << 52) - 1);
    const std::uint64_t m = fraction | (1ull << 52);
    const int e2 = biased - 1023;  // v = m * 2^(e2 - 52)
    const int j = 54 - e2;         // the bounds below are numerators over 2^j

    // Scaled by 10^s, the value lies between about 10^16.7 and 10^18: below 2^64, and the
    // rounding interval is wider than 1. floor((e2 + 1) * log10(2)) by the usual multiply.
    const int s = 17 - (((e2 + 1) * 78913) >> 18);
    const u128 scale = pow10_wide(s);
    // The values that round to v lie between the midpoints with its neighbours; the lower
    // neighbour is nearer when v is a power of two. Round-half-even: the midpoints
    // themselves round to v when m is even.
    const u128 mid_low = (4 * m - (fraction == 0 ? 1 : 2)) * scale;
    const u128 mid_high = (4 * m + 2) * scale;
    const u128 exact = (4 * m) * scale;
    const u128 mask = (u128{1} << j) - 1;
    const bool even = (m & 1) == 0;
    auto lo = static_cast<std::uint64_t>(mid_low >> j);
    if ((mid_low & mask) != 0 || !even) ++lo;
    auto hi = static_cast<std::uint64_t>(mid_high >> j);
    if ((mid_high & mask) == 0 && !even) --hi;
    std::uint64_t d = static_cast<std::uint64_t>(exact >> j);
    const u128 rest = exact & mask, half = u128{1} << (j - 1);

    // Fewest digits: drop trailing digits while a shorter number still lies in [lo, hi],
    // keeping the last digit dropped and whether anything below it was not zero.
    int t = 0;
    std::uint64_t dropped = 0;
    bool below = rest != 0;
    for (;;) {
        const std::uint64_t lo10 = (lo + 9) / 10, hi10 = hi / 10;
        if (lo10 > hi10) break;
        lo = lo10;
        hi = hi10;
        below = below || dropped != 0;
        dropped = d % 10;
        d /= 10;
        ++t;
    }
    // Of those, the one nearest the value (a tie goes to the even one).
    const bool odd = (d & 1) != 0;
    const bool up = t == 0 ? rest > half || (rest == half && odd)
                           : dropped > 5 || (dropped == 5 && (below || odd));
    if (up) ++d;
    if (d < lo) d = lo;
    if (d > hi) d = hi;

    // d * 10^x, written fixed unless the scientific form is shorter.
    // The scaled value had at least 17 digits before t of them were dropped.
    const int n = digit_count(d, t < 16 ? 16 - t : 1);
    const int x = t - s;
    const int fixed = x >= 0 ? n + x : (n + x > 0 ? n + 1 : 2 - x);
    const int sci_exp = x + n - 1;
    const int sci = n + (n > 1 ? 1 : 0) + 2 + (sci_exp >= 100 || sci_exp <= -100 ? 3 : 2);
    if (sci < fixed) return std::to_chars(p, last, v).ptr;
    if (bits >> 63) *p++ = '-';
    if (x >= 0) {
        put_digits(p, d, n);
        std::memset(p + n, '0', static_cast<std::size_t>(x));
        return p + n + x;
    }
    if (n + x > 0) {
        const int whole_digits = n + x;
        put_digits(p, d, n);
        std::memmove(p + whole_digits + 1, p + whole_digits, static_cast<std::size_t>(-x));
        p[whole_digits] = '.';
        return p + n + 1;
    }
    p[0] = '0';
    p[1] = '.';
    std::memset(p + 2, '0', static_cast<std::size_t>(-x - n));
    put_digits(p + 2 - x - n, d, n);
    return p + 2 - x;
}

}  // namespace store
