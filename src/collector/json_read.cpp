/*
 * Reads JSON of loose shape: keys under either of two spellings, integers sent as text, arrays
 * with gaps. Parsing itself is strict and reports failure as a Result; the readers answer with
 * null, an empty optional or 0.0 instead of an error.
 */
#include "collector/json_read.hpp"

#include <charconv>
#include <set>
#include <stdexcept>

#include "base/json_text.hpp"

namespace collector {

Result<nlohmann::json> parse_json_strict(std::string_view text) {
    // One key set per open object, innermost last, so a name may recur at another level:
    // {"a":{"a":1}} passes, {"a":1,"a":2} fails.
    std::vector<std::set<std::string>> seen;
    auto cb = [&](int, nlohmann::json::parse_event_t ev, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (ev == E::object_start) {
            seen.emplace_back();
        } else if (ev == E::object_end) {
            if (!seen.empty()) seen.pop_back();
        } else if (ev == E::key && !seen.empty()) {
            const auto& k = parsed.get_ref<const std::string&>();
            if (!seen.back().insert(k).second)
                throw std::runtime_error("duplicate field `" + k + "`");
        }
        return true;
    };
    // Checked ahead of the parse, so text nested too deeply never reaches the parser.
    if (base::json_too_deep(text)) return fail(base::kJsonTooDeep);
    try {
        return nlohmann::json::parse(text.begin(), text.end(), cb);
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
}

const nlohmann::json* member_either(const nlohmann::json& obj, std::string_view a,
                                    std::string_view b) {
    if (!obj.is_object()) return nullptr;
    for (auto key : {a, b}) {
        auto it = obj.find(key);
        // Points into obj, so it is valid only while obj lives unchanged.
        if (it != obj.end()) return &*it;
    }
    return nullptr;
}

std::optional<double> read_number_either(const nlohmann::json& obj, std::string_view a,
                                         std::string_view b) {
    if (!obj.is_object()) return std::nullopt;
    for (auto key : {a, b}) {
        auto it = obj.find(key);
        // Unlike in member_either, a first key that holds something else doesn't end the search.
        if (it != obj.end() && it->is_number()) return it->get<double>();
    }
    return std::nullopt;
}

std::vector<double> json_array_to_doubles(const nlohmann::json& array) {
    std::vector<double> out;
    if (!array.is_array()) return out;
    out.reserve(array.size());
    // The 0.0 keeps later values at their index, which parse_dish_history needs to line up its
    // series.
    for (const auto& e : array) out.push_back(e.is_number() ? e.get<double>() : 0.0);
    return out;
}

std::optional<std::uint64_t> read_unsigned_loose(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
        return std::nullopt;
    }
    if (v.is_string()) {
        std::string_view s = v.get_ref<const std::string&>();
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        if (s.empty()) return std::nullopt;
        for (char c : s)
            if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t out = 0;
        // "+12" gives 12; "18446744073709551616", one past the range, overflows here and gives
        // nothing.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::string number_text(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "0";
    return std::string(buf, p);
}

}  // namespace collector
