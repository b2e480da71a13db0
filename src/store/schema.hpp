#pragma once
// The schema script: the 17 tables and their indexes, every statement IF NOT EXISTS.

namespace store {

extern const char* const schema_sql;

}  // namespace store
