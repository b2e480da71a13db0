#include "shell/command_table.hpp"
#include "store/batch.hpp"
#include "store/database.hpp"
#include "store/retention.hpp"
#include "store/stats.hpp"
#include "platform/paths.hpp"

namespace store {

namespace {

using shell::Answer;
using shell::Args;
using shell::Mode;
using shell::register_command;

// Obtains the database, runs `body` on it and turns its result into the answer.
template <class F>
Answer with_db(F&& body) {
    auto db = get_database();
    if (!db) return fail(db.error());
    auto r = body(**db);
    if (!r) return fail(r.error());
    if constexpr (std::is_void_v<typename decltype(r)::value_type>) {
        return nlohmann::json(nullptr);
    } else {
        return nlohmann::json(std::move(*r));
    }
}

}  // namespace

void register_commands() {
    register_command("insert_telemetry_batch_cmd", Mode::sync, [](const Args& a) -> Answer {
        auto device_id = a.text("deviceId");
        auto samples_json = a.text("samplesJson");
        auto db = get_database();
        if (!db) return fail(db.error());
        auto n = insert_telemetry_batch(**db, device_id, samples_json);
        if (!n) return fail(n.error());
        return nlohmann::json(*n);
    });
    register_command("insert_ping_batch_cmd", Mode::sync, [](const Args& a) -> Answer {
        auto device_id = a.text("deviceId");
        auto samples_json = a.text("samplesJson");
        auto db = get_database();
        if (!db) return fail(db.error());
        auto n = insert_ping_batch(**db, device_id, samples_json);
        if (!n) return fail(n.error());
        return nlohmann::json(*n);
    });

    register_command("get_retention_config", Mode::sync, [](const Args&) {
        return with_db([](Database& db) -> Result<std::int32_t> { return read_retention_days(db); });
    });
    register_command("set_retention_config", Mode::sync, [](const Args& a) {
        auto days = a.i32("days");
        return with_db([&](Database& db) { return set_retention_days(db, days); });
    });
    register_command("run_retention_cleanup_cmd", Mode::sync, [](const Args&) {
        return with_db([](Database& db) { return run_retention_cleanup_report(db); });
    });
    register_command("get_session_retention_config", Mode::sync, [](const Args&) {
        return with_db([](Database& db) -> Result<std::int32_t> { return read_session_retention_days(db); });
    });
    register_command("set_session_retention_config", Mode::sync, [](const Args& a) {
        auto days = a.i32("days");
        return with_db([&](Database& db) { return set_session_retention_days(db, days); });
    });
    register_command("get_db_stats_cmd", Mode::sync, [](const Args&) {
        return with_db([](Database& db) { return get_db_stats(db); });
    });
    register_command("vacuum_db_cmd", Mode::sync, [](const Args&) {
        return with_db([](Database& db) { return vacuum_db(db); });
    });
    register_command("export_db_backup_cmd", Mode::sync, [](const Args&) {
        return with_db([](Database& db) { return export_db_backup(db, platform::downloads_dir()); });
    });
}

}  // namespace store
