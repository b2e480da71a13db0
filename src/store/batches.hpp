#pragma once
// Deletes that may touch millions of rows, run as many short transactions: each one covers
// the next stretch of an index holding a bounded number of rows, and the connection's lock
// is released (and handed to any waiting statement) between them.
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "store/database.hpp"

namespace store {

// Rows an index stretch holds per transaction.
inline constexpr std::int64_t BATCH_ROWS = 2000;

struct BatchedDelete {
    const char* table;
    // The column the walk follows: "rowid" (the table itself) or the last column of an
    // index whose leading columns `scope` fixes.
    const char* key;
    // Conditions on the leading columns of that index ("1" for none).
    const char* scope;
    // Further conditions a row must meet to go ("1" for none).
    const char* filter;
};

// Parameters `scope` and `filter` may use.
struct BatchParams {
    std::optional<std::string> id;         // :id
    std::optional<std::int64_t> cutoff;    // :cutoff
};

// Deletes the rows of `d` whose key lies in [first, last]; answers the rows deleted.
Result<std::int64_t> delete_in_batches(Database& db, const BatchedDelete& d, std::int64_t first, std::int64_t last,
                                       const BatchParams& params = {});

}  // namespace store
