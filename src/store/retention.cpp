/*
 * Deletes old rows from the store at start-up, once a day and on demand, and keeps the two day
 * settings beside it. Each setting is a number kept as text in summary_json of a sessions row of
 * type 'system', so the deletes of 'auto' sessions pass these rows by. A run works out a cutoff
 * from the days, deletes rows in batches, then the automatic sessions themselves, and last returns
 * freed pages to the file system. The session rows must go after the data they own: if a run fails
 * midway, the next one still finds the sessions and finishes the work.
 */
#include "store/retention.hpp"

#include <chrono>
#include <iostream>
#include <limits>
#include <vector>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "store/batches.hpp"
#include "store/json_out.hpp"
#include "store/stats.hpp"

namespace store {

namespace {

// A failure at any step is answered with `fallback` and not reported. Text that is not a number is
// no failure: SQLite casts it to 0, and that 0 is returned.
std::int32_t read_days(Database& db, const char* sql, std::optional<std::int64_t> param, std::int32_t fallback) {
    Conn c = db.read();
    auto st = c.prepare(sql);
    if (!st) return fallback;
    // Only a statement with a ?1 gets a value bound; the others pass nullopt.
    if (param && !st->bind_all(*param)) return fallback;
    auto row = st->step();
    if (!row || !*row) return fallback;
    auto v = st->col_i32(0);
    return v ? *v : fallback;
}

// The first call inserts the pseudo row, later ones change only its summary_json. The type
// 'system' matters: with start_time 0 the row is older than any usual cutoff, and as an 'auto' row
// it would be deleted by the next cleanup. The number is stored unchecked, zero and negative
// values included.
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

// The caller's lock must span both calls, because changes() tells of the latest statement on the
// connection.
Result<std::int64_t> delete_rows(Conn& c, const char* sql, std::int64_t cutoff, const char* lead) {
    Result<void> r = c.run(sql, cutoff);
    if (!r) return fail(lead + r.error());
    return c.changes();
}

// Hands freed pages back to the file system a slice at a time. In WAL mode the vacuum's
// truncation reaches the file only at a checkpoint, so one follows it; without it the file
// (and its log) would not shrink at all.
void reclaim_space(Database& db) {
    db.checkpoint(true);
    // A file made without auto-vacuum keeps its free pages whatever we ask: stop once the
    // count no longer falls.
    std::int64_t before = std::numeric_limits<std::int64_t>::max();
    // Each pass frees at most 256 pages under its own lock. With 600 free pages the counts read
    // are 600, 344, 88 and 0, so three vacuums run. If the vacuum frees nothing, the second pass
    // reads 600 again and stops. The starting value of `before` keeps the comparison from ending
    // the first pass.
    for (;;) {
        {
            Conn c = db.lock();
            auto st = c.prepare("PRAGMA freelist_count");
            if (!st) break;
            auto row = st->step();
            // A count that cannot be read becomes 0 and ends the loop.
            const std::int64_t free_pages = row && *row ? st->col_i64(0).value_or(0) : 0;
            st->reset();
            if (free_pages < 1 || free_pages >= before) break;
            before = free_pages;
            if (!c.exec("PRAGMA incremental_vacuum(256)")) break;
        }
        // Stands outside the block so that the lock is already given up when other threads get
        // their turn.
        db.let_waiters_in();
    }
    db.checkpoint(true);
}

// Reads the setting afresh on each run, so a change takes effect without a restart. Without an
// open database the run is skipped silently; a failed cleanup is only logged, so the daily loop
// goes on.
void run_once(const char* lead) {
    auto db = get_database();
    if (!db) return;
    auto r = run_retention_cleanup(**db, read_retention_days(**db));
    if (!r) std::cerr << lead << base::log_text(r.error()) << '\n';
}

}  // namespace

// The default stands here twice: the bound 14 answers for a missing row or a NULL, the second 14
// for a failed read. Change both together.
std::int32_t read_retention_days(Database& db) {
    return read_days(db,
                     "SELECT COALESCE((SELECT CAST(summary_json AS INTEGER) FROM sessions "
                     "WHERE id = '__retention_config'), ?1)",
                     14, 14);
}

Result<void> set_retention_days(Database& db, std::int32_t days) {
    return store_days(db, "__retention_config", days, "Set retention failed: ");
}

// The default 0 is written into the SQL, so there is nothing to bind.
std::int32_t read_session_retention_days(Database& db) {
    return read_days(db,
                     "SELECT COALESCE((SELECT CAST(summary_json AS INTEGER) FROM sessions "
                     "WHERE id = '__session_retention_config'), 0)",
                     std::nullopt, 0);
}

Result<void> set_session_retention_days(Database& db, std::int32_t days) {
    return store_days(db, "__session_retention_config", days, "Set session retention failed: ");
}

// Stops at the first failure and leaves what earlier steps deleted as it is; a later run picks up
// the rest. The result counts data rows and session rows, but not the router metrics.
Result<std::int64_t> run_retention_cleanup(Database& db, std::int32_t days, std::int64_t now) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // Every delete runs in short transactions so no other statement waits long behind it.
    auto batched = [&](const BatchedDelete& d, std::int64_t first, std::int64_t last, const BatchParams& p,
                       const char* lead) -> Result<std::int64_t> {
        auto n = delete_in_batches(db, d, first, last, p);
        if (!n) return fail(lead + n.error());
        return n;
    };
    {
        // router_metrics has no index on time alone: its rows are walked in storage order.
        auto r = batched({"router_metrics", "rowid", "1", "timestamp < :cutoff"}, lowest, highest,
                         {std::nullopt, now - ROUTER_METRICS_RETENTION_MS}, "Retention router metrics cleanup failed: ");
        if (!r) return fail(r.error());
    }
    // A setting below 1 switches off the deletes by days. The router metrics have been pruned by
    // then, since their limit does not depend on the setting.
    if (days < 1) return 0;
    // 14 days give 1,209,600,000 ms. Even the largest 32-bit number of days comes to about 1.9e17
    // ms, well within 64 bits. A row exactly at the cutoff is kept.
    const std::int64_t cutoff = now - static_cast<std::int64_t>(days) * DAY_MS;

