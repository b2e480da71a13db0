/*
 * Works from the loop's own CollectorLoopState, which holds timers and the adopted session, and
 * from the shared collector_state(), which holds settings and the current session id. Each tick's
 * time comes from ls.tick_now, while stored rows are stamped with now_ms(). Session upkeep
 * compares the wanted id with the current one, then closes, resumes or creates rows before
 * publishing the new id. For the obstruction map, check_stored_obstruction must first set its
 * flag, or obstruction_capture_due stays false; store_obstruction_map then validates, compresses
 * and inserts one answer. Failures are logged or returned as text.
 */
#include "collector/snapshots.hpp"

#include <zstd.h>

#include <array>
#include <bit>
#include <iostream>
#include <memory>

#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "collector/async_wait.hpp"
#include "collector/json_read.hpp"
#include "collector/poll_parts.hpp"
#include "collector/state.hpp"
#include "position/latest_fix.hpp"
#include "position/weather.hpp"
#include "store/database.hpp"
#include "store/sessions.hpp"
#include "store/snapshots.hpp"

namespace collector {

using nlohmann::json;

namespace {

std::string two_digits(unsigned v) {
    std::string s = std::to_string(v);
    return v < 10 ? "0" + s : s;
}

// Publishes the id and remembers which date and device it stands for, which lets
// maintain_auto_session return early on later ticks. It runs only once the row is known to exist
// or the id is already current, and it clears the retry delay left by an earlier failure.
void adopt_auto_session(CollectorLoopState& ls, const std::string& id,
                        const std::chrono::year_month_day& today) {
    auto& st = collector_state();
    if (st.session_id.get() != id) st.session_id.set(id);
    ls.auto_session_date = today;
    ls.auto_session_device = st.device_id.get();
    ls.auto_session_retry_at.reset();
}

void close_auto_session(store::Database& db, const std::string& id) {
    // The count is taken at closing time and goes into the summary, so 1200 stored samples give
    // {"dataPoints":1200}. A failed update is only logged, and the caller carries on to the next
    // session.
    std::int64_t n = store::session_sample_count(db, id);
    store::SessionUpdate u;
    u.status = "complete";
    u.end_time = now_ms();
    u.summary_json = "{\"dataPoints\":" + std::to_string(n) + "}";
    if (auto r = store::update_session_fields(db, id, u))
        std::cerr << "[Collector] Auto-session closed: " << base::log_text(id) << " (" << n << " samples)" << std::endl;
    else
        std::cerr << "[Collector] Auto-session close failed for " << base::log_text(id) << ": " << r.error() << std::endl;
}

// Removes every occurrence of the key, so no diagnostic line can carry it.
std::string without_secret(std::string text, const std::string& secret) {
    // An empty search text matches at every position, so without this return the loop below would
    // never end.
    if (secret.empty()) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "***");
    return text;
}

// A JSON integer that fits 32 bits; anything else reads as 0.
std::int32_t read_dimension(const json& payload, std::string_view a, std::string_view b) {
    const json* v = member_either(payload, a, b);
    if (!v || !v->is_number_integer()) return 0;
    // Unsigned values are checked on their own because one above the signed 64-bit range would
    // change its value when read as int64. For example, 4294967296 exceeds INT32_MAX and gives 0,
    // while 123 passes through.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT32_MAX) ? static_cast<std::int32_t>(u) : 0;
    }
    auto i = v->get<std::int64_t>();
    return i >= INT32_MIN && i <= INT32_MAX ? static_cast<std::int32_t>(i) : 0;
}

// A zstd context must be released by its own library call; as a unique_ptr deleter this also
// covers the early error returns in compress_snr_grid.
struct CctxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

}  // namespace

// The same date and device give the same id, which is how a session is found again and resumed
// after a restart. Month and day are padded to two digits, so 7 March 2026 gives
// "auto_2026-03-07_" followed by the device.
std::string auto_session_id(const std::chrono::year_month_day& date, const std::string& device) {
    return "auto_" + std::to_string(static_cast<int>(date.year())) + "-" +
           two_digits(static_cast<unsigned>(date.month())) + "-" +
           two_digits(static_cast<unsigned>(date.day())) + "_" + device;
}

