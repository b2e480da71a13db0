/*
 * Runs the system's iperf3 client and turns whatever happens into one IperfResult. run_iperf
 * checks the arguments, builds the command line, registers the test under its id and blocks until
 * the program ends. iperf_result_from_output then sorts the outcome: not started, cancelled,
 * killed at the limit, ended without output, or a report to parse. The report is read as a stream
 * of JSON events by ReportReader, which keeps only the error text and the sent and received sums.
 * cancel_iperf works from another thread through a mutex-guarded table of stop signals that the
 * running tests share.
 */
#include "nettools/iperf.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "base/no_destructor.hpp"
#include "base/process.hpp"
#include "nettools/hosts.hpp"
#include "nettools/text.hpp"

namespace nettools {
namespace {

using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

using text::opt;

// Shared by the two ways a missing program shows up: the launch itself fails, or something writes
// "not found" to stderr.
const std::string kNotInstalled = "iperf3 is not installed. Please install iperf3 to use this feature.";

// What the next JSON value must be.
enum class Expect { root, start, connected_list, connected, end, sum, string, port, bytes, number, any };

// The wording for the second half of a type error, as in: invalid type: string "abc", expected
// f64.
std::string expected_name(Expect e) {
    switch (e) {
    case Expect::root: return "struct IperfJson";
    case Expect::start: return "struct IperfStart";
    case Expect::connected_list: return "a sequence";
    case Expect::connected: return "struct IperfConnected";
    case Expect::end: return "struct IperfEnd";
    case Expect::sum: return "struct IperfSum";
    case Expect::string: return "a string";
    case Expect::port: return "u16";
    case Expect::bytes: return "u64";
    case Expect::number: return "f64";
    case Expect::any: return "any value";
    }
    return "a value";
}

// Kinds that must open with "{" and get a Frame with named fields. connected_list gets a frame
// too, but opens with "[".
bool is_record(Expect e) {
    return e == Expect::root || e == Expect::start || e == Expect::connected || e == Expect::end || e == Expect::sum;
}

// Reads the report with the SAX interface so that repeated keys and wrong types are seen.
class ReportReader {
public:
    using json = nlohmann::json;
    // Filled while events arrive, so after a failed parse it may hold part of the figures;
    // parse_iperf_report hands it out only on success.
    IperfReport report;
    std::string error;

    bool null() {
        Expect e = next_expect();
        if (e == Expect::any) return value_done();
        // A list element or the whole document cannot be absent, so null is a type error there. As
        // a field, {"end": null} just leaves the sums unset.
        if (in_array() || e == Expect::root) return type_error("null", e);
        return value_done();  // a null field is an absent one
    }
    bool boolean(bool v) { return scalar(v ? "boolean `true`" : "boolean `false`"); }
    bool number_integer(json::number_integer_t v) {
        Expect e = next_expect();
        // Zero and above follow the unsigned rules. A negative value can therefore be a bit rate,
        // but is a type error where a byte count or port is due.
        if (v >= 0) return number_unsigned(static_cast<json::number_unsigned_t>(v));
        if (e == Expect::number) return store_number(static_cast<double>(v));
        if (e == Expect::any) return value_done();
        return type_error("integer `" + std::to_string(v) + "`", e);
    }
    bool number_unsigned(json::number_unsigned_t v) {
        Expect e = next_expect();
        if (e == Expect::any) return value_done();
        if (e == Expect::number) return store_number(static_cast<double>(v));
        if (e == Expect::bytes) return store_bytes(v);
        if (e == Expect::port) {
            // Ports are only checked, not kept: 70000 ends the parse with "expected u16", 5201 is
            // accepted and dropped.
            if (v > 65535) {
                error = "invalid value: integer `" + std::to_string(v) + "`, expected u16";
                return false;
            }
            return value_done();
        }
        return type_error("integer `" + std::to_string(v) + "`", e);
    }
    // A number written with a fraction or exponent lands here, so "bytes": 1.5 is a type error
    // although "bits_per_second": 1.5 is fine. The raw text keeps the message as the report
    // spelled it.
    bool number_float(json::number_float_t v, const json::string_t& raw) {
        Expect e = next_expect();
        if (e == Expect::any) return value_done();
        if (e == Expect::number) return store_number(v);
        return type_error("floating point `" + raw + "`", e);
    }
    bool string(json::string_t& v) {
        Expect e = next_expect();
        if (e == Expect::any) return value_done();
        if (e == Expect::string) {
            // Only the top-level "error" is kept; the host names of a connection are merely
            // checked to be strings.
            if (!frames_.empty() && frames_.back().kind == Expect::root && frames_.back().key == "error") report.error = v;
            return value_done();
        }
        return type_error("string \"" + v + "\"", e);
    }
    // JSON text has no binary values; the SAX interface requires the callback all the same.
    bool binary(json::binary_t&) { return scalar("bytes"); }

