#include "store/charts.hpp"

#include <charconv>
#include <cmath>

namespace store {

Result<ChartPoint> map_chart_point_row(const Stmt& row) {
    ChartPoint p;
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    p.timestamp = *ts;
    std::optional<double>* floats[] = {&p.download, &p.upload, &p.latency, &p.drop_rate, &p.power};
    for (int i = 0; i < 5; ++i) {
        auto v = row.col_opt_f64(i + 1);
        if (!v) return fail(v.error());
        *floats[i] = *v;
    }
    auto sats = row.col_opt_i64(6);
    if (!sats) return fail(sats.error());
    if (*sats) p.satellites = static_cast<double>(**sats);
    return p;
}

Result<ChartPoint> map_chart_bucket_row(const Stmt& row) {
    ChartPoint p;
    auto ts = row.col_i64(0);
    if (!ts) return fail(ts.error());
    p.timestamp = *ts;
    std::optional<double>* floats[] = {&p.download, &p.upload,     &p.latency,     &p.drop_rate,
                                       &p.power,    &p.satellites, &p.latency_min, &p.latency_max};
    for (int i = 0; i < 8; ++i) {
        auto v = row.col_opt_f64(i + 1);
        if (!v) return fail(v.error());
        *floats[i] = *v;
    }
    return p;
}

void append_json_number(std::string& out, std::optional<double> v) {
    if (!v || !std::isfinite(*v)) {
        out += "null";
        return;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
    std::string_view s(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    out += s;
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

std::string write_chart_points_json(const std::vector<ChartPoint>& points) {
    std::string out;
    out.reserve(128);
    out += '[';
    bool first = true;
    for (const ChartPoint& p : points) {
        if (!first) out += ',';
        first = false;
        out += "{\"timestamp\":";
        out += std::to_string(p.timestamp);
        out += ",\"download\":";
        append_json_number(out, p.download);
        out += ",\"upload\":";
        append_json_number(out, p.upload);
        out += ",\"latency\":";
        append_json_number(out, p.latency);
        out += ",\"dropRate\":";
        append_json_number(out, p.drop_rate);
        out += ",\"power\":";
        append_json_number(out, p.power);
        out += ",\"satellites\":";
        append_json_number(out, p.satellites);
        out += ",\"latencyMin\":";
        append_json_number(out, p.latency_min);
        out += ",\"latencyMax\":";
        append_json_number(out, p.latency_max);
        out += '}';
    }
    out += ']';
    return out;
}

}  // namespace store
