/*
 * Checks argument decoding and command dispatch against exact answers and failure texts. Decoding
 * cases run from a table: JSON text is parsed, one accessor reads a key, and the outcome is
 * compared as text. Dispatch cases go through `invoke`, which registers the test commands once,
 * hands a recording responder to `shell::invoke_handler` and keeps that responder for inspection.
 * Commands that answer from another thread must be waited on before their answer is read, while
 * sync ones are checked straight after the call. The run counter and the serial order list are
 * process-wide state that the command bodies write to.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/command_table.hpp"
#include "device/device_id.hpp"
#include "platform/bridge.hpp"
#include "shell/dispatcher.hpp"

using nlohmann::json;
using base::Args;

namespace {

// Decodes `key` from `payload` with one accessor; answers the value as JSON, or the
// decoding failure text.
using Decoder = std::function<json(const Args&, std::string_view)>;

// On success `error` is empty; on failure `value` is JSON null, so `ok` is what separates a
// decoded null from a refusal.
struct Outcome {
    bool ok;
    json value;
    std::string error;
};

// The default key matches the `v` used in the table payloads. Only `ArgError` becomes an outcome,
// so any other exception escapes and fails the calling test.
Outcome decode(const Decoder& d, const json& payload, std::string_view key = "v") {
    Args args("cmd_x", payload);
    try {
        return {true, d(args, key), {}};
    } catch (const base::ArgError& e) {
        return {false, nullptr, e.message};
    }
}

// An empty optional becomes JSON null, which lets optional accessors share the `Decoder` signature
// with required ones.
template <class T>
json opt_json(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

// The decoders live at namespace scope because the test tables hold pointers to them.
const Decoder text = [](const Args& a, std::string_view k) { return json(a.text(k)); };
const Decoder opt_text = [](const Args& a, std::string_view k) { return opt_json(a.opt_text(k)); };
const Decoder integer = [](const Args& a, std::string_view k) { return json(a.integer(k)); };
const Decoder opt_integer = [](const Args& a, std::string_view k) { return opt_json(a.opt_integer(k)); };
const Decoder u32 = [](const Args& a, std::string_view k) { return json(a.u32(k)); };
const Decoder opt_u32 = [](const Args& a, std::string_view k) { return opt_json(a.opt_u32(k)); };
const Decoder u16 = [](const Args& a, std::string_view k) { return json(a.u16(k)); };
const Decoder u64 = [](const Args& a, std::string_view k) { return json(a.u64(k)); };
const Decoder i32 = [](const Args& a, std::string_view k) { return json(a.i32(k)); };
const Decoder number = [](const Args& a, std::string_view k) { return json(a.number(k)); };
const Decoder opt_number = [](const Args& a, std::string_view k) { return opt_json(a.opt_number(k)); };
const Decoder boolean = [](const Args& a, std::string_view k) { return json(a.boolean(k)); };
const Decoder opt_boolean = [](const Args& a, std::string_view k) { return opt_json(a.opt_boolean(k)); };
// `object` and `value` already give back JSON, so they are returned without wrapping.
const Decoder object = [](const Args& a, std::string_view k) { return a.object(k); };
const Decoder value = [](const Args& a, std::string_view k) { return a.value(k); };

const std::string kPrefix = "invalid args `v` for command `cmd_x`: ";
// Built from `kPrefix`, so it has to stay below it: globals in one source file are initialised in
// the order they are defined.
const std::string kMissing = kPrefix + "command cmd_x missing required key v";

// One table row. Failure rows put a null pointer in `value`, which is not read for them; a row
// expecting a decoded null uses the text "null" instead.
struct Case {
    const char* name;
    const Decoder* decoder;
    const char* payload;  // JSON text of the payload object
    // Expected: the decoded value as JSON text, or (when `error` is set) the start of the
    // failure text.
    const char* value;
    // Empty by default, which marks a row as expected to succeed, so success rows can leave it
    // out.
    std::string error = {};
};

}  // namespace

TEST(Args, DecodesEachKindWithTheDispatcherTexts) {
    // The integer rows sit on both sides of each range limit: u16 accepts 65535 and refuses 65536.
    // How the parser stores a number decides which failure appears. 9223372036854775808 still fits
    // an unsigned 64-bit integer, so `integer` reports an invalid value, while
    // 18446744073709551616 fits no integer type, is stored as floating point, and `u64` reports an
    // invalid type. For the same reason 1.0 is refused as an integer although it is whole.
    const Case cases[] = {
        {"text", &text, R"({"v":"abc","other":1})", R"("abc")"},
        {"text empty", &text, R"({"v":""})", R"("")"},
        {"text missing", &text, R"({})", nullptr, kMissing},
        {"text null", &text, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected a string"},
        {"text number", &text, R"({"v":5})", nullptr, kPrefix + "invalid type: integer `5`, expected a string"},
        {"opt_text", &opt_text, R"({"v":"x"})", R"("x")"},
        {"opt_text missing", &opt_text, R"({})", "null"},
        {"opt_text null", &opt_text, R"({"v":null})", "null"},
        {"opt_text bool", &opt_text, R"({"v":true})", nullptr, kPrefix + "invalid type: boolean `true`"},

        {"integer", &integer, R"({"v":-9223372036854775808})", "-9223372036854775808"},
        {"integer max", &integer, R"({"v":9223372036854775807})", "9223372036854775807"},
        {"integer too big", &integer, R"({"v":9223372036854775808})", nullptr, kPrefix + "invalid value: integer"},
        {"integer 1.0", &integer, R"({"v":1.0})", nullptr, kPrefix + "invalid type: floating point `1.0`, expected i64"},
        {"integer 1e3", &integer, R"({"v":1e3})", nullptr, kPrefix + "invalid type: floating point"},
        {"integer string", &integer, R"({"v":"5"})", nullptr, kPrefix + "invalid type: string \"5\", expected i64"},
        {"integer missing", &integer, R"({"x":1})", nullptr, kMissing},
        {"integer null", &integer, R"({"v":null})", nullptr, kPrefix + "invalid type: null"},
        {"opt_integer", &opt_integer, R"({"v":-5})", "-5"},
        {"opt_integer null", &opt_integer, R"({"v":null})", "null"},
        {"opt_integer missing", &opt_integer, R"({})", "null"},
        {"opt_integer float", &opt_integer, R"({"v":2.5})", nullptr, kPrefix + "invalid type: floating point"},

        {"u32 max", &u32, R"({"v":4294967295})", "4294967295"},
        {"u32 zero", &u32, R"({"v":0})", "0"},
        {"u32 over", &u32, R"({"v":4294967296})", nullptr, kPrefix + "invalid value: integer `4294967296`, expected u32"},
        {"u32 negative", &u32, R"({"v":-1})", nullptr, kPrefix + "invalid value: integer `-1`, expected u32"},
        {"u32 missing", &u32, R"({})", nullptr, kMissing},
        {"opt_u32", &opt_u32, R"({"v":7})", "7"},
        {"opt_u32 missing", &opt_u32, R"({})", "null"},
        {"opt_u32 null", &opt_u32, R"({"v":null})", "null"},
        {"opt_u32 2.5", &opt_u32, R"({"v":2.5})", nullptr, kPrefix + "invalid type: floating point `2.5`, expected u32"},
        {"opt_u32 -1", &opt_u32, R"({"v":-1})", nullptr, kPrefix + "invalid value: integer `-1`, expected u32"},

        {"u16 max", &u16, R"({"v":65535})", "65535"},
        {"u16 over", &u16, R"({"v":65536})", nullptr, kPrefix + "invalid value: integer `65536`, expected u16"},
        {"u16 null", &u16, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected u16"},
        {"u64 max", &u64, R"({"v":18446744073709551615})", "18446744073709551615"},
        {"u64 negative", &u64, R"({"v":-1})", nullptr, kPrefix + "invalid value: integer `-1`, expected u64"},
        {"u64 1.0", &u64, R"({"v":1.0})", nullptr, kPrefix + "invalid type: floating point `1.0`, expected u64"},
        {"u64 beyond", &u64, R"({"v":18446744073709551616})", nullptr, kPrefix + "invalid type: floating point"},
        {"i32 min", &i32, R"({"v":-2147483648})", "-2147483648"},
        {"i32 under", &i32, R"({"v":-2147483649})", nullptr, kPrefix + "invalid value: integer `-2147483649`, expected i32"},
        {"i32 over", &i32, R"({"v":2147483648})", nullptr, kPrefix + "invalid value: integer `2147483648`, expected i32"},
        {"i32 missing", &i32, R"({})", nullptr, kMissing},

        {"number float", &number, R"({"v":2.5})", "2.5"},
        {"number integer", &number, R"({"v":-3})", "-3.0"},
        {"number big", &number, R"({"v":18446744073709551615})", "1.8446744073709552e+19"},
        {"number string", &number, R"({"v":"5"})", nullptr, kPrefix + "invalid type: string \"5\", expected f64"},
        {"number null", &number, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected f64"},
        {"opt_number", &opt_number, R"({"v":51.5})", "51.5"},
        {"opt_number null", &opt_number, R"({"v":null})", "null"},
        {"opt_number array", &opt_number, R"({"v":[1]})", nullptr, kPrefix + "invalid type: sequence, expected f64"},

        {"boolean", &boolean, R"({"v":false})", "false"},
        {"boolean 1", &boolean, R"({"v":1})", nullptr, kPrefix + "invalid type: integer `1`, expected a boolean"},
        {"boolean string", &boolean, R"({"v":"true"})", nullptr, kPrefix + "invalid type: string \"true\", expected a boolean"},
        {"boolean missing", &boolean, R"({})", nullptr, kMissing},
        {"opt_boolean", &opt_boolean, R"({"v":true})", "true"},
        {"opt_boolean missing", &opt_boolean, R"({})", "null"},
        {"opt_boolean 0", &opt_boolean, R"({"v":0})", nullptr, kPrefix + "invalid type: integer `0`, expected a boolean"},

        {"object", &object, R"({"v":{"b":[1,2],"a":"x"}})", R"({"a":"x","b":[1,2]})"},
        {"object missing", &object, R"({})", nullptr, kMissing},
        {"object null", &object, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected a map"},
        {"object array", &object, R"({"v":[1]})", nullptr, kPrefix + "invalid type: sequence, expected a map"},
        {"object string", &object, R"({"v":"x"})", nullptr, kPrefix + "invalid type: string \"x\", expected a map"},
        {"value array", &value, R"({"v":[1,"a"]})", R"([1,"a"])"},
        {"value string", &value, R"({"v":"x"})", R"("x")"},
        {"value missing", &value, R"({})", nullptr, kMissing},
        {"value null", &value, R"({"v":null})", nullptr, kPrefix + "invalid type: null, expected a value"},

        // A payload that is not an object has no keys.
        {"array payload", &text, R"([1,2])", nullptr, kMissing},
        {"array payload optional", &opt_text, R"([1,2])", "null"},
    };
    for (const auto& c : cases) {
        auto out = decode(*c.decoder, json::parse(c.payload));
        if (c.error.empty()) {
            ASSERT_TRUE(out.ok) << c.name << ": " << out.error;
            // Comparing dumped text is stricter than comparing JSON values: -3 and -3.0 are equal
            // as values but differ as text, so the row expecting "-3.0" proves the result is
            // floating point. Object keys are dumped in sorted order, which is why the `object`
            // row expects "a" before "b".
            EXPECT_EQ(out.value.dump(), c.value) << c.name;
        } else {
            ASSERT_FALSE(out.ok) << c.name << " decoded " << out.value.dump();
            // Only the start is compared, so a row can stop early, as the 1e3 row does after
            // "floating point", and leave the rest of the wording open.
            EXPECT_TRUE(out.error.starts_with(c.error)) << c.name << ": " << out.error;
        }
    }
}

TEST(Args, BytesPayloadIsRefusedForEveryKind) {
    // A binary value has no JSON text form, so this payload cannot be a row in the table above and
    // is built directly.
    json bytes = json::binary({1, 2, 3});
    // The optional accessors are included because they must fail here too, unlike with an array
    // payload, where `opt_text` gives null.
    for (const Decoder* d : {&text, &opt_text, &u32, &opt_boolean, &object}) {
        auto out = decode(*d, bytes, "sessionId");
        ASSERT_FALSE(out.ok);
        EXPECT_EQ(out.error,
                  "invalid args `sessionId` for command `cmd_x`: command cmd_x expected a value for key "
                  "sessionId but the IPC call used a bytes payload");
    }
}

// ---- dispatch through invoke_handler ----

namespace {

// Records what a call was answered with; answers may come from any thread.
class RecordingResponder : public platform::Responder {
public:
    void resolve(json value) override { finish(true, std::move(value), {}); }
    void reject(std::string sentence) override { finish(false, nullptr, std::move(sentence)); }

    // Waits for the answer; a dispatcher that never answers fails here instead of hanging.
    bool wait() {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping, so an answer that arrived before this call
        // returns at once, and spurious wakeups do not end the wait early.
        return cv_.wait_for(lock, std::chrono::seconds(30), [this] { return answers_ > 0; });
    }
    // A count instead of a flag, so that a second answer to the same call shows up in the tests.
    int answers() {
        std::lock_guard lock(mutex_);
        return answers_;
    }
    // Also false before any answer has come in, so it means a rejection only once `answers` is
    // above zero.
    bool resolved() {
        std::lock_guard lock(mutex_);
        return resolved_;
    }
    json value() {
        std::lock_guard lock(mutex_);
        return value_;
    }
    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }
    std::thread::id thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    // Stores the whole answer under one lock, so a thread woken by the count sees the matching
    // value, error and thread id. A later answer overwrites an earlier one, but the count still
    // reveals it.
    void finish(bool ok, json value, std::string error) {
        {
            std::lock_guard lock(mutex_);
            ++answers_;
            resolved_ = ok;
            value_ = std::move(value);
            error_ = std::move(error);
            thread_ = std::this_thread::get_id();
        }
        // Notified after the lock is released, so a woken waiter does not immediately block on the
        // mutex.
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    int answers_ = 0;
    bool resolved_ = false;
    json value_;
    std::string error_;
    std::thread::id thread_;
};

// Atomic because `echo` is registered in every mode and may run on several threads at once.
std::atomic<int> body_runs{0};
std::mutex serial_mutex;
// Nothing empties this list. The serial test compares it with exactly 0 to 199, so no other test
// may call `test_serial_record` in the same process.
std::vector<std::uint32_t> serial_order;  // the counts the serial calls ran with, in turn

// Echo commands in each mode: `msg` text, `count` u32 or null.
base::Answer echo(const Args& args) {
    // Both keys are decoded before the counter moves, so a decoding failure throws out of here
    // with `body_runs` unchanged. `msg` comes first, so it is the key reported when both are bad.
    auto msg = args.text("msg");
    auto count = args.opt_u32("count");
    ++body_runs;
    return json{{"msg", msg}, {"count", count ? json(*count) : json(nullptr)}};
}

void register_test_commands() {
    // Every `invoke` call comes through here, from whichever test runs first, so the guard keeps
    // each name from being registered again.
    static std::once_flag once;
    std::call_once(once, [] {
        base::register_command("test_sync_echo", base::Mode::sync, echo);
        base::register_command("test_async_echo", base::Mode::async, echo);
        base::register_command("test_blocking_echo", base::Mode::blocking, echo);
        base::register_command("test_serial_echo", base::Mode::serial, echo);
        base::register_command("test_serial_record", base::Mode::serial, [](const Args& args) -> base::Answer {
            // Decoded before taking the lock, so a bad `count` throws without touching the list.
            const auto n = args.u32("count");
            // The order the calls ran in.
            std::lock_guard lock(serial_mutex);
            serial_order.push_back(n);
            // The size after the push is the call's position in the run order, starting at 1.
            return json(serial_order.size());
        });
        base::register_command("test_sync_fail", base::Mode::sync,
                                [](const Args&) -> base::Answer { return fail("Query failed: boom"); });
        // Covers an exception that is not a decoding failure; it must still reach the responder as
        // a rejection.
        base::register_command("test_async_throws", base::Mode::async, [](const Args&) -> base::Answer {
            return json::parse("{").dump();  // throws a parse error
        });
    });
}

struct Call {
    // Held by shared pointer because the answer may come from another thread after `invoke` has
    // returned, while the test keeps its own handle for reading.
    std::shared_ptr<RecordingResponder> responder = std::make_shared<RecordingResponder>();
    bool handled = false;
};

// Returns without waiting. For a sync command the responder already holds its answer at this
// point; for the other modes the caller must call `wait` first.
Call invoke(std::string name, json payload) {
    register_test_commands();
    Call call;
    call.handled = shell::invoke_handler(
        platform::InvokeRequest{std::move(name), std::move(payload), "main", call.responder});
    return call;
}

}  // namespace

TEST(Dispatcher, UnknownNamesAreNotHandled) {
    // Near misses of a registered name: different case, trailing space, leading space, a bare
    // prefix and the empty string. Lookup must be exact.
    for (const char* name : {"nope", "Test_sync_echo", "test_sync_echo ", " test_sync_echo", "test_sync", ""}) {
        auto call = invoke(name, json::object({{"msg", "x"}}));
        EXPECT_FALSE(call.handled) << name;
        // An unhandled name is reported through the return value alone, leaving the responder
        // untouched.
        EXPECT_EQ(call.responder->answers(), 0) << name;
    }
}

TEST(Dispatcher, SyncCommandAnswersBeforeReturningOnTheCallingThread) {
    struct Case {
        json payload;
        bool ok;
        std::string answer;  // the value as JSON text, or the failure text
    };
    // The empty payload is written as `json::object()` because empty braces would make a JSON null
    // instead of an object. The first row also shows that unknown keys are ignored.
    const Case cases[] = {
        {{{"msg", "hi"}, {"extra", true}}, true, R"({"count":null,"msg":"hi"})"},
        {{{"msg", "hi"}, {"count", 3}}, true, R"({"count":3,"msg":"hi"})"},
        {json::object(), false,
         "invalid args `msg` for command `test_sync_echo`: command test_sync_echo missing required key msg"},
        {{{"msg", 1}}, false,
         "invalid args `msg` for command `test_sync_echo`: invalid type: integer `1`, expected a string"},
        {{{"msg", "hi"}, {"count", 2.5}}, false,
         "invalid args `count` for command `test_sync_echo`: invalid type: floating point `2.5`, expected u32"},
    };
    for (const auto& c : cases) {
        // The counter is shared by all tests and never reset, so only the difference across this
        // one call means anything.
        int runs_before = body_runs;
        auto call = invoke("test_sync_echo", c.payload);
        ASSERT_TRUE(call.handled);
        // No wait comes before this check: the answer must already be there when `invoke` returns.
        ASSERT_EQ(call.responder->answers(), 1) << c.payload;
        EXPECT_EQ(call.responder->thread(), std::this_thread::get_id());
        EXPECT_EQ(call.responder->resolved(), c.ok) << c.payload;
        EXPECT_EQ(c.ok ? call.responder->value().dump() : call.responder->error(), c.answer);
        EXPECT_EQ(body_runs - runs_before, c.ok ? 1 : 0) << "the body runs only after decoding";
    }
}

TEST(Dispatcher, BodyFailuresAndExceptionsAnswerOnce) {
    auto failed = invoke("test_sync_fail", json::object());
    ASSERT_TRUE(failed.handled);
    EXPECT_EQ(failed.responder->answers(), 1);
    EXPECT_EQ(failed.responder->error(), "Query failed: boom");

    auto thrown = invoke("test_async_throws", json::object());
    ASSERT_TRUE(thrown.handled);
    ASSERT_TRUE(thrown.responder->wait());
    EXPECT_FALSE(thrown.responder->resolved());
    // Only a fragment is matched, since the rest of the sentence is the JSON library's own
    // wording.
    EXPECT_NE(thrown.responder->error().find("parse error"), std::string::npos) << thrown.responder->error();
    EXPECT_EQ(thrown.responder->answers(), 1);
}

TEST(Dispatcher, AsyncCommandsAnswerFromTheRuntime) {
    for (const char* name : {"test_async_echo", "test_blocking_echo", "test_serial_echo"}) {
        // Both calls are started before either is waited on. The one without `msg` still counts as
        // handled, because the command name was found and the decoding failure travels through the
        // responder.
        auto ok = invoke(name, {{"msg", "later"}});
        auto bad = invoke(name, json::object());
        ASSERT_TRUE(ok.handled && bad.handled);
        ASSERT_TRUE(ok.responder->wait() && bad.responder->wait()) << name;
        EXPECT_NE(ok.responder->thread(), std::this_thread::get_id());
        EXPECT_EQ(ok.responder->value().dump(), R"({"count":null,"msg":"later"})");
        EXPECT_EQ(bad.responder->error(), std::string("invalid args `msg` for command `") + name +
                                              "`: command " + name + " missing required key msg");
        // After both waits each count is at least 1, so a sum of 2 means exactly one answer each.
        EXPECT_EQ(ok.responder->answers() + bad.responder->answers(), 2);
    }
}

TEST(Dispatcher, ConcurrentAsyncCallsEachGetTheirOwnAnswer) {
    std::vector<Call> calls;
    for (int i = 0; i < 50; ++i) {
        // Even numbers go to the blocking command and odd ones to the async command, so both modes
        // are in flight together. The number is part of `msg` and `count`, so an answer delivered
        // to the wrong call would not match.
        calls.push_back(invoke(i % 2 ? "test_async_echo" : "test_blocking_echo",
                               {{"msg", "m" + std::to_string(i)}, {"count", i}}));
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(calls[i].handled);
        ASSERT_TRUE(calls[i].responder->wait()) << i;
        // Compared as JSON values, because `count` is signed here and unsigned in the answer; the
        // library treats equal numbers as equal across those types. The extra parentheses keep the
        // commas from splitting the macro arguments.
        EXPECT_EQ(calls[i].responder->value(), (json{{"msg", "m" + std::to_string(i)}, {"count", i}}));
    }
    for (auto& call : calls) EXPECT_EQ(call.responder->answers(), 1);
}

TEST(Dispatcher, SerialCommandsRunOneAfterAnotherInTheOrderCalled) {
    std::vector<Call> calls;
    // All 200 calls are issued from one thread without waiting in between, which fixes the calling
    // order while letting calls queue up.
    for (std::uint32_t i = 0; i < 200; ++i) calls.push_back(invoke("test_serial_record", {{"count", i}}));
    // Every answer must be in before the list is read, otherwise it could still be growing.
    for (auto& call : calls) ASSERT_TRUE(call.handled && call.responder->wait());
    std::vector<std::uint32_t> expected(200);
    for (std::uint32_t i = 0; i < 200; ++i) expected[i] = i;
    std::lock_guard lock(serial_mutex);
    // Two calls running in swapped order, such as 0, 2, 1, would break this equality, as would a
    // lost or repeated run.
    EXPECT_EQ(serial_order, expected);
    for (auto& call : calls) EXPECT_NE(call.responder->thread(), std::this_thread::get_id());
}

TEST(Dispatcher, GetDeviceIdAnswersTheInstallationId) {
    // `register_test_commands` does not add this name, so the call reaches a command of the
    // program itself. The unneeded key must not disturb it.
    auto call = invoke("get_device_id", {{"ignored", 1}});
    ASSERT_TRUE(call.handled);
    ASSERT_EQ(call.responder->answers(), 1);
    // The expected value is computed afresh, so this relies on `compute_device_id` giving the same
    // result on repeated calls.
    EXPECT_EQ(call.responder->value(), json(device::compute_device_id()));
}