    bool start_object(std::size_t) {
        Expect e = next_expect();
        // A container under an unknown key is passed over whole. For "intervals": [{"a": 1}] the
        // depth goes to 1 at "[", 2 at "{" and back to 0 at "]", where normal reading resumes.
        if (e == Expect::any || skipping_) {
            ++skip_depth_;
            skipping_ = true;
            return true;
        }
        if (!is_record(e)) return type_error("map", e);
        Frame f;
        f.kind = e;
        // The parent frame is that of "end", and its current key ("sum_sent", say) is the only
        // thing that tells one sum from another. It must be read before the new frame is pushed.
        if (e == Expect::sum && !frames_.empty()) f.slot = frames_.back().key;
        frames_.push_back(std::move(f));
        return true;
    }
    bool key(json::string_t& k) {
        if (skipping_) return true;
        Frame& f = frames_.back();
        f.key = k;
        f.pending = field_kind(f.kind, k);
        // Only known keys are remembered, so an unknown key may repeat. A known key counts as seen
        // even when its value is null.
        if (f.pending != Expect::any && !f.seen.insert(k).second) {
            error = "duplicate field `" + k + "`";
            return false;
        }
        return true;
    }
    bool end_object() {
        if (skipping_) return leave_skip();
        // The frame goes first, so that value_done marks the field of the enclosing record as
        // finished, not one of the record just closed.
        frames_.pop_back();
        return value_done();
    }
    bool start_array(std::size_t) {
        Expect e = next_expect();
        if (e == Expect::any || skipping_) {
            ++skip_depth_;
            skipping_ = true;
            return true;
        }
        if (e != Expect::connected_list) return type_error("sequence", e);
        Frame f;
        f.kind = Expect::connected_list;
        frames_.push_back(std::move(f));
        return true;
    }
    bool end_array() {
        if (skipping_) return leave_skip();
        frames_.pop_back();
        return value_done();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        std::string what = ex.what();
        // Drop the library's "[json.exception.parse_error.N] " tag.
        if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos)
            what = what.substr(close + 2);
        error = what;
        return false;
    }

private:
    // One open record or list of the report. Skipped containers get no frame; skip_depth_ counts
    // those.
    struct Frame {
        Expect kind = Expect::root;
        std::string key;
        // What the value after key must be. It falls back to any once that value has been read.
        Expect pending = Expect::any;
        std::set<std::string> seen;
        std::string slot;  // for a sum: which sum of "end" it is
    };
    std::vector<Frame> frames_;
    bool skipping_ = false;
    // Containers open inside the skipped value, itself included; above zero exactly while
    // skipping_ is set.
    int skip_depth_ = 0;

    // The whole schema: a key not named here gives any, which makes its value ignored whatever its
    // type. To read a further field, add it here and store it in the callback for its type.
    static Expect field_kind(Expect record, const std::string& k) {
        switch (record) {
        case Expect::root:
            if (k == "start") return Expect::start;
            if (k == "end") return Expect::end;
            if (k == "error") return Expect::string;
            break;
        case Expect::start:
            if (k == "connected") return Expect::connected_list;
            break;
        case Expect::connected:
            if (k == "remote_host" || k == "local_host") return Expect::string;
            if (k == "remote_port" || k == "local_port") return Expect::port;
            break;
        case Expect::end:
            if (k == "sum" || k == "sum_received" || k == "sum_sent") return Expect::sum;
            break;
        case Expect::sum:
            if (k == "bits_per_second") return Expect::number;
            if (k == "bytes") return Expect::bytes;
            break;
        default:
            break;
        }
        return Expect::any;
    }

    bool in_array() const { return !skipping_ && !frames_.empty() && frames_.back().kind == Expect::connected_list; }

