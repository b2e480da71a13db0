// The one database connection: statements, the locked connection, checkpoints, and opening
// the store.
//
// The divisions of this file, in order:
//   UTF-8             the check of text read from the store
//   Stmt              binding, stepping and reading the columns of one statement
//   Conn / Database   the lock and its waiters, what a failed write met, the statement cache,
//                     the background checkpoints
//   opening           pragmas, schema and migrations, the weather rows' devices, the
//                     write-once slot, the data directory

#include "store/database.hpp"

#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <limits>
#include <system_error>
#include <thread>

#include "base/utf8.hpp"
#include "platform/paths.hpp"
#include "store/schema.hpp"

namespace store {

// ---------------------------------------------------------------- UTF-8

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

// ---------------------------------------------------------------- Stmt

Stmt::Stmt(StmtPtr stmt, Link* cache_owner, std::string key)
    : stmt_(std::move(stmt)), cache_owner_(cache_owner), key_(std::move(key)) {}

Stmt::Stmt(Stmt&& other) noexcept
    : stmt_(std::move(other.stmt_)), cache_owner_(other.cache_owner_), key_(std::move(other.key_)) {
    other.cache_owner_ = nullptr;
}

Stmt::~Stmt() {
    if (!stmt_) return;
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
    if (cache_owner_) {
        // Hand it back; if the same text was prepared again meanwhile, the cache keeps one.
        cache_owner_->cache.try_emplace(std::move(key_), std::move(stmt_));
    }
}

namespace {

std::string db_error(sqlite3_stmt* s) { return sqlite3_errmsg(sqlite3_db_handle(s)); }

Result<void> bind_rc(sqlite3_stmt* s, int rc) {
    if (rc == SQLITE_OK) return {};
    return fail(db_error(s));
}

const char* storage_class_name(int t) {
    switch (t) {
        case SQLITE_INTEGER: return "INTEGER";
        case SQLITE_FLOAT: return "REAL";
        case SQLITE_TEXT: return "TEXT";
        case SQLITE_BLOB: return "BLOB";
        default: return "NULL";
    }
}

}  // namespace

Result<void> Stmt::bind(int idx, std::nullopt_t) { return bind_rc(get(), sqlite3_bind_null(get(), idx)); }
Result<void> Stmt::bind(int idx, std::int64_t v) { return bind_rc(get(), sqlite3_bind_int64(get(), idx, v)); }
Result<void> Stmt::bind(int idx, double v) { return bind_rc(get(), sqlite3_bind_double(get(), idx, v)); }
Result<void> Stmt::bind(int idx, std::string_view v) {
    return bind_rc(get(), sqlite3_bind_text64(get(), idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<bool> Stmt::step() {
    int rc = sqlite3_step(get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(db_error(get()));
}

Result<void> Stmt::run() {
    for (;;) {
        auto r = step();
        if (!r) return fail(r.error());
        if (!*r) return {};
    }
}

void Stmt::reset() { sqlite3_reset(get()); }

std::string Stmt::column_label(int col) const {
    const char* name = sqlite3_column_name(get(), col);
    return "column " + std::to_string(col) + " (" + (name ? name : "?") + ")";
}

Result<std::int64_t> Stmt::col_i64(int col) const {
    int t = sqlite3_column_type(get(), col);
    if (t == SQLITE_INTEGER) return sqlite3_column_int64(get(), col);
    return fail(column_label(col) + " holds " + storage_class_name(t) + " where INTEGER is required");
}

Result<std::int32_t> Stmt::col_i32(int col) const {
    auto v = col_i64(col);
    if (!v) return fail(v.error());
    if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return fail(column_label(col) + " value " + std::to_string(*v) + " is out of range for a 32-bit integer");
    return static_cast<std::int32_t>(*v);
}

Result<std::optional<std::int64_t>> Stmt::col_opt_i64(int col) const {
    int t = sqlite3_column_type(get(), col);
    if (t == SQLITE_NULL) return std::optional<std::int64_t>{};
    if (t == SQLITE_INTEGER) return std::optional<std::int64_t>{sqlite3_column_int64(get(), col)};
    return fail(column_label(col) + " holds " + storage_class_name(t) + " where an integer or NULL is required");
}

Result<double> Stmt::col_f64(int col) const {
    int t = sqlite3_column_type(get(), col);
    if (t == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(get(), col));
    if (t == SQLITE_FLOAT) return sqlite3_column_double(get(), col);
    return fail(column_label(col) + " holds " + storage_class_name(t) + " where a number is required");
}

Result<std::optional<double>> Stmt::col_opt_f64(int col) const {
    int t = sqlite3_column_type(get(), col);
    if (t == SQLITE_NULL) return std::optional<double>{};
    if (t == SQLITE_INTEGER) return std::optional<double>{static_cast<double>(sqlite3_column_int64(get(), col))};
    if (t == SQLITE_FLOAT) return std::optional<double>{sqlite3_column_double(get(), col)};
    return fail(column_label(col) + " holds " + storage_class_name(t) + " where a number or NULL is required");
}

Result<std::string> Stmt::col_text(int col) const {
    int t = sqlite3_column_type(get(), col);
    if (t != SQLITE_TEXT)
        return fail(column_label(col) + " holds " + storage_class_name(t) + " where TEXT is required");
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(get(), col));
    std::string s(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(get(), col)));
    if (!valid_utf8(s)) return fail(column_label(col) + " holds text that is not valid UTF-8");
    return s;
}

Result<std::optional<std::string>> Stmt::col_opt_text(int col) const {
    if (sqlite3_column_type(get(), col) == SQLITE_NULL) return std::optional<std::string>{};
    auto s = col_text(col);
    if (!s) return fail(s.error());
    return std::optional<std::string>{std::move(*s)};
}

// ---------------------------------------------------------------- Conn / Database

Conn::Conn(Link& link) : link_(link), lock_(link.mutex, std::defer_lock) {
    if (lock_.try_lock()) return;
    link.waiting.fetch_add(1, std::memory_order_acq_rel);
    lock_.lock();
    link.waiting.fetch_sub(1, std::memory_order_acq_rel);
}

Conn::Conn(Link& link, std::unique_lock<std::mutex> held) : link_(link), lock_(std::move(held)) {}

Conn Database::read() {
    // A free reader first; the threads that find none open one more, up to READERS.
    const int open = reader_count_.load(std::memory_order_acquire);
    for (int i = 0; i < open; ++i) {
        std::unique_lock<std::mutex> held(readers_[i].mutex, std::try_to_lock);
        if (held.owns_lock()) return Conn(readers_[i], std::move(held));
    }
    {
        std::lock_guard<std::mutex> g(readers_mutex_);
        const int n = reader_count_.load(std::memory_order_acquire);
        if (n < READERS) {
            sqlite3* raw = nullptr;
            const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
            if (sqlite3_open_v2(path_.c_str(), &raw, flags, nullptr) == SQLITE_OK &&
                sqlite3_exec(raw, "PRAGMA query_only = ON; PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr) ==
                    SQLITE_OK) {
                sqlite3_extended_result_codes(raw, 1);
                readers_[n].db = raw;
                std::unique_lock<std::mutex> held(readers_[n].mutex);
                reader_count_.store(n + 1, std::memory_order_release);
                return Conn(readers_[n], std::move(held));
            }
            sqlite3_close_v2(raw);
            if (n == 0) return lock();  // no reader can be opened: the writer serves
        }
    }
    // Every reader is taken: wait for one of them in turn.
    const int n = reader_count_.load(std::memory_order_acquire);
    return Conn(readers_[next_reader_.fetch_add(1, std::memory_order_relaxed) % static_cast<unsigned>(n)]);
}

void Database::let_waiters_in() {
    // 50 ms at most: a steady stream of statements must not stop the job for good.
    for (int i = 0; i < 500 && writer_.waiting.load(std::memory_order_acquire) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

sqlite3* Conn::handle() const { return link_.db; }
std::string Conn::errmsg() const { return sqlite3_errmsg(link_.db); }

namespace {

// SQLite keeps no dependable operating-system error for a failed file operation (its own is read
// from errno after the fact): the store's files and their file system say what is wrong now.
WriteFault file_fault(const char* db_file) {
    if (!db_file || !*db_file) return WriteFault::io_error;
    const std::filesystem::path file(db_file);
    std::filesystem::path wal = file;
    wal += "-wal";
    for (const auto& path : {file, wal, file.parent_path()}) {
        if (access(path.c_str(), W_OK) == 0) continue;
        // Made immutable, mounted read-only, or not the user's to write.
        if (errno == EPERM || errno == EROFS || errno == EACCES) return WriteFault::read_only;
    }
    struct statvfs fs {};
    if (statvfs(file.parent_path().c_str(), &fs) == 0 && (geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0)
        return WriteFault::disk_full;
    return WriteFault::io_error;
}

}  // namespace

WriteFault write_fault(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    if (code == SQLITE_FULL) return WriteFault::disk_full;
    if (code == SQLITE_READONLY) return WriteFault::read_only;
    if (code != SQLITE_IOERR && code != SQLITE_CANTOPEN) return WriteFault::other;
    return file_fault(sqlite3_db_filename(db, "main"));
}

Result<Stmt> Conn::cached(std::string_view sql) {
    std::string key(sql);
    if (auto it = link_.cache.find(key); it != link_.cache.end()) {
        StmtPtr s = std::move(it->second);
        link_.cache.erase(it);
        return Stmt(std::move(s), &link_, std::move(key));
    }
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(link_.db, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                                &raw, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        return fail(errmsg());
    }
    if (!raw) return fail("the statement text is empty");
    return Stmt(StmtPtr(raw), &link_, std::move(key));
}

Result<Stmt> Conn::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(link_.db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        return fail(errmsg());
    }
    if (!raw) return fail("the statement text is empty");
    return Stmt(StmtPtr(raw), nullptr, {});
}

Result<void> Conn::exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(link_.db, sql.c_str(), nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return {};
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return fail(msg);
}

std::int64_t Conn::last_insert_rowid() const { return sqlite3_last_insert_rowid(link_.db); }
std::int64_t Conn::changes() const { return sqlite3_changes64(link_.db); }

Database::Database(sqlite3* db, std::filesystem::path path) : path_(std::move(path)) {
    writer_.db = db;
    // Replaces SQLite's own checkpoint after commit, which runs inside the committing
    // statement and so under the lock.
    sqlite3_wal_hook(db, &Database::on_commit, this);
}

Database::~Database() {
    {
        std::lock_guard<std::mutex> g(wake_mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    {
        std::lock_guard<std::mutex> g(checkpoint_mutex_);
        sqlite3_close_v2(checkpoint_db_);
        checkpoint_db_ = nullptr;
    }
    for (Link& r : readers_) {
        r.cache.clear();
        sqlite3_close_v2(r.db);
    }
    writer_.cache.clear();
    // The last connection to close copies what is left of the log into the file.
    sqlite3_close_v2(writer_.db);
}

int Database::on_commit(void* self, sqlite3*, const char*, int pages) {
    if (pages < CHECKPOINT_PAGES) return SQLITE_OK;
    auto* db = static_cast<Database*>(self);
    {
        std::lock_guard<std::mutex> g(db->wake_mutex_);
        if (db->stopping_) return SQLITE_OK;
        db->checkpoint_due_ = true;
        if (!db->checkpointer_.joinable()) db->checkpointer_ = std::thread([db] { db->checkpoint_loop(); });
    }
    db->wake_.notify_one();
    return SQLITE_OK;
}

void Database::checkpoint_loop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> g(wake_mutex_);
            wake_.wait(g, [this] { return checkpoint_due_ || stopping_; });
            if (stopping_) return;
            checkpoint_due_ = false;
        }
        checkpoint();
    }
}

void Database::checkpoint(bool truncate) {
    std::lock_guard<std::mutex> g(checkpoint_mutex_);
    if (!checkpoint_db_) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(raw);
            return;  // the commits go on; the next request tries again
        }
        // Truncating waits for the writer of the moment, whose transactions are short.
        sqlite3_busy_timeout(raw, 5000);
        // A connection finds the file in WAL mode only once it has read from it; until then
        // a checkpoint does nothing.
        if (sqlite3_exec(raw, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(raw);
            return;
        }
        checkpoint_db_ = raw;
    }
    // A passive checkpoint copies what no reader still needs and never waits for anyone. The
    // truncating one holds off writers while it works, so it follows with little left to copy.
    (void)sqlite3_wal_checkpoint_v2(checkpoint_db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (truncate)
        (void)sqlite3_wal_checkpoint_v2(checkpoint_db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// ---------------------------------------------------------------- opening

namespace {

void log_line(const std::string& line) { std::cerr << base::log_text(line) << '\n'; }

Result<std::int64_t> one_integer(Conn& c, const char* sql) {
    auto st = c.prepare(sql);
    if (!st) return fail(st.error());
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return fail("the query returned no row");
    return st->col_i64(0);
}

Result<std::int64_t> exec_changes(Conn& c, const char* sql) {
    auto r = c.exec(sql);
    if (!r) return fail(r.error());
    return c.changes();
}

// Old weather rows without a device get the device of the nearest earlier sample, then of
// the nearest earlier hourly bucket, then the one device of the hourly table, else 'unknown'.
Result<void> weather_backfill(Conn& c) {
    constexpr const char* unassigned = "(device_id IS NULL OR device_id = '')";
    auto count = one_integer(c, "SELECT COUNT(*) FROM weather_snapshots WHERE device_id IS NULL OR device_id = ''");
    if (!count) return fail("Weather backfill count failed: " + count.error());
    if (*count == 0) {
        log_line("[Database] Weather backfill: skipped (no NULL rows)");
        return {};
    }
    log_line("[Database] Weather backfill: " + std::to_string(*count) + " rows to process");

    // Passes 1 and 2: the device of the latest `table` row (time column `ts`) at or before
    // the snapshot.
    auto from_nearest = [&](int pass, const std::string& table, const std::string& ts) -> Result<void> {
        const std::string nearest = "FROM " + table + " x WHERE x." + ts + " <= weather_snapshots.timestamp";
        auto n = exec_changes(c, ("UPDATE weather_snapshots SET device_id = (SELECT x.device_id " + nearest +
                                  " ORDER BY x." + ts + " DESC LIMIT 1) WHERE " + unassigned +
                                  " AND EXISTS (SELECT 1 " + nearest + ")")
                                     .c_str());
        if (!n) return fail("Weather backfill pass " + std::to_string(pass) + " failed: " + n.error());
        log_line("[Database] Weather backfill: " + std::to_string(*n) + " rows updated via " + table);
        return {};
    };
    if (auto r = from_nearest(1, "telemetry_samples", "timestamp"); !r) return r;
    if (auto r = from_nearest(2, "telemetry_hourly", "bucket_ts"); !r) return r;

    auto devices = one_integer(c, "SELECT COUNT(DISTINCT device_id) FROM telemetry_hourly");
    if (devices && *devices == 1) {
        auto st = c.prepare(std::string("UPDATE weather_snapshots SET device_id = "
                                        "(SELECT DISTINCT device_id FROM telemetry_hourly LIMIT 1) WHERE ") +
                            unassigned);
        Result<void> ran = st ? st->run() : fail(st.error());
        if (!ran) return fail("Weather backfill pass 3 failed: " + ran.error());
        if (auto n = c.changes(); n > 0)
            log_line("[Database] Weather backfill: " + std::to_string(n) + " rows updated via single-device fallback");
    }

    auto pass4 = exec_changes(c, (std::string("UPDATE weather_snapshots SET device_id = 'unknown' WHERE ") + unassigned).c_str());
    if (!pass4) return fail("Weather backfill pass 4 failed: " + pass4.error());
    if (*pass4 > 0)
        log_line("[Database] Weather backfill: " + std::to_string(*pass4) + " rows could not be matched (set to 'unknown')");
    log_line("[Database] Weather backfill: complete");
    return {};
}

// The write-once slot. The connection is never destroyed: detached threads (retention,
// collector) may still use it while the process exits.
std::atomic<Database*> database_connection{nullptr};

Result<void> publish(std::unique_ptr<Database> db) {
    Database* expected = nullptr;
    if (database_connection.compare_exchange_strong(expected, db.get(), std::memory_order_acq_rel))
        db.release();  // owned by the slot for the rest of the process
    return {};
}

}  // namespace

Result<std::unique_ptr<Database>> open_connection(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        return fail("Failed to open database: " + msg);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    auto db = std::make_unique<Database>(raw, file);

    Conn c = db->lock();
    // auto_vacuum must come before WAL: once the journal is WAL a new file keeps auto_vacuum 0.
    if (auto r = c.exec("PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL; "
                        "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000;");
        !r)
        return fail("Failed to set pragmas: " + r.error());
    if (auto r = c.exec(schema_sql); !r) return fail("Schema creation failed: " + r.error());

    // Migrations: each fails harmlessly where it already applied.
    (void)c.exec("ALTER TABLE weather_snapshots ADD COLUMN device_id TEXT;");
    (void)c.exec("CREATE INDEX IF NOT EXISTS idx_weather_device_time ON weather_snapshots (device_id, timestamp);");
    (void)c.exec("ALTER TABLE sessions ADD COLUMN snapshot_json TEXT;");
    // How many samples each roll-up mean is over: a chart's mean of roll-ups weighs each
    // sample alike only with these (a measure can be absent from some samples).
    for (const char* table : {"telemetry_5min", "telemetry_hourly"})
        for (const char* measure : {"download", "upload", "latency", "drop_rate", "power", "satellites"})
            (void)c.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + measure + "_count INTEGER;");

    if (auto r = c.exec("PRAGMA user_version=1"); !r) return fail("Failed to set user_version: " + r.error());
    if (auto r = weather_backfill(c); !r) return fail(r.error());
    return db;
}

Result<std::filesystem::path> database_file_path() {
    auto dir = platform::app_data_dir();
    if (dir.empty()) return fail("Failed to get app data dir: no data directory");
    return dir / "quilm.db";
}

Result<void> open_database_at(const std::filesystem::path& file) {
    if (peek_database()) return {};
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec || !std::filesystem::is_directory(file.parent_path()))
        return fail("Failed to create app data dir: " +
                    (ec ? ec.message() : std::string("not a directory: ") + file.parent_path().string()));
    auto db = open_connection(file);
    if (!db) return fail(db.error());
    return publish(std::move(*db));
}

Result<void> open_database() {
    if (peek_database()) return {};
    auto path = database_file_path();
    if (!path) return fail(path.error());
    return open_database_at(*path);
}

Result<Database*> get_database() {
    if (auto* db = peek_database()) return db;
    if (auto r = open_database(); !r) return fail(r.error());
    if (auto* db = peek_database()) return db;
    return fail("Database not initialised");
}

Database* peek_database() { return database_connection.load(std::memory_order_acquire); }

}  // namespace store