    // An automatic session takes the rows that carry its id with it: nothing else would
    // ever delete them, and no list shows them once the session is gone.
    std::vector<std::string> expiring;
    {
        // The ids are copied out and the lock ends with this block, so it is not held across the
        // long deletes that follow.
        Conn c = db.lock();
        auto st = c.prepare("SELECT id FROM sessions WHERE type = 'auto' AND start_time < ?1 ORDER BY id");
        Result<void> r = st ? st->bind_all(cutoff) : fail(st.error());
        if (!r) return fail("Retention session cleanup failed: " + r.error());
        auto ids = collect_rows(*st, [](Stmt& s) { return s.col_text(0); });
        if (!ids) return fail("Retention session cleanup failed: " + ids.error());
        expiring = std::move(*ids);
    }

    std::int64_t total = 0;
    auto add = [&total](const Result<std::int64_t>& n) -> Result<void> {
        if (!n) return fail(n.error());
        total += *n;
        return {};
    };
    // The first value fills :id, the second :cutoff; each delete sets only the one its conditions
    // use.
    const BatchParams by_cutoff{std::nullopt, cutoff};
    // The range ends at cutoff - 1 to match the strict `<` of the other deletes. Rows of manual
    // sessions have a session_id and so are kept whatever their age.
    if (auto r = add(batched({"telemetry_samples", "timestamp", "1", "session_id IS NULL"}, lowest, cutoff - 1,
                             by_cutoff, "Retention cleanup failed: "));
        !r)
        return fail(r.error());
    // ping_samples has no index on time or session alone: one walk in storage order takes
    // both the old unsessioned rows and those of expiring automatic sessions.
    if (auto r = add(batched({"ping_samples", "rowid", "1",
                              "(timestamp < :cutoff AND session_id IS NULL) OR session_id IN "
                              "(SELECT id FROM sessions WHERE type = 'auto' AND start_time < :cutoff)"},
                             lowest, highest, by_cutoff, "Retention ping cleanup failed: "));
        !r)
        return fail(r.error());
    // The index here is (session_id, timestamp), so the session condition goes in front of the
    // time range; telemetry_samples has an index on time alone and filters by session afterwards.
    if (auto r = add(batched({"router_snapshots", "timestamp", "session_id IS NULL", "1"}, lowest, cutoff - 1,
                             by_cutoff, "Retention router cleanup failed: "));
        !r)
        return fail(r.error());
    // The time range is left open on purpose: a session that began before the cutoff may hold rows
    // newer than it, and these must go too. Both tables are indexed by (session_id, timestamp), so
    // each id is a direct index range.
    for (const std::string& id : expiring) {
        const BatchParams by_id{id, std::nullopt};
        for (const char* table : {"telemetry_samples", "router_snapshots"}) {
            auto r = add(batched({table, "timestamp", "session_id = :id", "1"}, lowest, highest, by_id,
                                 "Retention session cleanup failed: "));
            if (!r) return fail(r.error());
        }
    }
    {
        // Comes last because the ping delete looks up expiring sessions in this table and the list
        // above was read from it.
        Conn c = db.lock();
        auto n = delete_rows(c, "DELETE FROM sessions WHERE type = 'auto' AND start_time < ?1", cutoff,
                             "Retention session cleanup failed: ");
        if (!n) return fail(n.error());
        total += *n;
    }
    // Router metrics are not in `total`, so a run that removed nothing else does not start the
    // vacuum.
    if (total > 0) reclaim_space(db);
    return total;
}

Result<std::int64_t> run_retention_cleanup(Database& db, std::int32_t days) {
    return run_retention_cleanup(db, days, now_ms());
}

// The cleanup reclaims space before it returns, so the second size already shows the shrinking.
// Writes by other threads in the meantime show in it as well.
Result<std::string> run_retention_cleanup_report(Database& db) {
    const auto before = database_file_sizes(db.path());
    auto deleted = run_retention_cleanup(db, read_retention_days(db));
    if (!deleted) return fail(deleted.error());
    const auto after = database_file_sizes(db.path());
    nlohmann::json out;
    out["afterBytes"] = after;
    out["beforeBytes"] = before;
    out["deletedRows"] = *deleted;
    return json_text(std::move(out));
}

void startup_retention() { run_once("Retention cleanup failed: "); }

// Sleeps first, since the start-up thread makes the first run. The next wait begins only when a
// run has ended, so the time of day drifts by the length of the runs.
void daily_retention_loop() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(86400));
        run_once("Daily retention cleanup failed: ");
    }
}

// Every call starts another pair of threads, and being detached they cannot be joined or stopped,
// so call it once.
void start_retention_threads() {
    std::thread(startup_retention).detach();
    std::thread(daily_retention_loop).detach();
}

}  // namespace store
