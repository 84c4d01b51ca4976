#pragma once
// The app's tables as the stand-in app creates them: the one schema tests write their rows
// into, so no test keeps a copy of its own that could drift from the app's.
#include <string>
#include <string_view>

#include "db.h"
#include "standin/schema.h"

namespace orvane::testing {

// Every statement, as one text for Db::exec: one transaction, so a file database is synced
// once, not once a table.
inline std::string app_schema_sql() {
    std::string sql = "BEGIN;\n";
    for (std::string_view statement : standin::schema_statements()) {
        sql += statement;
        sql += ";\n";
    }
    return sql + "COMMIT;\n";
}

// Creates every table and index of the app's database on an empty `db`.
inline DbResult<void> create_app_schema(const Db& db) { return db.exec(app_schema_sql()); }

}  // namespace orvane::testing
