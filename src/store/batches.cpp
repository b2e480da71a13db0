/*
 * Clears a key range stretch by stretch: a probe finds where the next stretch ends, then a delete
 * over the same scope removes the matching rows up to there, both under one hold of the
 * connection. The hold ends before waiting statements are let in, so they can see the range partly
 * cleared. An error ends the walk without a count and does not bring back stretches already
 * deleted.
 */
#include "store/batches.hpp"

namespace store {

namespace {

// SQLite answers index 0 for a name the statement lacks, which counts as success here: one binder
// serves both statements though only the probe has :n.
Result<void> bind_named(Stmt& st, const char* name, std::int64_t v) {
    int idx = sqlite3_bind_parameter_index(st.get(), name);
    return idx > 0 ? st.bind(idx, v) : Result<void>{};
}

Result<void> bind_params(Stmt& st, std::int64_t lo, std::int64_t hi, const BatchParams& p) {
    if (auto r = bind_named(st, ":lo", lo); !r) return r;
    if (auto r = bind_named(st, ":hi", hi); !r) return r;
    if (auto r = bind_named(st, ":n", BATCH_ROWS); !r) return r;
    if (p.cutoff)
        if (auto r = bind_named(st, ":cutoff", *p.cutoff); !r) return r;
    if (int idx = sqlite3_bind_parameter_index(st.get(), ":id"); idx > 0 && p.id)
        if (auto r = st.bind(idx, *p.id); !r) return r;
    return {};
}

}  // namespace

Result<std::int64_t> delete_in_batches(Database& db, const BatchedDelete& d, std::int64_t first, std::int64_t last,
                                       const BatchParams& params) {
    const std::string range = std::string(" WHERE (") + d.scope + ") AND " + d.key + " BETWEEN :lo AND :hi";
    const std::string probe_sql =
        std::string("SELECT ") + d.key + " FROM " + d.table + range + " ORDER BY " + d.key + " LIMIT 1 OFFSET :n";
    const std::string delete_sql = std::string("DELETE FROM ") + d.table + range + " AND (" + d.filter + ")";
    std::int64_t total = 0;
    std::int64_t lo = first;
    while (lo <= last) {
        std::int64_t hi = last;
        {
            Conn c = db.lock();
            // The key BATCH_ROWS entries on ends this stretch; past it the rest fits in one.
            auto probe = c.cached(probe_sql);
            if (!probe) return fail(probe.error());
            if (auto b = bind_params(*probe, lo, last, params); !b) return fail(b.error());
            auto row = probe->step();
            if (!row) return fail(row.error());
            if (*row) {
                // With rowids 1 to 5000 and lo 1, the probe lands on 2001 and hi becomes 2000. If
                // over 2000 entries share key lo, hi stays lo and the stretch takes them all.
                auto next = probe->col_i64(0);
                if (!next) return fail(next.error());
                // Equal keys never straddle two stretches.
                hi = *next > lo ? *next - 1 : lo;
            }
            probe->reset();
            auto del = c.cached(delete_sql);
            if (!del) return fail(del.error());
            if (auto b = bind_params(*del, lo, hi, params); !b) return fail(b.error());
            if (auto r = del->run(); !r) return fail(r.error());
            total += c.changes();
        }
        // Leaving here also keeps hi + 1 from overflowing when last is the largest 64-bit value.
        if (hi >= last) break;
        lo = hi + 1;
        db.let_waiters_in();
    }
    return total;
}

}  // namespace store
