#include "store/retention.hpp"

#include <chrono>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "store/json_out.hpp"
#include "store/stats.hpp"

namespace store {

namespace {

std::int32_t read_days(Database& db, const char* sql, std::optional<std::int64_t> param, std::int32_t fallback) {
    Conn c = db.lock();
    auto st = c.prepare(sql);
    if (!st) return fallback;
    if (param && !st->bind_all(*param)) return fallback;
    auto row = st->step();
    if (!row || !*row) return fallback;
    auto v = st->col_i32(0);
    return v ? *v : fallback;
}

Result<void> store_days(Database& db, const char* id, std::int32_t days, const char* lead) {
    const std::string text = std::to_string(days);
    Conn c = db.lock();
    Result<void> r = c.run("INSERT INTO sessions (id, device_id, name, start_time, status, type, summary_json) "
                           "VALUES (?2, '__system', NULL, 0, 'system', 'system', ?1) "
                           "ON CONFLICT(id) DO UPDATE SET summary_json = ?1",
                           text, id);
    if (!r) return fail(lead + r.error());
    return {};
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Result<std::int64_t> delete_rows(Conn& c, const char* sql, std::int64_t cutoff, const char* lead) {
    Result<void> r = c.run(sql, cutoff);
    if (!r) return fail(lead + r.error());
    return c.changes();
}

void run_once(const char* lead) {
    auto db = get_database();
    if (!db) return;
    auto r = run_retention_cleanup(**db, read_retention_days(**db));
    if (!r) std::cerr << lead << r.error() << '\n';
}

}  // namespace

std::int32_t read_retention_days(Database& db) {
    return read_days(db,
                     "SELECT COALESCE((SELECT CAST(summary_json AS INTEGER) FROM sessions "
                     "WHERE id = '__retention_config'), ?1)",
                     14, 14);
}

Result<void> set_retention_days(Database& db, std::int32_t days) {
    return store_days(db, "__retention_config", days, "Set retention failed: ");
}

std::int32_t read_session_retention_days(Database& db) {
    return read_days(db,
                     "SELECT COALESCE((SELECT CAST(summary_json AS INTEGER) FROM sessions "
                     "WHERE id = '__session_retention_config'), 0)",
                     std::nullopt, 0);
}

Result<void> set_session_retention_days(Database& db, std::int32_t days) {
    return store_days(db, "__session_retention_config", days, "Set session retention failed: ");
}

Result<std::int64_t> run_retention_cleanup(Database& db, std::int32_t days, std::int64_t now) {
    {
        Conn c = db.lock();
        auto r = delete_rows(c, "DELETE FROM router_metrics WHERE timestamp < ?1", now - ROUTER_METRICS_RETENTION_MS,
                             "Retention router metrics cleanup failed: ");
        if (!r) return fail(r.error());
    }
    if (days < 1) return 0;
    const std::int64_t cutoff = now - static_cast<std::int64_t>(days) * DAY_MS;

    Conn c = db.lock();
    struct Step {
        const char* sql;
        const char* lead;
    };
    // An automatic session takes the rows that carry its id with it: nothing else would
    // ever delete them, and no list shows them once the session is gone.
    static constexpr const char* expiring_auto = "SELECT id FROM sessions WHERE type = 'auto' AND start_time < ?1";
    static const std::string auto_samples =
        std::string("DELETE FROM telemetry_samples WHERE session_id IN (") + expiring_auto + ")";
    static const std::string auto_pings = std::string("DELETE FROM ping_samples WHERE session_id IN (") + expiring_auto + ")";
    static const std::string auto_router =
        std::string("DELETE FROM router_snapshots WHERE session_id IN (") + expiring_auto + ")";
    const Step steps[] = {
        {"DELETE FROM telemetry_samples WHERE timestamp < ?1 AND session_id IS NULL", "Retention cleanup failed: "},
        {"DELETE FROM ping_samples WHERE timestamp < ?1 AND session_id IS NULL", "Retention ping cleanup failed: "},
        {"DELETE FROM router_snapshots WHERE timestamp < ?1 AND session_id IS NULL", "Retention router cleanup failed: "},
        {auto_samples.c_str(), "Retention session cleanup failed: "},
        {auto_pings.c_str(), "Retention session cleanup failed: "},
        {auto_router.c_str(), "Retention session cleanup failed: "},
        {"DELETE FROM sessions WHERE type = 'auto' AND start_time < ?1", "Retention session cleanup failed: "},
    };
    std::int64_t total = 0;
    for (const Step& s : steps) {
        auto n = delete_rows(c, s.sql, cutoff, s.lead);
        if (!n) return fail(n.error());
        total += *n;
    }
    // In WAL mode the vacuum's truncation reaches the file only at a checkpoint, so a second
    // checkpoint follows it; without it the file (and its log) would not shrink at all.
    if (total > 0)
        (void)c.exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA incremental_vacuum; PRAGMA wal_checkpoint(TRUNCATE);");
    return total;
}

Result<std::int64_t> run_retention_cleanup(Database& db, std::int32_t days) {
    return run_retention_cleanup(db, days, now_ms());
}

Result<std::string> run_retention_cleanup_report(Database& db) {
    const auto before = database_file_sizes(db.path());
    auto deleted = run_retention_cleanup(db, read_retention_days(db));
    if (!deleted) return fail(deleted.error());
    const auto after = database_file_sizes(db.path());
    nlohmann::json out;
    out["afterBytes"] = after;
    out["beforeBytes"] = before;
    out["deletedRows"] = *deleted;
    return json_text(out);
}

void startup_retention() { run_once("Retention cleanup failed: "); }

void daily_retention_loop() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(86400));
        run_once("Daily retention cleanup failed: ");
    }
}

void start_retention_threads() {
    std::thread(startup_retention).detach();
    std::thread(daily_retention_loop).detach();
}

}  // namespace store
