// The store's double writer against the library's shortest form, which the record writers
// use: the same text for every value.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "store/float_text.hpp"

namespace {

std::string library(double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string ours(double v) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    return std::string(buf, store::write_shortest(buf, buf + 32, v));
}

double from_bits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The value and both of its neighbours.
void expect_same_around(double v) {
    for (double w : {v, std::nextafter(v, -INFINITY), std::nextafter(v, INFINITY)})
        ASSERT_EQ(ours(w), library(w)) << std::hexfloat << w;
}

TEST(FloatText, EdgeValuesAreWrittenAsTheLibraryWritesThem) {
    const double values[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 0.5, 1.5, 2.5, 9.5, 10.5, 99.5, 100.0, 123.456,
        -123.456, 1e-3, 1e-4, 1e-5, 5e-5, 1.5e-4, 0.000123, 123456789.125, 4503599627370495.5, 4503599627370496.0,
        9007199254740991.0, 9007199254740992.0, 9007199254740993.0, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23,
        123456789012345680000.0, 6.103515625e-05, 0x1p-14, 0x1p-15, 0x1.fffffffffffffp-15, 0x1p52, 0x1p53,
        0x1.fffffffffffffp52, 47.000123456789, 8.0000001, 400.0, 35.0000000001, 0.049999999999999996,
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) expect_same_around(v);
    // Powers of two (where the lower neighbour is nearer) and of ten, across the range
    // written by the integer path and past both of its ends.
    for (int e = -40; e <= 70; ++e) expect_same_around(std::ldexp(1.0, e));
    for (int e = -12; e <= 22; ++e) {
        expect_same_around(std::pow(10.0, e));
        expect_same_around(5 * std::pow(10.0, e));
    }
}

// Random bits over the exponents around the integer path, decimals with few digits (the
// shapes that round to short texts, and ties), and integers and halves.
TEST(FloatText, RandomValuesAreWrittenAsTheLibraryWritesThem) {
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 2'000'000; ++i) {
        const std::uint64_t r = next();
        const std::uint64_t biased = 1023 - 24 + (r >> 56) % 88;
        const double v = from_bits((r & ((1ull << 52) - 1)) | (biased << 52) | ((r >> 55 & 1) << 63));
        ASSERT_EQ(ours(v), library(v)) << std::hexfloat << v;
    }
    for (int i = 0; i < 300'000; ++i) {
        const std::uint64_t r = next();
        const double v = static_cast<double>((r >> 8) % 100'000'000) / std::pow(10.0, static_cast<int>(r % 14));
        expect_same_around(v);
    }
    for (int i = 0; i < 100'000; ++i) {
        const double whole = static_cast<double>(next() >> 11);
        expect_same_around(whole);
        expect_same_around(std::ldexp(whole, -20));
        expect_same_around(i + 0.5);
        expect_same_around(i * 0.001);
    }
}

}  // namespace
