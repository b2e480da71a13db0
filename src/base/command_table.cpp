/*
 * Keeps a process-wide table from command name to handler, and turns the JSON payload of a call
 * into typed C++ values. Registration and lookup share one map behind a mutex. An accessor of Args
 * goes through find, which settles absent and null values, and then checks the JSON type. Integers
 * continue to to_integer for their range, and texts to checked_text for length and nesting depth.
 * A failed check ends in fail_arg, which throws ArgError, so a handler that gets a value back can
 * rely on its type and bounds.
 */
#include "base/command_table.hpp"

#include "base/json_text.hpp"

#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace base {

namespace {

using json = nlohmann::json;


// For a value of the wrong JSON kind: the text "abc" where a number is wanted gives: invalid type:
// string "abc", expected i64.
std::string invalid_type(const json& v, std::string_view expected) {
    return "invalid type: " + base::describe_json_value(v) + ", expected " + std::string(expected);
}

// For a value of the right kind but out of range: 70000 read as u16 gives: invalid value: integer
// `70000`, expected u16.
std::string invalid_value(const json& v, std::string_view expected) {
    return "invalid value: " + base::describe_json_value(v) + ", expected " + std::string(expected);
}

// A JSON integer within [lo, hi]; `name` is the expected kind in the failure text.
template <class T>
T to_integer(const Args& args, std::string_view key, const json& v, std::string_view name) {
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // too, so this branch must come first: a number above the int64 maximum would be misread by
    // the signed branch.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            args.fail_arg(key, invalid_value(v, name));
        }
        return static_cast<T>(u);
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
                args.fail_arg(key, invalid_value(v, name));
            }
        } else {
            // The sign is tested before the cast: -1 cast to uint64 is 2^64-1, which is not above
            // the maximum of a u64 and would pass as a huge number.
            if (s < 0 || static_cast<std::uint64_t>(s) > std::numeric_limits<T>::max()) {
                args.fail_arg(key, invalid_value(v, name));
            }
        }
        return static_cast<T>(s);
    }
    // Floats end here as well, even whole ones: 3.0 is refused as a wrong type, not converted. No
    // return follows because fail_arg always throws.
    args.fail_arg(key, invalid_type(v, name));
}

// How long a text argument may be, by its key: ids and names are short; the JSON texts get
// room for their purpose and must not nest deeper than any JSON the program reads.
struct TextLimit {
    std::string_view key;
    std::size_t max_bytes;
    bool json;
};

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;
// Tied to the constant in the header, so the limit announced to other modules and the one enforced
// here change together.
constexpr std::size_t kIdBytes = kShortestTextLimit;
constexpr std::size_t kNameBytes = 1024;
constexpr std::size_t kOtherTextBytes = MiB;

// Searched from the top, so the first entry for a key wins. Sizes count UTF-8 bytes, not
// characters: a 256-byte id holds only 128 two-byte letters.
constexpr TextLimit kTextLimits[] = {
    {"id", kIdBytes, false},           {"sessionId", kIdBytes, false},   {"deviceId", kIdBytes, false},
    {"routerId", kIdBytes, false},     {"key", kIdBytes, false},         {"markerType", kIdBytes, false},
    {"colorName", kIdBytes, false},    {"icon", kIdBytes, false},        {"sessionType", kIdBytes, false},
    {"status", kIdBytes, false},       {"tool", kIdBytes, false},        {"recordType", kIdBytes, false},
    {"direction", kIdBytes, false},    {"interface", kIdBytes, false},   {"command", kIdBytes, false},
    {"name", kNameBytes, false},       {"label", kNameBytes, false},     {"terminalName", kNameBytes, false},
    {"sessionName", kNameBytes, false}, {"terminalHardware", kNameBytes, false},
    {"target", kNameBytes, false},     {"address", kNameBytes, false},   {"hostname", kNameBytes, false},
    {"server", kNameBytes, false},     {"host", kNameBytes, false},      {"apiKey", kNameBytes, false},
    {"query", kNameBytes, false},      {"dishAddress", kNameBytes, false}, {"routerAddress", kNameBytes, false},
    {"msg", 64 * KiB, false},          {"value", 64 * KiB, false},
    {"summaryJson", MiB, true},        {"settingsJson", MiB, true},      {"targetsJson", MiB, true},
    {"configJson", MiB, true},         {"paramsJson", MiB, true},        {"metadata", MiB, true},
    {"resultJson", 16 * MiB, true},    {"snapshotJson", 16 * MiB, true}, {"payload", 16 * MiB, true},
    {"samplesJson", 64 * MiB, true},
    // A report's PDF in Base64, or the page's ping-target and router-history JSON.
    {"data", 64 * MiB, true},
};

const TextLimit& text_limit(std::string_view key) {
    // Static because a reference to it is returned. Keys without an entry get 1 MiB and no depth
    // check.
    static constexpr TextLimit other{"", kOtherTextBytes, false};
    for (const auto& limit : kTextLimits)
        if (limit.key == key) return limit;
    return other;
}

}  // namespace

// Unlike text_limit, tells an unlisted key apart by returning nothing instead of the general 1 MiB
// limit.
std::optional<TextLimitOf> text_limit_of(std::string_view key) {
    for (const auto& limit : kTextLimits)
        if (limit.key == key) return TextLimitOf{limit.max_bytes, limit.json};
    return std::nullopt;
}

