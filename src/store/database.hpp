#pragma once
// The one database connection of the process, its statement cache and typed column readers.
//
// `database_connection` is a write-once slot: empty until the first successful
// open_database(), then one connection behind one non-re-entrant mutex for the rest of the
// process. Every writer locks that mutex (Database::lock) for the statement or transaction at
// hand. Reads that stand alone take a reader connection of their own (Database::read): in WAL
// mode they see the last commit and neither wait for the writer nor hold it up.
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace store {

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

class Database;

// One SQLite handle with its statement cache, behind its own mutex.
struct Link {
    sqlite3* db = nullptr;
    std::mutex mutex;
    std::atomic<int> waiting{0};  // threads blocked in Conn's constructor
    std::unordered_map<std::string, StmtPtr> cache;
};

// One prepared statement: either owned (finalized when it goes away) or borrowed from the
// connection's cache (reset, bindings cleared and handed back when it goes away, on every
// path, so no statement keeps a read transaction open).
class Stmt {
public:
    Stmt(Stmt&& other) noexcept;
    Stmt& operator=(Stmt&&) = delete;
    Stmt(const Stmt&) = delete;
    ~Stmt();

    sqlite3_stmt* get() const { return stmt_.get(); }

    Result<void> bind(int idx, std::nullopt_t);
    Result<void> bind(int idx, std::int64_t v);
    Result<void> bind(int idx, int v) { return bind(idx, static_cast<std::int64_t>(v)); }
    Result<void> bind(int idx, bool v) { return bind(idx, static_cast<std::int64_t>(v ? 1 : 0)); }
    Result<void> bind(int idx, double v);
    Result<void> bind(int idx, std::string_view v);
    Result<void> bind(int idx, const std::string& v) { return bind(idx, std::string_view(v)); }
    Result<void> bind(int idx, const char* v) { return bind(idx, std::string_view(v)); }
    template <class T>
    Result<void> bind(int idx, const std::optional<T>& v) {
        if (!v) return bind(idx, std::nullopt);
        return bind(idx, *v);
    }

    // Binds ?1, ?2, ... in order; stops at the first failure.
    template <class... Ts>
    Result<void> bind_all(const Ts&... vs) {
        int idx = 0;
        Result<void> r;
        ((r = r ? bind(++idx, vs) : r), ...);
        return r;
    }

    // true: a row is ready; false: done.
    Result<bool> step();
    // Steps a statement that returns no rows (or whose rows do not matter) to its end.
    Result<void> run();
    // Resets the statement so it can run again with new bindings.
    void reset();

    // Column readers: a value of a storage class the field kind does not accept is a failure.
    Result<std::int64_t> col_i64(int col) const;
    Result<std::int32_t> col_i32(int col) const;
    Result<std::optional<std::int64_t>> col_opt_i64(int col) const;
    Result<double> col_f64(int col) const;
    Result<std::optional<double>> col_opt_f64(int col) const;
    Result<std::string> col_text(int col) const;
    Result<std::optional<std::string>> col_opt_text(int col) const;

private:
    friend class Conn;
    Stmt(StmtPtr stmt, Link* cache_owner, std::string key);

    std::string column_label(int col) const;

    StmtPtr stmt_;
    Link* cache_owner_ = nullptr;  // non-null: borrowed from this connection's cache
    std::string key_;
};

// The kind of fault behind a failed write, as the user is told of it.
enum class WriteFault { disk_full, read_only, io_error, other };

// The fault of the connection's last failed call: its result code and, where a file operation
// failed, what the store's files and their file system say (a store made read-only under an
// open connection fails its writes as I/O errors).
WriteFault write_fault(sqlite3* db);

// Locked access to one connection; its mutex is held for this object's lifetime.
class Conn {
public:
    // Waits for the link's mutex.
    explicit Conn(Link& link);
    // Takes an already held lock on the link.
    Conn(Link& link, std::unique_lock<std::mutex> held);

    sqlite3* handle() const;
    std::string errmsg() const;
    WriteFault fault() const { return write_fault(handle()); }

    // A statement from the cache keyed by its text (prepared on first use).
    Result<Stmt> cached(std::string_view sql);
    // A statement prepared for this call only.
    Result<Stmt> prepare(std::string_view sql);
    // Runs a batch of statements, stopping at the first failure.
    Result<void> exec(const std::string& sql);
    // Runs one statement from the cache with `binds` as ?1, ?2, ... to its end.
    template <class... Ts>
    Result<void> run(std::string_view sql, const Ts&... binds) {
        auto st = cached(sql);
        if (!st) return fail(st.error());
        if (auto b = st->bind_all(binds...); !b) return b;
        return st->run();
    }
    std::int64_t last_insert_rowid() const;
    std::int64_t changes() const;

private:
    Link& link_;
    std::unique_lock<std::mutex> lock_;
};

class Database {
public:
    // Takes ownership of an open handle; closed when the object goes away.
    Database(sqlite3* db, std::filesystem::path path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The writer: every write and every read inside a write transaction.
    Conn lock() { return Conn(writer_); }
    // A reader connection no other thread holds (one more is opened while fewer than
    // READERS are open); the writer when no reader can be opened. For reads that stand alone.
    Conn read();
    // Long jobs run as many short transactions and call this between them: std::mutex is
    // not fair, so without a pause the job would take the lock straight back and a waiting
    // statement would sit behind the whole job. Waits (a bounded time) until no thread
    // waits for the lock any more.
    void let_waiters_in();
    // Copies the write-ahead log into the file on a connection of its own, without the lock:
    // the copy ends in an fsync that can take hundreds of milliseconds, and every other
    // statement would wait for it. Commits ask for one in the background once the log holds
    // CHECKPOINT_PAGES; this runs one now, from the calling thread (which must not hold the
    // lock), and with `truncate` then empties the log file.
    void checkpoint(bool truncate = false);
    // Path of the database file (its -wal and -shm companions sit beside it).
    const std::filesystem::path& path() const { return path_; }

private:
    static int on_commit(void* self, sqlite3*, const char*, int pages);
    void checkpoint_loop();

    static constexpr int READERS = 4;

    Link writer_;
    std::filesystem::path path_;
    std::mutex readers_mutex_;  // guards opening readers
    std::atomic<int> reader_count_{0};
    Link readers_[READERS];
    std::atomic<unsigned> next_reader_{0};

    std::mutex checkpoint_mutex_;  // the checkpoint connection
    sqlite3* checkpoint_db_ = nullptr;
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool checkpoint_due_ = false;
    bool stopping_ = false;
    std::thread checkpointer_;  // started at the first background request
};

// Log pages after which a commit asks for a background checkpoint (SQLite's own default).
inline constexpr int CHECKPOINT_PAGES = 1000;

// Runs the whole opening sequence (pragmas, schema, migrations, weather backfill) on one
// file, without publishing anything. Failure texts are those of open_database.
Result<std::unique_ptr<Database>> open_connection(const std::filesystem::path& file);

// Opens quilm.db in the application data directory and publishes it as
// `database_connection`; succeeds at once when already published.
Result<void> open_database();
// Same, for a database file at `file` (a process that must not use the data directory).
Result<void> open_database_at(const std::filesystem::path& file);
// The published connection, opening it first when needed.
Result<Database*> get_database();
// The published connection, or null; never opens.
Database* peek_database();

// Path of quilm.db in the application data directory.
Result<std::filesystem::path> database_file_path();

// Collects every row of a statement through `map` (Stmt& -> Result<T>); the first failure
// of stepping or reading ends it.
template <class F>
auto collect_rows(Stmt& stmt, F&& map)
    -> Result<std::vector<typename std::invoke_result_t<F, Stmt&>::value_type>> {
    using T = typename std::invoke_result_t<F, Stmt&>::value_type;
    std::vector<T> out;
    for (;;) {
        auto row = stmt.step();
        if (!row) return fail(row.error());
        if (!*row) break;
        auto v = map(stmt);
        if (!v) return fail(v.error());
        out.push_back(std::move(*v));
    }
    return out;
}

// Whether `s` is valid UTF-8 (SQLite does not check TEXT values).
bool valid_utf8(std::string_view s);

}  // namespace store
