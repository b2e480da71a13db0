/*
 * Runs the system's ping program and turns the text it prints into results, for one request or for
 * a series. Both paths go through the same steps: strip brackets, refuse unfit targets, build the
 * arguments, run under a time limit, then parse. The parsers search for the English fragments that
 * Linux, BSD and Windows forms of ping print. Failures are carried inside the returned struct, and
 * the JSON writers turn absent values into null.
 */
#include "nettools/ping.hpp"

#include <cmath>

#include "nettools/text.hpp"

namespace nettools {
namespace {

using nlohmann::ordered_json;

using text::opt;

// A target that is refused before any program starts: it fails the character check, or it
// would reach the program as an option.
bool refused_target(std::string_view target) {
    // The empty test has to come before front(), which is undefined on an empty view.
    return !nettools::is_valid_hostname(target) || (!target.empty() && target.front() == '-');
}

// The reply limit is 2 s per request; a program still running well past that is stuck.
constexpr std::chrono::seconds kStuckAfter{60};

// The limit grows with the count so that a long series is not killed while it is still sending: 61
// s for one request, 160 s for 100.
std::chrono::milliseconds series_limit(std::uint32_t count) {
    // ping sends one request a second; add the reply wait and the stuck bound.
    return std::chrono::seconds(count) + kStuckAfter;
}

}  // namespace

std::string ping_result_json(const PingResult& r) {
    // ordered_json keeps insertion order, so the order of these assignments is the member order in
    // the text.
    ordered_json j;
    j["address"] = r.address;
    j["latencyMs"] = opt(r.latency);
    j["success"] = r.success;
    j["error"] = opt(r.error);
    j["output"] = opt(r.output);
    return text::dump(j);
}

ProgramCommand build_ping_command(std::string_view target, nettools::IpLiteralKind kind, std::uint32_t count) {
    ProgramCommand cmd{"ping", {"-c", std::to_string(count), "-W", "2"}};
    // Only an IPv6 literal forces the address family; for a host name the choice stays with ping.
    if (kind == nettools::IpLiteralKind::ipv6) cmd.args.emplace_back("-6");
    cmd.args.emplace_back(target);
    return cmd;
}

PingResult parse_ping_time(std::string_view address, const base::CommandOutput& output) {
    PingResult r;
    r.address = std::string(address);
    std::string_view out = output.stdout;
    // "time=12.3 ms" gives 12.3: the offset 5 skips "time=", and the numeric run stops at the
    // space.
    if (auto at = out.find("time="); at != std::string_view::npos) {
        r.latency = text::read_decimal(text::leading_numeric_run(out.substr(at + 5), true));
    } else if (out.find("time<1") != std::string_view::npos) {
        // "time<1" states only an upper bound, so the middle of 0 to 1 ms stands in for the
        // latency.
        r.latency = 0.5;
    }
    // Success rests on a latency having been read, not on the program's exit status.
    r.success = r.latency.has_value();
    if (!r.success && !output.stderr.empty()) r.error = std::string(text::trim(output.stderr));
    r.output = std::string(text::trim(output.stdout));
    return r;
}

PingResult run_system_ping(const std::string& address) {
    // ping gets the target without brackets, while each result carries the address as the caller
    // wrote it.
    std::string target(nettools::strip_ip_brackets(address));
    if (refused_target(target)) return PingResult{address, std::nullopt, false, "Invalid address", std::nullopt};
    auto command = build_ping_command(target, nettools::ip_literal_kind(target), 1);
    auto ran = run_program(command, series_limit(1));
    if (!ran) return PingResult{address, std::nullopt, false, ran.error(), std::nullopt};
    PingResult r = parse_ping_time(address, *ran);
    // A reply that was read before the kill still counts; the limit text replaces the error only
    // when there is no latency.
    if (ran->killed_at_limit && !r.success) r.error = killed_at_limit_text("ping", series_limit(1));
    return r;
}

std::string ping_stats_json(const PingStats& s) {
    ordered_json j;
    j["address"] = s.address;
    j["sent"] = s.sent;
    j["received"] = s.received;
    j["packetLoss"] = s.packet_loss;
    j["min"] = opt(s.min);
    j["avg"] = opt(s.avg);
    j["max"] = opt(s.max);
    j["success"] = s.success;
    j["error"] = opt(s.error);
    j["output"] = opt(s.output);
    return text::dump(j);
}

// The round-trip times and the output stay absent, and the loss is 100 percent even when count is
// 0.
PingStats failed_ping_stats(std::string_view address, std::uint32_t count, std::string message) {
    PingStats s;
    s.address = std::string(address);
    s.sent = count;
    s.received = 0;
    s.packet_loss = 100.0;
    s.success = false;
    s.error = std::move(message);
    return s;
}

// The count must not be 0, because the loss is divided by it; native_ping_multi clamps it first. A
// failed run that printed something is still parsed, since ping also reports failure when no reply
// came.
PingStats parse_ping_summary(std::string_view address, std::uint32_t count, const base::CommandOutput& output) {
    std::string_view out = output.stdout;
    if (!output.success && out.empty()) {
        return failed_ping_stats(address, count,
                                 output.stderr.empty() ? std::string("Ping command failed")
                                                    : std::string(text::trim(output.stderr)));
    }
    constexpr auto npos = std::string_view::npos;
    PingStats s;
    s.address = std::string(address);
    s.sent = count;

    // Linux and BSD round-trip line: "... min/avg/max[/mdev] = a/b/c[/d] ms".
    if (auto at = out.find("min/avg/max"); at != npos) {
        // "= 10.1/12.5/15.0/2.0 ms" splits into "10.1", "12.5", "15.0" and "2.0 ms". In the form
        // without a fourth value the third piece is "15.0 ms", which is why the maximum is cut to
        // its numeric run.
        if (auto eq = out.find('=', at); eq != npos) {
            std::string_view rest = text::trim(out.substr(eq + 1));
            std::vector<std::string_view> pieces;
            for (std::size_t start = 0;;) {
                auto slash = rest.find('/', start);
                pieces.push_back(rest.substr(start, slash == npos ? npos : slash - start));
                if (slash == npos) break;
                start = slash + 1;
            }
            if (pieces.size() >= 3) {
                s.min = text::read_decimal(text::trim(pieces[0]));
                s.avg = text::read_decimal(text::trim(pieces[1]));
                s.max = text::read_decimal(text::leading_numeric_run(pieces[2], true));
            }
        }
    }
    // Windows summary.
    if (!s.min) {
        // The outer optional is empty when the pattern is absent, the inner one when no number
        // could be read after it.
        auto after = [&](std::string_view pattern) -> std::optional<std::optional<double>> {
            auto at = out.find(pattern);
            if (at == npos) return std::nullopt;
            return text::read_decimal(text::leading_numeric_run(out.substr(at + pattern.size()), true));
        };
        auto min = after("Minimum = ");
        s.min = min ? *min : std::nullopt;
        if (auto max = after("Maximum = ")) s.max = *max;
        if (auto avg = after("Average = ")) s.avg = *avg;
    }

    // Recomputes the loss from the count, so both fields agree: 2 replies out of 3 give 33.33
    // percent.
    auto set_received = [&](std::uint32_t received) {
        s.received = received;
        s.packet_loss = ((static_cast<double>(count) - received) / count) * 100.0;
    };

    // Loss from the statistics line.
    auto loss_at = out.find("% packet loss");
    if (loss_at == npos) loss_at = out.find("% loss)");
    std::optional<double> loss;
    // The digits stand before the percent sign, so the number is read backwards from the match.
    if (loss_at != npos) loss = text::read_decimal(text::trailing_numeric_run(out.substr(0, loss_at)));
    if (!loss) {
        // Without a readable loss the series counts as fully lost, unless a reply count found
        // below overrides this.
        s.packet_loss = 100.0;
        s.received = 0;
    } else {
        s.packet_loss = *loss;
        // A loss of 33.3333 percent of 3 requests gives 2.000001, rounded to 2. The bounds below
        // keep the cast within range; a loss above 100 would make the value negative.
        double received = std::round(count * ((100.0 - *loss) / 100.0));
        s.received = received <= 0 ? 0u
                   : received >= 4294967295.0 ? 4294967295u
                   : static_cast<std::uint32_t>(received);
    }

    // Reply count: BSD, then Linux form.
    auto recv_at = out.find(" packets received");
    if (recv_at == npos) recv_at = out.find(" received,");
    // A printed reply count is exact, so it comes after the percentage and overwrites the
    // estimate. In "3 packets transmitted, 2 received," the last word before the match is "2".
    if (recv_at != npos) {
        std::string_view word = text::last_word(out.substr(0, recv_at));
        if (!word.empty())
            if (auto n = text::read_u32(word)) set_received(*n);
    }
    // Windows reply count.
    if (auto at = out.find("Received = "); at != npos) {
        if (auto n = text::read_u32(text::leading_numeric_run(out.substr(at + 11), false))) set_received(*n);
    }

    // Both an average and at least one reply are needed; either alone leaves the series
    // unsuccessful.
    s.success = s.avg.has_value() && s.received > 0;
    s.output = std::string(out);
    return s;
}

PingStats native_ping_multi(const std::string& address, std::uint32_t count) {
    count = std::clamp<std::uint32_t>(count, 1, 100);
    std::string target(nettools::strip_ip_brackets(address));
    if (refused_target(target)) {
        // Sent is 0 here because ping was never started; the failures below report the full count.
        PingStats s = failed_ping_stats(address, 0, "Invalid address");
        return s;
    }
    auto command = build_ping_command(target, nettools::ip_literal_kind(target), count);
    auto ran = run_program(command, series_limit(count));
    if (!ran) return failed_ping_stats(address, count, ran.error());
    // A killed series is reported as fully lost and its partial output is not parsed, unlike the
    // single ping.
    if (ran->killed_at_limit) return failed_ping_stats(address, count, killed_at_limit_text("ping", series_limit(count)));
    return parse_ping_summary(address, count, *ran);
}

}  // namespace nettools