    // The callbacks for values start from this answer. No frame means the document itself is due,
    // a list wants another connection, and a record wants whatever its last key called for.
    Expect next_expect() const {
        if (skipping_) return Expect::any;
        if (frames_.empty()) return Expect::root;
        const Frame& f = frames_.back();
        if (f.kind == Expect::connected_list) return Expect::connected;
        return f.pending;
    }

    // To be called once for every finished value, scalar or container. A list has no pending field
    // to clear, since its elements are all of one kind.
    bool value_done() {
        if (!skipping_ && !frames_.empty() && frames_.back().kind != Expect::connected_list)
            frames_.back().pending = Expect::any;
        return true;
    }
    bool leave_skip() {
        if (--skip_depth_ == 0) {
            skipping_ = false;
            return value_done();
        }
        return true;
    }
    // For booleans and binary data, which no known field accepts: ignored under an unknown key, a
    // type error elsewhere.
    bool scalar(const std::string& what) {
        Expect e = next_expect();
        if (e == Expect::any) return value_done();
        return type_error(what, e);
    }
    // Returning false from a callback stops the parser, so the first problem is the one reported.
    bool type_error(const std::string& what, Expect e) {
        error = "invalid type: " + what + ", expected " + expected_name(e);
        return false;
    }
    const std::string* sum_slot() const {
        if (frames_.empty() || frames_.back().kind != Expect::sum) return nullptr;
        return &frames_.back().slot;
    }
    // "sum" is checked like the other two but matches neither name, so its figures are not stored.
    bool store_number(double v) {
        if (const std::string* slot = sum_slot(); slot && frames_.back().key == "bits_per_second") {
            if (*slot == "sum_sent") report.sent_bps = v;
            else if (*slot == "sum_received") report.received_bps = v;
        }
        return value_done();
    }
    bool store_bytes(std::uint64_t v) {
        if (const std::string* slot = sum_slot(); slot && frames_.back().key == "bytes") {
            if (*slot == "sum_sent") report.sent_bytes = v;
            else if (*slot == "sum_received") report.received_bytes = v;
        }
        return value_done();
    }
};

}  // namespace

std::string iperf_result_json(const IperfResult& r) {
    ordered_json j;
    j["server"] = r.server;
    j["port"] = r.port;
    j["duration"] = r.duration;
    j["direction"] = r.direction;
    j["protocol"] = "tcp";
    j["success"] = r.success;
    j["error"] = opt(r.error);
    j["testTimeMs"] = r.test_time_ms;
    j["sentBytes"] = opt(r.sent_bytes);
    j["sentBps"] = opt(r.sent_bps);
    j["receivedBytes"] = opt(r.received_bytes);
    j["receivedBps"] = opt(r.received_bps);
    j["senderMbps"] = opt(r.sender_mbps);
    j["receiverMbps"] = opt(r.receiver_mbps);
    j["rawOutput"] = opt(r.raw_output);
    return text::dump(j);
}

IperfDirection parse_iperf_direction(std::string_view direction) {
    std::string lower = text::to_lower(direction);
    if (lower == "download") return IperfDirection::download;
    if (lower == "bidir" || lower == "bidirectional") return IperfDirection::bidirectional;
    return IperfDirection::upload;
}

// Gives the one spelling used in answers: a test asked for as "bidir" is reported as
// "bidirectional".
std::string_view iperf_direction_name(IperfDirection d) {
    switch (d) {
    case IperfDirection::download: return "download";
    case IperfDirection::bidirectional: return "bidirectional";
    case IperfDirection::upload: break;
    }
    return "upload";
}

// The client sends by default. -R makes the server send, so a 10 second download from HOST
// becomes: -c HOST -p 5201 -t 10 -J -R. Each argument is its own element.
ProgramCommand build_iperf_command(std::string_view program, std::string_view server, std::uint16_t port,
                                   std::uint32_t duration, IperfDirection direction) {
    ProgramCommand cmd{std::string(program),
                       {"-c", std::string(server), "-p", std::to_string(port), "-t", std::to_string(duration), "-J"}};
    if (direction == IperfDirection::download) cmd.args.emplace_back("-R");
    if (direction == IperfDirection::bidirectional) cmd.args.emplace_back("--bidir");
    return cmd;
}

Result<IperfReport> parse_iperf_report(std::string_view json_text) {
    ReportReader reader;
    // The last argument asks for strict parsing: anything but white space after the JSON value is
    // an error.
    bool ok = nlohmann::json::sax_parse(json_text, &reader, nlohmann::json::input_format_t::json, true);
    if (!ok) return fail(reader.error.empty() ? std::string("invalid report") : reader.error);
    return reader.report;
}

