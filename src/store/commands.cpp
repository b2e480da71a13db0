#include "shell/command_table.hpp"
#include "store/batch.hpp"
#include "store/database.hpp"

namespace store {

namespace {

using shell::Answer;
using shell::Args;
using shell::Mode;
using shell::register_command;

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
}

}  // namespace store
