/*
 * Binds command names to the store's queries and writes. Each handler decodes its arguments, then
 * obtains the database, calls one store function with them and turns the Result into JSON or a
 * failure. Adapters cover the argument shapes that several commands share, so those can be
 * registered from tables or in one line; the other commands have a lambda of their own. Where the
 * caller may choose between rows and columns, the same layout value goes to the query and to the
 * step that wraps its answer. The database is looked up on every call, so registering a command
 * does not itself touch the store.
 */
#include "store/commands.hpp"

#include <exception>

#include "base/command_table.hpp"
#include "platform/paths.hpp"
#include "store/archive.hpp"
#include "store/batch.hpp"
#include "store/charts.hpp"
#include "store/database.hpp"
#include "store/markers.hpp"
#include "store/queries.hpp"
#include "store/retention.hpp"
#include "store/sessions.hpp"
#include "store/stats.hpp"

namespace store {

namespace {

using base::Answer;
using base::Args;
using base::Mode;
using base::register_command;

// Obtains the database, runs `body` on it and turns its result into the answer.
template <class F>
Answer with_db(F&& body) {
    // The first command to run opens the store if nothing has opened it yet. A failed open becomes
    // this command's failure and leaves the slot empty, so the next command tries again.
    auto db = get_database();
    if (!db) return fail(db.error());
    // The first star unwraps the Result, the second follows the Database pointer inside it.
    auto r = body(**db);
    if (!r) return fail(r.error());
    using V = typename decltype(r)::value_type;
    // The choice must be made at compile time: a void Result has no value, so the other branches
    // would not compile for it.
    if constexpr (std::is_void_v<V>) {
        return nlohmann::json(nullptr);
    } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
        // An empty optional answers null, while an optional holding "" answers an empty string, so
        // the caller can tell the two apart.
        return *r ? nlohmann::json(**r) : nlohmann::json(nullptr);
    } else {
        // Text that is itself JSON is not parsed here: a result of [1,2] leaves as a string of
        // five characters, not as an array.
        return nlohmann::json(std::move(*r));
    }
}

// Handlers for the many commands that take no argument, only "sessionId", or a device's
// time range ("deviceId", "fromTs", "toTs"); the arguments are decoded in that order before
// the database is obtained.
template <class F>
base::Handler without_args(F fn) {
    // fn is captured by value because the handler outlives this call.
    return [fn](const Args&) { return with_db(fn); };
}

template <class F>
base::Handler by_session(F fn) {
    return [fn](const Args& a) {
        auto id = a.text("sessionId");
        // Capturing by reference is enough here, since with_db runs the body before it returns and
        // id is still alive then.
        return with_db([&](Database& db) { return fn(db, id); });
    };
}

template <class F>
base::Handler by_device_range(F fn) {
    // The two ends go to fn exactly as decoded; whether they are inclusive, and what a reversed
    // range means, is up to fn.
    return [fn](const Args& a) {
        auto device_id = a.text("deviceId");
        auto from = a.integer("fromTs");
        auto to = a.integer("toTs");
        return with_db([&](Database& db) { return fn(db, device_id, from, to); });
    };
}

// A device's time range in buckets: "deviceId", "fromTs", "toTs" and "bucketMs".
template <class F>
base::Handler by_device_buckets(F fn) {
    return [fn](const Args& a) {
        auto device_id = a.text("deviceId");
        auto from = a.integer("fromTs");
        auto to = a.integer("toTs");
        auto bucket = a.integer("bucketMs");
        // Range and bucket are passed by position and share one integer type, so a swapped pair
        // would still compile.
        return with_db([&](Database& db) { return fn(db, device_id, from, to, bucket); });
    };
}

// "columns": true asks for a big answer in columns (see ColumnsText); the page always does.
Layout layout_of(const Args& a) { return a.opt_boolean("columns").value_or(false) ? Layout::columns : Layout::rows; }

// with_db for a query of either layout: an answer in columns is a frame (see ColumnsText),
// which travels as bytes, not as text.
template <class F>
Answer with_db_in(Layout layout, F&& body) {
    Answer answer = with_db(std::forward<F>(body));
    // Failures, answers in rows and anything that is not a string pass through unchanged; only the
    // string of a column query is rewrapped.
    if (!answer || layout != Layout::columns || !answer->is_string()) return answer;
    const std::string& bytes = answer->get_ref<const std::string&>();
    // The bytes are copied one for one while answer still owns them. As a JSON string they would
    // have to be valid UTF-8 to be serialized, which a binary frame need not be.
    return nlohmann::json::binary(nlohmann::json::binary_t::container_type(bytes.begin(), bytes.end()));
}

// A batch insert: "deviceId" and "samplesJson"; answers the number of rows stored.
template <class F>
base::Handler batch_insert(F fn) {
    return [fn](const Args& a) {
        auto device_id = a.text("deviceId");
        auto samples_json = a.text("samplesJson");
        // The samples go on as the raw text received; nothing in this handler looks inside them.
        return with_db([&](Database& db) { return fn(db, device_id, samples_json); });
    };
}

using WholeDbQuery = Result<std::string> (*)(Database&);
using SessionQuery = Result<std::string> (*)(Database&, const std::string&);
using RangeQuery = Result<std::string> (*)(Database&, const std::string&, std::int64_t, std::int64_t);
using BucketQuery = Result<std::string> (*)(Database&, const std::string&, std::int64_t, std::int64_t, std::int64_t);

// Gives the query the RangeQuery signature by writing its points out as JSON text, so that it can
// sit in the table of range commands.
Result<std::string> chart_backfill_json(Database& db, const std::string& device_id, std::int64_t from,
                                        std::int64_t to) {
    auto points = query_chart_backfill(db, device_id, from, to);
    if (!points) return fail(points.error());
    return write_chart_points_json(*points);
}

Result<std::string> chart_backfill_bucketed_json(Database& db, const std::string& device_id, std::int64_t from,
                                                 std::int64_t to, std::int64_t bucket) {
    // A failed query returns its own error before any JSON is written.
    auto points = query_chart_backfill_bucketed(db, device_id, from, to, bucket);
    if (!points) return fail(points.error());
    return write_chart_points_json(*points);
}

// A fault inside the archive query ends the task, not the process.
Result<std::string> chart_archive_guarded(Database& db, const std::string& device_id, std::int64_t from,
                                          std::int64_t to, std::int64_t bucket) {
    try {
        // A failure returned as a Result passes through with its message untouched; only a thrown
        // exception gets the prefix. One whose what() is "x" becomes "Blocking task join failed:
        // x".
        return query_chart_archive(db, device_id, from, to, bucket);
    } catch (const std::exception& e) {
        return fail(std::string("Blocking task join failed: ") + e.what());
    }
}

}  // namespace

