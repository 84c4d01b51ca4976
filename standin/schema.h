#pragma once
// The app's database schema as the stand-in creates it: tables, indexes and the full-text
// indexes of memory and Library.
#include <span>
#include <string_view>

namespace orvane::standin {

// Every statement, in the order they must run on an empty database.
std::span<const std::string_view> schema_statements();

class Db;
// Runs schema_statements() on `db` (errors are recorded on `db`).
void create_schema(Db& db);

}  // namespace orvane::standin
