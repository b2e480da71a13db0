/*
 * Inserts samples, snapshots, metrics and events, and condenses raw telemetry into five-minute
 * rows. The four batch writers only supply SQL, error prefixes and a binding function; write_batch
 * runs them all in one transaction, so a batch is stored whole or not at all. Single-row writers
 * take the lock and run their statement directly. Batch failures also leave a classification in a
 * per-thread variable, which last_batch_fault hands to the caller. The two row mappers at the end
 * do not touch the connection and only read the row a statement stands on.
 */
#include "store/writers.hpp"

namespace store {

namespace {

// Written on failure only: a successful or empty batch leaves the value of an earlier failure in
// place, so it means something only right after an error. Being per thread, it cannot be
// overwritten by a batch failing on another thread.
thread_local WriteFault batch_fault = WriteFault::other;

// Error prefixes that tell a statement that could not be prepared from a row that could not be
// bound or inserted.
struct Leads {
    const char* prepare;
    const char* insert;
};

// One transaction per batch with one cached statement; any failure rolls the batch back.
template <class Row, class Bind>
Result<std::size_t> write_batch(Database& db, const std::vector<Row>& rows, const char* sql, Leads leads,
                                Bind&& bind_row) {
    // An empty batch succeeds without taking the lock or opening a transaction.
    if (rows.empty()) return 0;
    // Held until the function returns, so other users of the locked connection cannot slip
    // statements into the open transaction.
    Conn c = db.lock();
    // Each failure is classified at once: the rollback that follows resets the connection's error.
    if (auto r = c.exec("BEGIN DEFERRED"); !r) {
        batch_fault = c.fault();
        return fail("Transaction begin failed: " + r.error());
    }
    // The result is dropped because the caller should get the first error. SQLite may already have
    // rolled back by itself after some failures, and then this ROLLBACK fails harmlessly.
    auto rollback = [&] { (void)c.exec("ROLLBACK"); };
    std::optional<std::string> error;
    {
        auto st = c.cached(sql);
        if (!st) {
            batch_fault = c.fault();
            error = std::string(leads.prepare) + st.error();
        } else {
            // The first bad row ends the loop: if the second of three rows fails, the third is not
            // tried and the first is undone by the rollback.
            for (const Row& row : rows) {
                Result<void> r = bind_row(*st, row);
                if (r) r = st->run();
                if (!r) batch_fault = c.fault();
                // SQLite refuses new bindings on a statement that has been stepped but not reset,
                // so this runs after each row, whether it succeeded or not.
                st->reset();
                if (!r) {
                    error = std::string(leads.insert) + r.error();
                    break;
                }
            }
        }
    }  // the statement goes back to the cache before the rollback
    if (error) {
        rollback();
        return fail(*error);
    }
    // A COMMIT that fails, for example on a busy database, can leave the transaction open; without
    // the rollback the next BEGIN on this connection would fail.
    if (auto r = c.exec("COMMIT"); !r) {
        batch_fault = c.fault();
        rollback();
        return fail("Transaction commit failed: " + r.error());
    }
    return rows.size();
}

}  // namespace

WriteFault last_batch_fault() { return batch_fault; }

// The device is the same for the whole batch, while each sample carries its own session id. This
// statement lists timestamp before device_id, unlike the other batch inserts, and the binding
// order has to follow it.
Result<std::size_t> insert_telemetry_samples(Database& db, const std::string& device_id,
                                             const std::vector<TelemetrySample>& samples) {
    return write_batch(
        db, samples,
        "INSERT INTO telemetry_samples (timestamp, device_id, session_id, download, upload, latency, drop_rate, "
        "power, satellites, obstruction, gps_lat, gps_lon, gps_alt) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
        {"Prepare insert failed: ", "Insert sample failed: "}, [&](Stmt& st, const TelemetrySample& s) {
            return st.bind_all(s.timestamp, device_id, s.session_id, s.download, s.upload, s.latency, s.drop_rate,
                               s.power, s.satellites, s.obstruction, s.gps_lat, s.gps_lon, s.gps_alt);
        });
}

Result<std::size_t> insert_ping_samples(Database& db, const std::string& device_id,
                                        const std::vector<PingSample>& samples) {
    return write_batch(
        db, samples,
        "INSERT INTO ping_samples (device_id, session_id, timestamp, address, target_key, service, location, "
        "latency_ms, success) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
        {"Prepare ping insert failed: ", "Insert ping sample failed: "}, [&](Stmt& st, const PingSample& s) {
            // The flag is stored as the integer 1 or 0.
            return st.bind_all(device_id, s.session_id, s.timestamp, s.address, s.target_key, s.service, s.location,
                               s.latency_ms, static_cast<std::int64_t>(s.success ? 1 : 0));
        });
}

// Here one session id applies to the whole batch, because the rows have none of their own.
Result<std::size_t> insert_router_snapshots(Database& db, const std::string& device_id,
                                            const std::optional<std::string>& session_id,
                                            const std::vector<RouterSnapshotRow>& rows) {
    return write_batch(db, rows,
                       "INSERT INTO router_snapshots (session_id, device_id, timestamp, router_json) "
                       "VALUES (?1, ?2, ?3, ?4)",
                       {"Prepare router snapshot insert failed: ", "Insert router snapshot failed: "},
                       [&](Stmt& st, const RouterSnapshotRow& r) {
                           return st.bind_all(session_id, device_id, r.timestamp, r.router_json);
                       });
}

Result<std::size_t> insert_router_metrics(Database& db, const std::string& device_id,
                                          const std::vector<RouterMetricsRow>& rows) {
    return write_batch(
        db, rows,
        "INSERT INTO router_metrics (device_id, timestamp, dish_latency, pop_latency, pop_ipv6_latency, "
        "internet_latency, dish_drop, pop_drop, pop_ipv6_drop, internet_drop) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
        {"Prepare router metrics insert failed: ", "Router metrics insert failed: "},
        [&](Stmt& st, const RouterMetricsRow& r) {
            return st.bind_all(device_id, r.timestamp, r.dish_latency, r.pop_latency, r.pop_ipv6_latency,
                               r.internet_latency, r.dish_drop, r.pop_drop, r.pop_ipv6_drop, r.internet_drop);
        });
}

// The source column is always "collector" for events written here.
Result<void> insert_connection_event(Database& db, const std::string& device_id, std::int64_t timestamp,
                                     const std::string& event_type, const std::optional<std::string>& cause) {
    Conn c = db.lock();
    Result<void> r = c.run(
        "INSERT INTO connection_events (device_id, timestamp, event_type, source, cause) VALUES (?1, ?2, ?3, ?4, ?5)",
        device_id, timestamp, event_type, "collector", cause);
    if (!r) return fail("Insert connection event failed: " + r.error());
    return {};
}

Result<void> insert_firmware_event(Database& db, const std::string& device_id, std::int64_t timestamp,
                                   const std::string& firmware, const std::string& previous) {
    Conn c = db.lock();
    auto stmt = c.cached(
        "INSERT INTO firmware_events (device_id, timestamp, firmware, previous) "
        "VALUES (?1, ?2, ?3, ?4)");
    Result<void> r = stmt ? stmt->bind_all(device_id, timestamp, firmware, previous) : fail(stmt.error());
    if (r) r = stmt->run();
    return r;
}

// The duplicate test and the insert run under one lock, so no other user of the locked connection
// can add the same test in between. Without a router test id there is nothing to compare, and the
// call goes straight to the insert.
Result<bool> insert_speed_test_result(Database& db, const std::string& device_id,
                                      const std::optional<std::string>& session_id, std::int64_t timestamp,
                                      std::optional<std::int64_t> router_test_id,
                                      std::optional<double> download_avg, std::optional<double> download_peak,
                                      std::optional<double> upload_avg, std::optional<double> upload_peak,
                                      std::int64_t down_samples, std::int64_t up_samples,
                                      std::optional<std::int64_t> duration_ms) {
    Conn c = db.lock();
    if (router_test_id) {
        // A failing duplicate test lets the insert go ahead.
        auto st = c.cached(
            "SELECT EXISTS(SELECT 1 FROM speed_test_results WHERE device_id = ?1 AND router_test_id = ?2)");
        if (st && st->bind_all(device_id, *router_test_id)) {
            auto row = st->step();
            if (row && *row) {
                auto exists = st->col_i64(0);
                if (exists && *exists != 0) return false;
            }
        }
    }
    auto st = c.cached(
        "INSERT INTO speed_test_results (device_id, session_id, timestamp, router_test_id, download_avg, "
        "download_peak, upload_avg, upload_peak, latency, down_samples, up_samples, duration_ms, source) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)");
    // The function takes no latency, so nullopt fills the ninth place and keeps the later values
    // in step with their columns.
    Result<void> r = st ? st->bind_all(device_id, session_id, timestamp, router_test_id, download_avg, download_peak,
                                       upload_avg, upload_peak, std::nullopt, down_samples, up_samples, duration_ms,
                                       "manual")
                        : fail(st.error());
    if (r) r = st->run();
    if (!r) return fail("Insert speed test result failed: " + r.error());
    return true;
}

// Integer division by 300000 ms finds the bucket: samples at 900000 and 1100000 share bucket
// 900000, and one at 1200000 starts the next. OR IGNORE skips a bucket that collides with a stored
// row under a uniqueness rule, so the old figures stay. Bounds should therefore fall on bucket
// edges, or a partly filled bucket may be kept. AVG and COUNT of a column skip NULLs: latencies
// 20, NULL and 40 give an average of 30, a latency_count of 2 and a sample_count of 3.
Result<std::int64_t> rollup_telemetry_5min(Database& db, const std::string& device_id, std::int64_t from_ms,
                                           std::int64_t to_ms) {
    Conn c = db.lock();
    Result<void> r = c.run(
        "INSERT OR IGNORE INTO telemetry_5min (device_id, bucket_ts, sample_count, avg_download, max_download, "
        "avg_upload, max_upload, avg_latency, min_latency, max_latency, avg_drop_rate, max_drop_rate, avg_power, "
        "avg_satellites, avg_obstruction, max_obstruction, download_count, upload_count, latency_count, "
        "drop_rate_count, power_count, satellites_count) "
        "SELECT device_id, (timestamp / 300000) * 300000, COUNT(*), AVG(download), MAX(download), AVG(upload), "
        "MAX(upload), AVG(latency), MIN(latency), MAX(latency), AVG(drop_rate), MAX(drop_rate), AVG(power), "
        "AVG(satellites), AVG(obstruction), MAX(obstruction), COUNT(download), COUNT(upload), COUNT(latency), "
        "COUNT(drop_rate), COUNT(power), COUNT(satellites) "
        "FROM telemetry_samples WHERE device_id = ?1 AND timestamp >= ?2 AND timestamp < ?3 "
        "GROUP BY device_id, (timestamp / 300000)", device_id, from_ms, to_ms);
    if (!r) return fail("5-min aggregation failed: " + r.error());
    // Read while the lock is still held, since another statement on the connection would change
    // the count. Ignored buckets are not included.
    return c.changes();
}

// Expects the device id in column 0 and an integer in column 1, with the statement already on a
// row. The first unreadable column decides the error.
Result<std::pair<std::string, std::int64_t>> map_device_bucket_row(const Stmt& row) {
    auto device = row.col_text(0);
    if (!device) return fail(device.error());
    auto bucket = row.col_i64(1);
    if (!bucket) return fail(bucket.error());
    return std::pair{std::move(*device), *bucket};
}

// Like the mapper above, with a second integer in column 2; the query must select the device, the
// first time and the last time in that order.
Result<std::tuple<std::string, std::int64_t, std::int64_t>> map_device_range_row(const Stmt& row) {
    auto device = row.col_text(0);
    if (!device) return fail(device.error());
    auto first = row.col_i64(1);
    if (!first) return fail(first.error());
    auto last = row.col_i64(2);
    if (!last) return fail(last.error());
    return std::tuple{std::move(*device), *first, *last};
}

}  // namespace store
