/*
 * Opens a database for a test and runs SQL on it directly, reporting failures through gtest. Each
 * query or exec call takes the database lock for its own duration, so a caller must not count on
 * two calls seeing the same state if other threads write.
 */
#include "support/store_fixture.hpp"

#include <gtest/gtest.h>

namespace testsupport {

std::unique_ptr<store::Database> fresh_db(const std::filesystem::path& file, bool quiet) {
    // The capture is ended before the check below, so a failure to open is still reported.
    if (quiet) testing::internal::CaptureStderr();
    auto db = store::open_connection(file);
    if (quiet) (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(db.has_value()) << db.error();
    return db ? std::move(*db) : nullptr;
}

std::int64_t query_int(store::Database& db, const std::string& sql) {
    store::Conn c = db.lock();
    auto st = c.prepare(sql);
    EXPECT_TRUE(st.has_value()) << st.error();
    auto row = st->step();
    EXPECT_TRUE(row.has_value() && *row) << sql;
    return *st->col_i64(0);
}

std::string query_text(store::Database& db, const std::string& sql) {
    store::Conn c = db.lock();
    auto st = c.prepare(sql);
    EXPECT_TRUE(st.has_value()) << st.error();
    auto row = st->step();
    EXPECT_TRUE(row.has_value() && *row) << sql;
    auto t = st->col_opt_text(0);
    // The outer optional is the read's outcome, the inner one is empty for NULL.
    return t && *t ? **t : std::string("<null>");
}

void exec(store::Database& db, const std::string& sql) {
    store::Conn c = db.lock();
    auto r = c.exec(sql);
    ASSERT_TRUE(r.has_value()) << r.error() << " in " << sql;
}

}  // namespace testsupport
