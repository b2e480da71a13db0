/*
 * Holds the one shared CollectorState and turns the ping-target setting from JSON text into
 * PingTarget values. parse_ping_targets checks each element through the two field readers and
 * stops at the first error, so callers get either the complete list or a reason, never a partial
 * list.
 */
#include "collector/state.hpp"

#include "base/no_destructor.hpp"
#include "collector/json_read.hpp"

namespace collector {

CollectorState& collector_state() {
    // Never destroyed: the detached collector thread may outlive static destruction.
    static base::NoDestructor<CollectorState> state;
    return *state;
}

namespace {

// The outer result reports a wrong type, the inner optional an absent value. A missing field and
// an explicit null both read as absent, while a number is an error.
Result<std::optional<std::string>> optional_text(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string())
        return fail(std::string("invalid type: ") + it->type_name() + ", expected a string for `" +
                    key + "`");
    return std::optional<std::string>(it->get<std::string>());
}

// Unlike optional_text, null is refused here as a wrong type. An empty string is accepted.
Result<std::string> required_text(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return fail(std::string("missing field `") + key + "`");
    if (!it->is_string())
        return fail(std::string("invalid type: ") + it->type_name() + ", expected a string for `" +
                    key + "`");
    return it->get<std::string>();
}

}  // namespace

Result<std::vector<PingTarget>> parse_ping_targets(std::string_view text) {
    auto parsed = parse_json_strict(text);
    if (!parsed) return fail(parsed.error());
    if (!parsed->is_array())
        return fail(std::string("invalid type: ") + parsed->type_name() + ", expected a sequence");
    // An empty array is valid and yields an empty list.
    std::vector<PingTarget> out;
    out.reserve(parsed->size());
    for (const auto& e : *parsed) {
        if (!e.is_object())
            return fail(std::string("invalid type: ") + e.type_name() +
                        ", expected struct PingTarget");
        PingTarget t;
        auto key = required_text(e, "key");
        if (!key) return fail(key.error());
        auto address = required_text(e, "address");
        if (!address) return fail(address.error());
        auto location = optional_text(e, "location");
        if (!location) return fail(location.error());
        auto service = optional_text(e, "service");
        if (!service) return fail(service.error());
        // The fields are moved only after all four have been read without error.
        t.key = std::move(*key);
        t.address = std::move(*address);
        t.location = std::move(*location);
        t.service = std::move(*service);
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace collector