// Leaves every measured figure unset, so a failure cannot be mistaken for a test that measured
// zero.
IperfResult iperf_failure_result(std::string_view server, std::uint16_t port, std::uint32_t duration,
                                 std::string_view direction, double elapsed_ms, std::string error,
                                 std::optional<std::string> raw_output) {
    IperfResult r;
    r.server = std::string(server);
    r.port = port;
    r.duration = duration;
    r.direction = std::string(direction);
    r.success = false;
    r.error = std::move(error);
    r.test_time_ms = elapsed_ms;
    r.raw_output = std::move(raw_output);
    return r;
}

// The order of the checks matters. A cancelled or killed run may have left half a report, which
// would otherwise be shown as a parse error instead of the real reason.
IperfResult iperf_result_from_output(std::string_view server, std::uint16_t port, std::uint32_t duration,
                                     IperfDirection direction, double elapsed_ms, const Result<base::CommandOutput>& ran) {
    std::string_view name = iperf_direction_name(direction);
    auto failure = [&](std::string error, std::optional<std::string> raw) {
        return iperf_failure_result(server, port, duration, name, elapsed_ms, std::move(error), std::move(raw));
    };
    if (!ran) {
        const std::string& why = ran.error();
        bool missing = why.find("No such file") != std::string::npos || why.find("not found") != std::string::npos;
        return failure(missing ? kNotInstalled : why, std::nullopt);
    }
    const base::CommandOutput& out = *ran;
    if (out.stopped) {
        return failure(std::string(kIperfCancelled), out.stdout.empty() ? std::nullopt : std::optional(out.stdout));
    }
    if (ran->killed_at_limit) {
        // The limit named here must stay the same as the one run_iperf passes to run_program, or
        // the text would state a wrong time.
        return failure(killed_at_limit_text("iperf3", std::chrono::seconds(duration) + std::chrono::seconds(30)),
                       out.stdout.empty() ? out.stderr : out.stdout);
    }
    // A failed run that did print something goes on to the parser, because with -J iperf3 puts its
    // error into the report on stdout.
    if (!out.success && out.stdout.empty()) {
        std::string error;
        if (out.stderr.find("not found") != std::string::npos || out.stderr.find("not recognized") != std::string::npos)
            error = kNotInstalled;
        else if (out.stderr.empty())
            error = "iperf3 exited with code " + std::to_string(out.code.value_or(-1));
        else
            error = std::string(text::trim(out.stderr));
        return failure(std::move(error), out.stderr);
    }
    auto report = parse_iperf_report(out.stdout);
    if (!report) return failure("Failed to parse iperf3 output: " + report.error(), out.stdout);
    // A report without an error counts as success even if it lacks the sums; those figures then
    // stay unset.
    if (report->error) return failure(*report->error, out.stdout);
    IperfResult r;
    r.server = std::string(server);
    r.port = port;
    r.duration = duration;
    r.direction = std::string(name);
    r.success = true;
    r.test_time_ms = elapsed_ms;
    r.sent_bytes = report->sent_bytes;
    r.sent_bps = report->sent_bps;
    r.received_bytes = report->received_bytes;
    r.received_bps = report->received_bps;
    // Decimal megabits: 941,000,000 bits per second gives 941.
    if (r.sent_bps) r.sender_mbps = *r.sent_bps / 1'000'000.0;
    if (r.received_bps) r.receiver_mbps = *r.received_bps / 1'000'000.0;
    r.raw_output = out.stdout;
    return r;
}

std::string find_iperf3_binary() {
    for (const char* path : {"/opt/homebrew/bin/iperf3", "/usr/local/bin/iperf3", "/usr/bin/iperf3"}) {
        struct stat st{};
        if (::stat(path, &st) == 0) return path;
    }
    return "iperf3";
}