void register_commands() {
    // No store command runs on the window's thread. Reads run on the blocking pool, each on a
    // reader connection of its own, so a quick one never waits behind a read of weeks of rows;
    // the maintenance jobs run there too. Writes run on the serial worker, in the order called.
    const std::pair<const char*, WholeDbQuery> whole_db[] = {
        {"get_db_stats_cmd", get_db_stats},
        {"vacuum_db_cmd", vacuum_db},
        {"list_sessions_cmd", list_sessions},
        {"get_incomplete_sessions_cmd", get_incomplete_sessions},
        {"run_retention_cleanup_cmd", run_retention_cleanup_report},
    };
    // Name and function pointer are copied out of the local array, and the names are string
    // literals, so nothing registered depends on the array after this function returns.
    for (const auto& [name, fn] : whole_db) register_command(name, Mode::blocking, without_args(fn));
    const std::pair<const char*, SessionQuery> session_queries[] = {
        {"get_session_summary", get_session_summary},
        {"get_session_speed_tests", get_session_speed_tests},
        {"get_session_markers_cmd", get_session_markers},
        {"get_session_diagnostics", get_session_diagnostics},
    };
    for (const auto& [name, fn] : session_queries) register_command(name, Mode::blocking, by_session(fn));
    const std::pair<const char*, RangeQuery> range_queries[] = {
        {"query_router_snapshots_cmd", query_router_snapshots},
        {"query_chart_backfill_cmd", chart_backfill_json},
    };
    for (const auto& [name, fn] : range_queries) register_command(name, Mode::blocking, by_device_range(fn));
    const std::pair<const char*, BucketQuery> bucket_queries[] = {
        {"query_chart_backfill_bucketed_cmd", chart_backfill_bucketed_json},
        {"query_chart_archive_cmd", chart_archive_guarded},
        {"query_ping_samples_bucketed_cmd", query_ping_samples_bucketed},
    };
    // All entries of one table share its mode and argument shape; a command that differs in either
    // must be registered separately.
    for (const auto& [name, fn] : bucket_queries) register_command(name, Mode::blocking, by_device_buckets(fn));
    // Kept out of the session table because it writes: the loop there would make it blocking.
    register_command("delete_session_cmd", Mode::serial, by_session(delete_session));
    register_command("get_session_snapshot", Mode::blocking, by_session(get_session_snapshot));
    register_command("insert_telemetry_batch_cmd", Mode::serial, batch_insert(insert_telemetry_batch));
    register_command("insert_ping_batch_cmd", Mode::serial, batch_insert(insert_ping_batch));

    // Reads and writes of this setting run in different modes, so a read issued right after a
    // write may still see the old value unless the caller waits for the write's answer.
    register_command("get_retention_config", Mode::blocking, [](const Args&) {
        // The stated return type ensures that with_db receives a Result, whose value_type it
        // inspects.
        return with_db([](Database& db) -> Result<std::int32_t> { return read_retention_days(db); });
    });
    register_command("set_retention_config", Mode::serial, [](const Args& a) {
        auto days = a.i32("days");
        return with_db([&](Database& db) { return set_retention_days(db, days); });
    });
    register_command("get_session_retention_config", Mode::blocking, [](const Args&) {
        return with_db([](Database& db) -> Result<std::int32_t> { return read_session_retention_days(db); });
    });
    register_command("set_session_retention_config", Mode::serial, [](const Args& a) {
        auto days = a.i32("days");
        return with_db([&](Database& db) { return set_session_retention_days(db, days); });
    });
    register_command("export_db_backup_cmd", Mode::blocking, [](const Args&) {
        // The target directory is looked up at each export, after the database has been obtained.
        return with_db([](Database& db) { return export_db_backup(db, platform::downloads_dir()); });
    });

    register_command("create_session_bookmark", Mode::serial, [](const Args& a) {
        // The key is "id" here and in the update below, not the "sessionId" that by_session reads.
        auto id = a.text("id");
        auto device_id = a.text("deviceId");
        auto name = a.opt_text("name");
        auto start_time = a.integer("startTime");
        auto session_type = a.opt_text("sessionType");
        auto polling = a.opt_integer("pollingIntervalMs");
        auto hardware = a.opt_text("terminalHardware");
        auto settings = a.opt_text("settingsJson");
        return with_db([&](Database& db) {
            // Arguments go by position, and several neighbours are optional texts of the same
            // type, so a change of order would compile and put values in the wrong place.
            return create_session_bookmark(db, id, device_id, name, start_time, session_type, polling, hardware,
                                           settings);
        });
    });
    register_command("update_session_bookmark", Mode::serial, [](const Args& a) {
        auto id = a.text("id");
        // Absent fields are handed on as absent; no default is filled in here, so what a missing
        // field means is decided by update_session_bookmark.
        auto status = a.opt_text("status");
        auto end_time = a.opt_integer("endTime");
        auto name = a.opt_text("name");
        auto summary = a.opt_text("summaryJson");
        return with_db([&](Database& db) { return update_session_bookmark(db, id, status, end_time, name, summary); });
    });
    register_command("get_session_overview", Mode::blocking, [](const Args& a) {
        auto id = a.text("sessionId");
        auto layout = layout_of(a);
        // The layout is used twice and must agree: the query writes its answer in that form, and
        // with_db_in decides by it whether the string is a frame. With rows given to one and
        // columns to the other, the answer would be wrapped wrongly.
        return with_db_in(layout, [&](Database& db) { return get_session_overview(db, id, layout); });
    });
    register_command("get_session_range", Mode::blocking, [](const Args& a) {
        auto id = a.text("sessionId");
        auto from = a.integer("fromTs");
        auto to = a.integer("toTs");
        auto layout = layout_of(a);
        return with_db_in(layout, [&](Database& db) { return get_session_range(db, id, from, to, layout); });
    });
    // The arguments are those of by_device_range plus "columns"; that adapter ends in plain
    // with_db, which would send a frame as text.
    register_command("query_ping_samples_cmd", Mode::blocking, [](const Args& a) {
        auto device_id = a.text("deviceId");
        auto from = a.integer("fromTs");
        auto to = a.integer("toTs");
        auto layout = layout_of(a);
        return with_db_in(layout, [&](Database& db) { return query_ping_samples(db, device_id, from, to, layout); });
    });
    register_command("query_router_metrics_cmd", Mode::blocking, [](const Args& a) {
        auto device_id = a.text("deviceId");
        auto from = a.integer("fromTs");
        auto to = a.integer("toTs");
        auto layout = layout_of(a);
        return with_db_in(layout, [&](Database& db) { return query_router_metrics(db, device_id, from, to, layout); });
    });
    register_command("save_session_snapshot", Mode::serial, [](const Args& a) {
        auto id = a.text("sessionId");
        auto snapshot = a.text("snapshotJson");
        return with_db([&](Database& db) { return save_session_snapshot(db, id, snapshot); });
    });
    register_command("insert_session_marker", Mode::serial, [](const Args& a) {
        auto id = a.text("sessionId");
        auto timestamp = a.integer("timestamp");
        auto type = a.text("markerType");
        auto label = a.opt_text("label");
        auto color = a.opt_text("colorName");
        auto icon = a.opt_text("icon");
        // Latitude and longitude are decoded independently, so one can arrive without the other.
        auto lat = a.opt_number("gpsLat");
        auto lon = a.opt_number("gpsLon");
        return with_db([&](Database& db) {
            return insert_session_marker_row(db, id, timestamp, type, label, color, icon, lat, lon);
        });
    });
    register_command("insert_diagnostic_result_cmd", Mode::serial, [](const Args& a) {
        auto device_id = a.text("deviceId");
        // The session is optional while the device is required, so a result can be stored for a
        // device outside any session.
        auto session_id = a.opt_text("sessionId");
        auto timestamp = a.integer("timestamp");
        auto tool = a.text("tool");
        auto target = a.opt_text("target");
        auto params = a.opt_text("paramsJson");
        auto result = a.text("resultJson");
        return with_db([&](Database& db) {
            return insert_diagnostic_result(db, device_id, session_id, timestamp, tool, target, params, result);
        });
    });
    register_command("query_telemetry_cmd", Mode::blocking, [](const Args& a) {
        auto device_id = a.text("deviceId");
        auto from = a.integer("fromTs");
        auto to = a.integer("toTs");
        // The default applies only when "limit" is absent; an explicit 0 is passed on as 0.
        auto limit = a.opt_u32("limit").value_or(default_telemetry_limit);
        auto layout = layout_of(a);
        return with_db_in(layout, [&](Database& db) { return query_telemetry(db, device_id, from, to, limit, layout); });
    });
    register_command("query_telemetry_bounds_cmd", Mode::blocking, [](const Args& a) {
        auto device_id = a.text("deviceId");
        // No layout is involved, so the answer goes through plain with_db.
        return with_db([&](Database& db) { return query_telemetry_bounds(db, device_id); });
    });
}

}  // namespace store