std::string auto_session_name(const std::chrono::year_month_day& date) {
    static constexpr std::array<const char*, 12> months = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    unsigned m = static_cast<unsigned>(date.month());
    // The day is not padded here, unlike in the id: "7 March 2026". A month outside 1 to 12 leaves
    // the name empty instead of reading past the table.
    return std::to_string(static_cast<unsigned>(date.day())) + " " +
           (m >= 1 && m <= 12 ? months[m - 1] : "") + " " + std::to_string(static_cast<int>(date.year()));
}

void maintain_auto_session(CollectorLoopState& ls) {
    auto& st = collector_state();
    const auto today = collector_clock().local_date();
    const std::optional<std::string> current = st.session_id.get();
    const std::string device = st.device_id.get();
    std::optional<std::string> adopted;
    // Rebuilds the adopted id from its two parts; if either is unset, nothing counts as adopted
    // and the full path below runs.
    if (ls.auto_session_device && ls.auto_session_date)
        adopted = auto_session_id(*ls.auto_session_date, *ls.auto_session_device);

    // Kept only while the adopted session is still the one samples carry: once a user's own
    // session has come and gone, the automatic one is closed or resumed below.
    if (adopted && ls.auto_session_date == today && *ls.auto_session_device == device && current == adopted)
        return;
    // After a failed lookup, resume or insert, the database is left alone until the five-second
    // delay has passed.
    if (ls.auto_session_retry_at && *ls.auto_session_retry_at > ls.tick_now) return;
    if (device.empty()) {
        ls.auto_session_retry_at.reset();
        return;
    }
    const std::string id = auto_session_id(today, device);
    // The right session is already current but not recorded as adopted in the loop state, so it is
    // taken over without touching its row.
    if (current && *current == id) {
        adopt_auto_session(ls, id, today);
        return;
    }
    if (current && !current->starts_with("auto_")) return;  // the user's own session
    store::Database* db = store::peek_database();
    if (!db) return;

    std::optional<std::string> to_close = current;
    // Covers a user's session that ran past midnight. If the 14th was adopted, the user's session
    // ended on the 15th and no session is current, the 14th's automatic session is still to be
    // closed. When the adopted id equals today's, it is resumed below instead.
    if (!to_close && adopted && *adopted != id) to_close = adopted;
    if (to_close) {
        close_auto_session(*db, *to_close);
        // Forgetting the closed session here matters if a step below fails: the next attempt must
        // not treat it as still adopted.
        ls.auto_session_device.reset();
        ls.auto_session_date.reset();
    }

    // Two levels of answer: the outer result says whether the query worked, the inner optional
    // whether a row with this id exists. Only a successful query without a row leads to an insert.
    auto found = store::get_session_row(*db, id);
    if (!found) {
        std::cerr << "[Collector] Auto-session lookup failed: " << found.error() << std::endl;
        ls.auto_session_retry_at = ls.tick_now + std::chrono::seconds(5);
        return;
    }
    if (*found) {
        store::SessionUpdate u;
        u.status = "recording";
        if (auto r = store::update_session_fields(*db, id, u); !r) {
            std::cerr << "[Collector] Auto-session resume failed: " << r.error() << std::endl;
            ls.auto_session_retry_at = ls.tick_now + std::chrono::seconds(5);
            return;
        }
        std::cerr << "[Collector] Auto-session resumed: " << base::log_text(id) << std::endl;
    } else {
        store::SessionRow row;
        row.id = id;
        row.device_id = device;
        row.name = auto_session_name(today);
        row.start_time = now_ms();
        row.status = "recording";
        row.type = "auto";
        row.polling_interval_ms = static_cast<std::int64_t>(st.poll_interval_ms.load());
        row.settings_json = R"({"weatherEnabled":false,"gpsEnabled":false})";
        if (auto r = store::insert_session_row(*db, row); !r) {
            std::cerr << "[Collector] Auto-session create failed: " << r.error() << std::endl;
            ls.auto_session_retry_at = ls.tick_now + std::chrono::seconds(5);
            return;
        }
        std::cerr << "[Collector] Auto-session created: " << base::log_text(id) << std::endl;
    }
    // Reached only after the row was resumed or inserted, so samples never start carrying an id
    // whose row could not be written.
    adopt_auto_session(ls, id, today);
}