namespace {

// Tests that Cancel can reach, by the id their caller gave them, and ids cancelled before
// their test registered (the newest few).
struct CancellableTests {
    std::mutex mutex;
    // A multimap because nothing stops two running tests from using the same id; a cancel then
    // stops both.
    std::multimap<std::string, std::shared_ptr<base::StopSignal>> running;
    // Oldest at the front. An id appears at most once and leaves when a test claims it or when
    // newer ids push it out.
    std::deque<std::string> cancelled_early;
};
constexpr std::size_t kCancelledEarlyKept = 32;

// One table for the whole process, made at the first call. Hold its mutex for any access to the
// members.
CancellableTests& cancellable_tests() {
    static base::NoDestructor<CancellableTests> tests;
    return *tests;
}

// Registers a test for its run; a test whose id was cancelled already starts stopped.
class CancellableTest {
public:
    // Looking for an early cancel and entering the running table happen under one lock. A cancel
    // thus comes either before, and is found here, or after, and finds the signal; it cannot fall
    // in between.
    explicit CancellableTest(const std::optional<std::string>& id) : id_(id.value_or("")) {
        if (id_.empty()) return;
        signal_ = std::make_shared<base::StopSignal>();
        auto& tests = cancellable_tests();
        std::lock_guard lock(tests.mutex);
        auto early = std::find(tests.cancelled_early.begin(), tests.cancelled_early.end(), id_);
        if (early != tests.cancelled_early.end()) {
            tests.cancelled_early.erase(early);
            signal_->request();
        }
        tests.running.emplace(id_, signal_);
    }
    ~CancellableTest() {
        if (!signal_) return;
        auto& tests = cancellable_tests();
        std::lock_guard lock(tests.mutex);
        auto [first, last] = tests.running.equal_range(id_);
        for (auto it = first; it != last; ++it) {
            // Compares signals, not ids, so a test takes out its own entry and leaves another test
            // with the same id reachable.
            if (it->second == signal_) {
                tests.running.erase(it);
                break;
            }
        }
    }
    CancellableTest(const CancellableTest&) = delete;
    CancellableTest& operator=(const CancellableTest&) = delete;

    // Null for a test without an id. The pointer is good only while this object lives.
    const base::StopSignal* signal() const { return signal_.get(); }

private:
    std::string id_;
    std::shared_ptr<base::StopSignal> signal_;
};

}  // namespace

bool cancel_iperf(const std::string& test_id) {
    if (test_id.empty()) return false;
    auto& tests = cancellable_tests();
    std::lock_guard lock(tests.mutex);
    auto [first, last] = tests.running.equal_range(test_id);
    // The table cannot tell a test yet to start from one already over, so the id of a finished
    // test is remembered too, and the next test using it would start stopped. Use a new id for
    // each test.
    if (first == last) {
        if (std::find(tests.cancelled_early.begin(), tests.cancelled_early.end(), test_id) == tests.cancelled_early.end()) {
            tests.cancelled_early.push_back(test_id);
            if (tests.cancelled_early.size() > kCancelledEarlyKept) tests.cancelled_early.pop_front();
        }
        return false;
    }
    for (auto it = first; it != last; ++it) it->second->request();
    return true;
}

IperfResult run_iperf(const std::string& server, std::uint16_t port, std::uint32_t duration,
                      const std::string& direction, const std::optional<std::string>& test_id) {
    // Refusals happen before anything is started: they report zero time and repeat the direction
    // as the caller wrote it.
    auto refuse = [&](std::string why) {
        return iperf_failure_result(server, port, duration, direction, 0, std::move(why), std::nullopt);
    };
    if (!nettools::is_valid_hostname(server)) return refuse("Invalid server address");
    if (port == 0) return refuse("Invalid port number");
    if (duration < 1 || duration > 600) return refuse("Duration must be between 1 and 600 seconds");
    IperfDirection dir = parse_iperf_direction(direction);

    static std::once_flag once;
    static std::string iperf3_path;
    auto start = Clock::now();
    // The search runs once per process, under call_once because tests may start on several
    // threads. Its result is kept even if iperf3 is installed elsewhere later.
    std::call_once(once, [] { iperf3_path = find_iperf3_binary(); });
    auto command = build_iperf_command(iperf3_path, server, port, duration, dir);
    // Must be declared before the run and outlive it: run_program gets a bare pointer to its
    // signal, and the destructor takes the test out of the table on every way out.
    CancellableTest cancellable(test_id);
    // iperf3 ends on its own after the test; well past that it is stuck.
    auto ran = run_program(command, std::chrono::seconds(duration) + std::chrono::seconds(30), cancellable.signal());
    double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return iperf_result_from_output(server, port, duration, dir, elapsed, ran);
}

}  // namespace nettools
