/*
 * Defines the tables and indexes of the store as a single SQL text. Raw samples and events are
 * kept per device and time, in places with a session_id that is NULL for data outside any session;
 * the 5-minute and hourly tables hold one row per bucket. Their UNIQUE keys are what lets the
 * roll-ups use INSERT OR IGNORE without making duplicates. Every statement says IF NOT EXISTS, so
 * the text can be run again on a filled database, but it never alters a table that is there: a
 * column added here reaches existing files only through a separate ALTER TABLE.
 */
#include "store/schema.hpp"

namespace store {

// INTEGER PRIMARY KEY makes id the rowid, which the retention cleanup walks in tables without a
// fitting index. ping_samples adds AUTOINCREMENT, so ids of deleted rows are not given out again.
// In the combined indexes the first column must be fixed before the time helps a search, so
// dropping or reordering one changes how the batched deletes and device probes run. SQLite uses
// the partial GPS index only for queries that rule out a NULL gps_lat, and follows ON DELETE
// CASCADE only on connections with foreign_keys switched on.
const char* const schema_sql = R"SQL(
CREATE TABLE IF NOT EXISTS telemetry_samples (
    id INTEGER PRIMARY KEY,
    timestamp INTEGER NOT NULL,
    device_id TEXT NOT NULL,
    session_id TEXT,
    download REAL,
    upload REAL,
    latency REAL,
    drop_rate REAL,
    power REAL,
    satellites INTEGER,
    obstruction REAL,
    gps_lat REAL,
    gps_lon REAL,
    gps_alt REAL
);
CREATE INDEX IF NOT EXISTS idx_telemetry_device_time ON telemetry_samples (device_id, timestamp);
CREATE INDEX IF NOT EXISTS idx_telemetry_time ON telemetry_samples (timestamp);
CREATE INDEX IF NOT EXISTS idx_telemetry_session_time ON telemetry_samples (session_id, timestamp);
CREATE INDEX IF NOT EXISTS idx_telemetry_session_gps ON telemetry_samples (session_id, timestamp)
    WHERE gps_lat IS NOT NULL;

CREATE TABLE IF NOT EXISTS sessions (
    id TEXT PRIMARY KEY,
    device_id TEXT NOT NULL,
    name TEXT,
    start_time INTEGER NOT NULL,
    end_time INTEGER,
    status TEXT NOT NULL DEFAULT 'recording',
    type TEXT NOT NULL DEFAULT 'manual',
    polling_interval_ms INTEGER DEFAULT 1000,
    terminal_hardware TEXT,
    settings_json TEXT,
    summary_json TEXT,
    snapshot_json TEXT
);

CREATE TABLE IF NOT EXISTS session_markers (
    id INTEGER PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    timestamp INTEGER NOT NULL,
    type TEXT NOT NULL,
    label TEXT,
    color_name TEXT,
    icon TEXT,
    gps_lat REAL,
    gps_lon REAL
);
CREATE INDEX IF NOT EXISTS idx_markers_session ON session_markers (session_id, timestamp);

CREATE TABLE IF NOT EXISTS outages (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    start_time INTEGER NOT NULL,
    end_time INTEGER,
    type TEXT,
    cause TEXT
);
CREATE INDEX IF NOT EXISTS idx_outages_device ON outages (device_id, start_time);

CREATE TABLE IF NOT EXISTS ping_samples (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id TEXT NOT NULL,
    session_id TEXT,
    timestamp INTEGER NOT NULL,
    address TEXT NOT NULL,
    target_key TEXT NOT NULL,
    service TEXT,
    location TEXT,
    latency_ms REAL,
    success INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_ping_time ON ping_samples (device_id, timestamp);

CREATE TABLE IF NOT EXISTS router_snapshots (
    id INTEGER PRIMARY KEY,
    session_id TEXT,
    device_id TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    router_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_router_snapshots_session ON router_snapshots (session_id, timestamp);

CREATE TABLE IF NOT EXISTS router_metrics (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    dish_latency REAL,
    pop_latency REAL,
    pop_ipv6_latency REAL,
    internet_latency REAL,
    dish_drop REAL,
    pop_drop REAL,
    pop_ipv6_drop REAL,
    internet_drop REAL
);
CREATE INDEX IF NOT EXISTS idx_router_metrics_device_time ON router_metrics (device_id, timestamp);

CREATE TABLE IF NOT EXISTS weather_snapshots (
    id INTEGER PRIMARY KEY,
    session_id TEXT,
    device_id TEXT,
    timestamp INTEGER NOT NULL,
    weather_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_weather_snapshots_session ON weather_snapshots (session_id, timestamp);

CREATE TABLE IF NOT EXISTS telemetry_5min (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    bucket_ts INTEGER NOT NULL,
    sample_count INTEGER NOT NULL,
    avg_download REAL,
    max_download REAL,
    avg_upload REAL,
    max_upload REAL,
    avg_latency REAL,
    min_latency REAL,
    max_latency REAL,
    avg_drop_rate REAL,
    max_drop_rate REAL,
    avg_power REAL,
    avg_satellites REAL,
    avg_obstruction REAL,
    max_obstruction REAL,
    download_count INTEGER,
    upload_count INTEGER,
    latency_count INTEGER,
    drop_rate_count INTEGER,
    power_count INTEGER,
    satellites_count INTEGER,
    UNIQUE (device_id, bucket_ts)
);
CREATE INDEX IF NOT EXISTS idx_telemetry_5min_device_time ON telemetry_5min (device_id, bucket_ts);

CREATE TABLE IF NOT EXISTS telemetry_hourly (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    bucket_ts INTEGER NOT NULL,
    sample_count INTEGER NOT NULL,
    avg_download REAL,
    max_download REAL,
    avg_upload REAL,
    max_upload REAL,
    avg_latency REAL,
    min_latency REAL,
    max_latency REAL,
    p95_latency REAL,
    avg_drop_rate REAL,
    max_drop_rate REAL,
    avg_power REAL,
    avg_satellites REAL,
    avg_obstruction REAL,
    max_obstruction REAL,
    outage_count INTEGER DEFAULT 0,
    download_count INTEGER,
    upload_count INTEGER,
    latency_count INTEGER,
    drop_rate_count INTEGER,
    power_count INTEGER,
    satellites_count INTEGER,
    UNIQUE (device_id, bucket_ts)
);
CREATE INDEX IF NOT EXISTS idx_telemetry_hourly_device_time ON telemetry_hourly (device_id, bucket_ts);

CREATE TABLE IF NOT EXISTS ping_hourly (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    bucket_ts INTEGER NOT NULL,
    target_key TEXT NOT NULL,
    service TEXT,
    location TEXT,
    avg_latency_ms REAL,
    min_latency_ms REAL,
    max_latency_ms REAL,
    success_rate REAL,
    sample_count INTEGER NOT NULL,
    UNIQUE (device_id, bucket_ts, target_key)
);
CREATE INDEX IF NOT EXISTS idx_ping_hourly_device_time ON ping_hourly (device_id, bucket_ts);

CREATE TABLE IF NOT EXISTS firmware_events (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    firmware TEXT NOT NULL,
    previous TEXT
);
CREATE INDEX IF NOT EXISTS idx_firmware_events_device ON firmware_events (device_id, timestamp);

CREATE TABLE IF NOT EXISTS connection_events (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    event_type TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT 'collector',
    cause TEXT
);
CREATE INDEX IF NOT EXISTS idx_connection_events_device ON connection_events (device_id, timestamp);

CREATE TABLE IF NOT EXISTS speed_test_results (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    session_id TEXT,
    timestamp INTEGER NOT NULL,
    router_test_id INTEGER,
    download_avg REAL,
    download_peak REAL,
    upload_avg REAL,
    upload_peak REAL,
    latency REAL,
    down_samples INTEGER,
    up_samples INTEGER,
    duration_ms INTEGER,
    source TEXT NOT NULL DEFAULT 'manual'
);
CREATE INDEX IF NOT EXISTS idx_speed_test_device ON speed_test_results (device_id, timestamp);

CREATE TABLE IF NOT EXISTS obstruction_snapshots (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    fraction_obstructed REAL,
    num_rows INTEGER,
    num_cols INTEGER,
    snr_data BLOB,
    min_elevation_deg REAL,
    max_theta_deg REAL
);
CREATE INDEX IF NOT EXISTS idx_obstruction_snapshots_device ON obstruction_snapshots (device_id, timestamp);

CREATE TABLE IF NOT EXISTS diagnostic_results (
    id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    session_id TEXT,
    timestamp INTEGER NOT NULL,
    tool TEXT NOT NULL,
    target TEXT,
    params_json TEXT,
    result_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_diagnostic_device ON diagnostic_results (device_id, timestamp);
CREATE INDEX IF NOT EXISTS idx_diagnostic_session ON diagnostic_results (session_id, timestamp);

CREATE TABLE IF NOT EXISTS app_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)SQL";

}  // namespace store
