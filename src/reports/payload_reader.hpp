/*
 * Turns a JSON value into a payload record by recursion over its type. read_top starts with an
 * empty value, read_value picks the rule for the type, and read_record walks a record's fields and
 * calls read_value for each one. Any mismatch throws ReadError, which unwinds all levels at once,
 * and read_top turns it into a failed Result, so a half-filled record is not returned.
 */
#pragma once
// The generic strict reader behind the payload records. Internal to the reports module.
#include <bitset>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "reports/payload.hpp"

namespace reports::detail {

// Has no standard exception base, so a handler for std::exception does not catch it; read_top
// catches it by name.
struct ReadError {
    std::string sentence;
};

// Holds for any type that has a record_name overload, which every QUILM_REPORT_RECORD declares.
template <class T>
concept PayloadRecord = requires(const T* p) { record_name(p); };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// How a found value is named in an "invalid type" sentence.
inline std::string describe_unexpected(const nlohmann::json& v) {
    using K = nlohmann::json::value_t;
    switch (v.type()) {
        case K::null: return "null";
        case K::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case K::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case K::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case K::number_float: {
            char buf[400];
            // Fixed notation never switches to an exponent, so the text can run past 300
            // characters; 400 is enough for every double.
            auto res = std::to_chars(buf, buf + sizeof buf, v.get<double>(), std::chars_format::fixed);
            std::string s(buf, res.ptr);
            // A whole number prints without a point, so 3.0 comes out as "3" and gets ".0" back.
            // The letters n and a keep "inf" and "nan" from getting it too.
            if (s.find_first_of(".na") == std::string::npos) s += ".0";
            return "floating point `" + s + "`";
        }
        case K::string: {
            std::string out = "string \"";
            for (unsigned char c : v.get_ref<const std::string&>()) {
                switch (c) {
                    case '"': out += "\\\""; break;
                    case '\\': out += "\\\\"; break;
                    case '\n': out += "\\n"; break;
                    case '\r': out += "\\r"; break;
                    case '\t': out += "\\t"; break;
                    default:
                        if (c < 0x20) {
                            static const char* hex = "0123456789abcdef";
                            out += "\\u{";
                            if (c >= 0x10) out += hex[c >> 4];
                            out += hex[c & 15];
                            out += "}";
                        } else {
                            out += static_cast<char>(c);
                        }
                }
            }
            return out + "\"";
        }
        case K::array: return "sequence";
        case K::object: return "map";
        default: return "unknown";
    }
}

[[noreturn]] inline void invalid_type(const nlohmann::json& v, std::string_view expected) {
    throw ReadError{"invalid type: " + describe_unexpected(v) + ", expected " + std::string(expected)};
}

// Declared ahead because read_record and read_value call each other.
template <class T>
void read_value(const nlohmann::json& v, T& out);

template <PayloadRecord R>
constexpr std::size_t field_count() {
    return record_field_count(static_cast<const R*>(nullptr));
}

template <PayloadRecord R>
std::string struct_expected() {
    return "struct " + std::string(record_name(static_cast<const R*>(nullptr)));
}

template <PayloadRecord R>
void read_record(const nlohmann::json& v, R& out) {
    constexpr std::size_t count = field_count<R>();
    if (v.is_object()) {
        std::bitset<count> seen;
        // nlohmann::json keeps object keys sorted by byte order: that is the visiting order.
        for (const auto& [key, value] : v.items()) {
            // Each key is compared with every field, and index is the field's position. As values
            // are read in key order, a wrong type is reported before any missing field.
            std::size_t index = 0;
            visit_fields(out, [&](std::string_view name, auto& field) {
                if (name == key) {
                    read_value(value, field);
                    seen.set(index);
                }
                ++index;
            });
        }
        std::size_t index = 0;
        std::optional<std::string> missing;
        visit_fields(out, [&](std::string_view name, auto& field) {
            using F = std::remove_cvref_t<decltype(field)>;
            // Optional fields may be absent; of the others, the first unseen one in field order is
            // named.
            if (!missing && !is_optional<F>::value && !seen.test(index)) missing = std::string(name);
            ++index;
        });
        if (missing) throw ReadError{"missing field `" + *missing + "`"};
        return;
    }
    if (v.is_array()) {
        std::size_t index = 0;
        visit_fields(out, [&](std::string_view, auto& field) {
            // The bound check keeps a short array from being read past its end. Values come before
            // the length: for CoverVerdict, [1] fails on the integer, while ["x"] fails with
            // "invalid length 1, expected struct CoverVerdict with 2 elements".
            if (index < v.size()) read_value(v[index], field);
            ++index;
        });
        if (v.size() < count) {
            throw ReadError{"invalid length " + std::to_string(v.size()) + ", expected " + struct_expected<R>() +
                            " with " + std::to_string(count) + " elements"};
        }
        if (v.size() > count) {
            throw ReadError{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
        }
        return;
    }
    invalid_type(v, struct_expected<R>());
}

template <class T>
void read_value(const nlohmann::json& v, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) invalid_type(v, "a string");
        out = v.get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) invalid_type(v, "a boolean");
        out = v.get<bool>();
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        // JSON keeps signed and unsigned integers apart, so both are range-checked: 4294967296 and
        // -1 are refused. A float is refused as well, even 3.0.
        if (v.is_number_unsigned()) {
            auto n = v.get<std::uint64_t>();
            if (n > 0xFFFFFFFFull) throw ReadError{"invalid value: integer `" + std::to_string(n) + "`, expected u32"};
            out = static_cast<std::uint32_t>(n);
        } else if (v.is_number_integer()) {
            auto n = v.get<std::int64_t>();
            if (n < 0 || n > 0xFFFFFFFFll)
                throw ReadError{"invalid value: integer `" + std::to_string(n) + "`, expected u32"};
            out = static_cast<std::uint32_t>(n);
        } else {
            invalid_type(v, "u32");
        }
    } else if constexpr (is_optional<T>::value) {
        // Null means no value; anything else must be a valid inner value, so a wrong type is not
        // taken as absent.
        if (v.is_null()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            read_value(v, inner);
            out = std::move(inner);
        }
    } else if constexpr (PayloadRecord<T>) {
        read_record(v, out);
    } else {
        // A list of some element type.
        if (!v.is_array()) invalid_type(v, "a sequence");
        // This last branch takes every type not named above, so a new scalar field type needs its
        // own branch before it.
        out.clear();
        out.reserve(v.size());
        for (const auto& element : v) {
            typename T::value_type item{};
            read_value(element, item);
            out.push_back(std::move(item));
        }
    }
}

template <class T>
Result<T> read_top(const nlohmann::json& v) {
    // Only ReadError becomes a failed Result; other exceptions, such as running out of memory,
    // pass on to the caller.
    try {
        T out{};
        read_value(v, out);
        return out;
    } catch (const ReadError& e) {
        return fail(e.sentence);
    }
}

}  // namespace reports::detail