asio::awaitable<void> weather_snapshot(CollectorLoopState& ls) {
    // The attempt is dated before anything can fail, so a missing key, a missing position or a
    // failed fetch also restarts the timer.
    ls.weather_at = ls.tick_now;
    auto& st = collector_state();
    auto key = st.weather_key.get();
    if (!key) co_return;
    double lat = 0, lon = 0;
    // A position fix comes before the manually set one, and either counts only when both
    // coordinates are present.
    if (auto pos = position::latest_fix().fix.get(); pos.lat && pos.lon) {
        lat = *pos.lat;
        lon = *pos.lon;
    } else if (auto manual = st.manual_position.get(); manual.lat && manual.lon) {
        lat = *manual.lat;
        lon = *manual.lon;
    } else {
        co_return;
    }
    // The key and coordinates are captured by value, so the blocking fetch does not depend on
    // settings that may change while this coroutine waits. The local key also stays the one used,
    // so it is the right text to mask in the error lines.
    std::function<Result<std::string>()> fetch = [key = *key, lat, lon] {
        return position::fetch_current_weather(key, lat, lon);
    };
    auto weather = co_await await_blocking<Result<std::string>>(std::move(fetch));
    if (!weather) {
        std::cerr << "[Collector] Weather fetch failed: " << base::log_text(without_secret(weather.error(), *key)) << std::endl;
        co_return;
    }
    // exchange returns the previous value, so the message appears for the first successful fetch
    // and not again while the flag stays set.
    if (!st.weather_announced.exchange(true))
        std::cerr << "[Collector] Background weather polling active" << std::endl;
    store::Database* db = store::peek_database();
    if (!db) co_return;
    std::string device = st.device_id.get();
    if (device.empty()) device = "unknown";
    Result<void> r = store::insert_weather_snapshot(*db, device, now_ms(), *weather);
    if (!r)
        std::cerr << "[Collector] Weather snapshot write failed: Insert weather snapshot failed: "
                  << without_secret(r.error(), *key) << std::endl;
}

void check_stored_obstruction(CollectorLoopState& ls) {
    const std::string device = collector_state().device_id.get();
    // Returns with the flag still unset, so the check can be repeated once a device id is known.
    // After that the flag is set even if the query failed or no database was open.
    if (device.empty()) return;
    if (store::Database* db = store::peek_database()) {
        auto newest = store::newest_obstruction_snapshot_time(*db, device);
        if (!newest) {
            std::cerr << "[Collector] Obstruction snapshot DB check failed: Query latest obstruction "
                         "snapshot failed: "
                      << newest.error() << std::endl;
        } else if (*newest) {
            // A snapshot from the future (the clock was set back) cannot date anything: ignored.
            std::int64_t age = now_ms() - **newest;
            // A snapshot three hours old has an age of 10,800,000 ms, which moves the timer back
            // 10,800 s and makes the next capture due three hours sooner. One a day old or more
            // leaves the timer as it is. Each call shifts the timer again, so it should not be
            // repeated once the flag is set.
            if (age >= 0 && age < 86'400'000) ls.obstruction_at -= std::chrono::seconds(age / 1000);
        }
    }
    ls.obstruction_checked = true;
}

