#pragma once
// The table of backend commands the web interface calls by name, and the argument decoder.
// Each subsystem registers its own commands through its register_commands() function;
// the dispatcher never knows any subsystem's internals.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace base {

// sync: runs on the main thread inside the dispatcher.
// async: a task on the shared runtime's workers. blocking: a task whose body blocks
// (connect with time-out, archive query, screen capture) and runs on the blocking pool.
// serial: one worker thread of its own runs these one after another in the order called
// (the store's writes: they may wait for the writer, and must not overtake one another).
enum class Mode { sync, async, blocking, serial };

// Thrown by Args when an argument cannot be decoded; the dispatcher answers its text.
struct ArgError {
    std::string message;
};

// Decodes a command's arguments from the page's JSON object, with the exact failure texts
// of the dispatcher ("invalid args `key` for command `name`: detail").
class Args {
public:
    Args(std::string command, nlohmann::json payload);

    const std::string& command() const { return command_; }
    const nlohmann::json& payload() const { return payload_; }

    std::string text(std::string_view key) const;
    std::optional<std::string> opt_text(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    std::optional<std::int64_t> opt_integer(std::string_view key) const;
    std::uint32_t u32(std::string_view key) const;
    std::optional<std::uint32_t> opt_u32(std::string_view key) const;
    std::uint16_t u16(std::string_view key) const;
    std::uint64_t u64(std::string_view key) const;
    std::int32_t i32(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<double> opt_number(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> opt_boolean(std::string_view key) const;
    // A JSON object; any other value is refused as the wrong type.
    const nlohmann::json& object(std::string_view key) const;
    // A record argument: the raw JSON value (not null), decoded by the owning module's rules.
    const nlohmann::json& value(std::string_view key) const;

    // Throws ArgError with the dispatcher's decoding failure text for `key`.
    [[noreturn]] void fail_arg(std::string_view key, std::string_view detail) const;

private:
    const nlohmann::json* find(std::string_view key, bool optional) const;

    std::string command_;
    nlohmann::json payload_;
};

// A command's answer: the JSON value sent to the page. "JSON text" answers are a JSON
// string holding serialised JSON; null answers are nlohmann::json(nullptr).
using Answer = Result<nlohmann::json>;
using Handler = std::function<Answer(const Args&)>;

struct Command {
    std::string name;
    Mode mode;
    Handler handler;
};

// The most a text argument under `key` may hold, and whether it is JSON text; nothing for a
// key without a limit of its own. Texts read back for the page are held to the same sizes.
constexpr std::size_t kShortestTextLimit = 256;
struct TextLimitOf {
    std::size_t max_bytes;
    bool json;
};
std::optional<TextLimitOf> text_limit_of(std::string_view key);

void register_command(std::string name, Mode mode, Handler handler);
const Command* find_command(std::string_view name);

}  // namespace base