namespace {

// The value must already be known to be a string, as get_ref throws the library's own exception
// for other kinds, not ArgError. Length is tested before depth, so the depth scan never runs over
// more than the key's limit.
std::string checked_text(const Args& args, std::string_view key, const json& v) {
    const auto& text = v.get_ref<const std::string&>();
    const TextLimit& limit = text_limit(key);
    if (text.size() > limit.max_bytes) {
        args.fail_arg(key, "too long (" + std::to_string(text.size()) + " bytes, at most " +
                               std::to_string(limit.max_bytes) + ")");
    }
    // Base64 text passes this check too, since its alphabet has no brackets and the depth stays 0.
    if (limit.json && json_too_deep(text)) args.fail_arg(key, kJsonTooDeep);
    return text;
}

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, Command> commands;
};

// Built on the first call, so a command can be registered even while other static objects are
// still being initialised.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

Args::Args(std::string command, nlohmann::json payload)
    : command_(std::move(command)), payload_(std::move(payload)) {}

void Args::fail_arg(std::string_view key, std::string_view detail) const {
    throw ArgError{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " +
                   std::string(detail)};
}

// The value under `key`, or nullptr when it is absent (or null, for optional kinds).
const nlohmann::json* Args::find(std::string_view key, bool optional) const {
    // A binary payload has no keys, so it fails even for optional arguments instead of making them
    // look absent.
    if (payload_.is_binary()) {
        fail_arg(key, "command " + command_ + " expected a value for key " + std::string(key) +
                          " but the IPC call used a bytes payload");
    }
    const json* value = nullptr;
    // Any other payload, such as null or an array, counts as having no keys: optional arguments
    // are then empty and required ones fail as missing.
    if (payload_.is_object()) {
        auto it = payload_.find(key);
        if (it != payload_.end()) value = &*it;
    }
    if (!value) {
        if (optional) return nullptr;
        fail_arg(key, "command " + command_ + " missing required key " + std::string(key));
    }
    // A null under a required key is returned as it is, so the caller's type check reports it as
    // "invalid type: null" and not as a missing key.
    if (value->is_null() && optional) return nullptr;
    return value;
}

// The result of find can be dereferenced unchecked here: with optional false it throws and never
// returns nullptr.
std::string Args::text(std::string_view key) const {
    const json& v = *find(key, false);
    if (!v.is_string()) fail_arg(key, invalid_type(v, "a string"));
    return checked_text(*this, key, v);
}

std::optional<std::string> Args::opt_text(std::string_view key) const {
    const json* v = find(key, true);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail_arg(key, invalid_type(*v, "a string"));
    return checked_text(*this, key, *v);
}

std::int64_t Args::integer(std::string_view key) const {
    return to_integer<std::int64_t>(*this, key, *find(key, false), "i64");
}

std::optional<std::int64_t> Args::opt_integer(std::string_view key) const {
    const json* v = find(key, true);
    if (!v) return std::nullopt;
    return to_integer<std::int64_t>(*this, key, *v, "i64");
}

std::uint32_t Args::u32(std::string_view key) const {
    return to_integer<std::uint32_t>(*this, key, *find(key, false), "u32");
}

std::optional<std::uint32_t> Args::opt_u32(std::string_view key) const {
    const json* v = find(key, true);
    if (!v) return std::nullopt;
    return to_integer<std::uint32_t>(*this, key, *v, "u32");
}

std::uint16_t Args::u16(std::string_view key) const {
    return to_integer<std::uint16_t>(*this, key, *find(key, false), "u16");
}

std::uint64_t Args::u64(std::string_view key) const {
    return to_integer<std::uint64_t>(*this, key, *find(key, false), "u64");
}

std::int32_t Args::i32(std::string_view key) const {
    return to_integer<std::int32_t>(*this, key, *find(key, false), "i32");
}

// Integers are accepted as well as floats; those beyond 2^53 may be rounded to the nearest double.
double Args::number(std::string_view key) const {
    const json& v = *find(key, false);
    if (!v.is_number()) fail_arg(key, invalid_type(v, "f64"));
    return v.get<double>();
}

std::optional<double> Args::opt_number(std::string_view key) const {
    const json* v = find(key, true);
    if (!v) return std::nullopt;
    if (!v->is_number()) fail_arg(key, invalid_type(*v, "f64"));
    return v->get<double>();
}

bool Args::boolean(std::string_view key) const {
    const json& v = *find(key, false);
    if (!v.is_boolean()) fail_arg(key, invalid_type(v, "a boolean"));
    return v.get<bool>();
}

std::optional<bool> Args::opt_boolean(std::string_view key) const {
    const json* v = find(key, true);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail_arg(key, invalid_type(*v, "a boolean"));
    return v->get<bool>();
}

// The reference points into this object's payload, so it must not outlive the Args.
const nlohmann::json& Args::object(std::string_view key) const {
    const json& v = *find(key, false);
    if (!v.is_object()) fail_arg(key, invalid_type(v, "a map"));
    return v;
}

const nlohmann::json& Args::value(std::string_view key) const {
    const json& v = *find(key, false);
    if (v.is_null()) fail_arg(key, invalid_type(v, "a value"));
    return v;
}

void register_command(std::string name, Mode mode, Handler handler) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.commands.contains(name)) throw std::logic_error("command registered twice: " + name);
    // The name is copied here because the next line moves it into the map's key.
    Command command{name, mode, std::move(handler)};
    r.commands.emplace(std::move(name), std::move(command));
}

// The pointer stays usable after the lock is released: an unordered_map does not move its elements
// when it grows, and no function here erases a command.
const Command* find_command(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.commands.find(std::string(name));
    return it == r.commands.end() ? nullptr : &it->second;
}

}  // namespace base