Result<CompressedGrid> compress_snr_grid(const json& snr) {
    CompressedGrid out;
    std::string raw;
    raw.reserve(snr.size() * 4);
    for (const auto& v : snr) {
        float f = v.is_number() ? static_cast<float>(v.get<double>()) : -1.0f;
        auto bits = std::bit_cast<std::uint32_t>(f);
        // Shifting from the lowest byte up fixes the order whatever the host's own. The filler -1
        // has the bits 0xBF800000 and is written as 00 00 80 BF.
        for (int i = 0; i < 4; ++i) raw.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    out.raw_size = raw.size();

    std::unique_ptr<ZSTD_CCtx, CctxFree> cctx(ZSTD_createCCtx());
    if (!cctx) return fail("zstd compression failed: out of memory");
    std::size_t rc = ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, 3);
    if (ZSTD_isError(rc)) return fail(std::string("zstd compression failed: ") + ZSTD_getErrorName(rc));
    std::array<char, 32 * 1024> chunk;
    ZSTD_inBuffer in{raw.data(), raw.size(), 0};
    for (;;) {
        ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
        // ZSTD_e_end asks for the frame to be finished, and the return value is what remains to be
        // flushed. The loop empties the 32 KiB chunk into the blob until that is 0; stopping
        // earlier would leave a truncated frame.
        std::size_t left = ZSTD_compressStream2(cctx.get(), &o, &in, ZSTD_e_end);
        if (ZSTD_isError(left)) return fail(std::string("zstd compression failed: ") + ZSTD_getErrorName(left));
        out.blob.append(chunk.data(), o.pos);
        if (left == 0) break;
    }
    return out;
}

Result<CompressedGrid> store_obstruction_map(const std::string& device, std::string_view answer_text) {
    auto parsed = base::parse_json_checked(answer_text);
    if (!parsed) return fail("bad JSON: " + parsed.error());
    const json answer = std::move(*parsed);
    const json& map = payload_of(answer, "dishGetObstructionMap", "dish_get_obstruction_map");
    const json* snr = map.is_object() && map.contains("snr") ? &map["snr"] : nullptr;
    if (!snr || !snr->is_array()) return fail("missing snr array");
    if (snr->empty()) return fail("empty SNR data");
    std::int32_t rows = read_dimension(map, "numRows", "num_rows");
    std::int32_t cols = read_dimension(map, "numCols", "num_cols");
    // Multiplied in 64 bits because two 32-bit dimensions can overflow 32. A 123 by 123 grid needs
    // 15129 values; a missing dimension reads as 0 and so cannot match the non-empty array.
    std::int64_t cells = static_cast<std::int64_t>(rows) * cols;
    if (static_cast<std::int64_t>(snr->size()) != cells)
        return fail("SNR array length " + std::to_string(snr->size()) + " != " + std::to_string(rows) +
                    "\u00d7" + std::to_string(cols) + " = " + std::to_string(cells));
    auto grid = compress_snr_grid(*snr);
    if (!grid) return fail(grid.error());
    store::Database* db = store::peek_database();
    if (!db) return fail("database not initialised");
    auto min_elevation = read_number_either(map, "minElevationDeg", "min_elevation_deg");
    auto max_theta = read_number_either(map, "maxThetaDeg", "max_theta_deg");
    // The fraction stays read-locked until the row is written; the loop is its only writer.
    Result<void> r = collector_state().obstruction_fraction.read([&](const std::optional<double>& fraction) {
        // The blob is not moved out, because the same grid is returned to the caller after the
        // insert.
        return store::insert_obstruction_snapshot(
            *db, {device, now_ms(), fraction, rows, cols, grid->blob, min_elevation, max_theta});
    });
    if (!r) return fail("Insert obstruction snapshot failed: " + r.error());
    return grid;
}

bool obstruction_capture_due(const CollectorLoopState& ls) {
    if (!ls.obstruction_checked || ls.dish_offline) return false;
    // A retry time equal to this tick no longer blocks; only one still ahead does.
    if (ls.obstruction_retry_at && ls.tick_now < *ls.obstruction_retry_at) return false;
    return elapsed_s(ls.obstruction_at, ls.tick_now) >= 86'400;
}

}  // namespace collector
