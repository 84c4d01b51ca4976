#pragma once
// A small to-do table for tests of the to-do changes: two open to-dos and one completed, in
// the app's own schema.
#include <string>

#include "support/app_schema.h"

namespace orvane::testing {

inline constexpr const char* kTodoRows = R"(
INSERT INTO todos (id, text, completed, created_at, updated_at) VALUES
  ('11111111-0000-4000-8000-000000000001', 'Buy milk', 0, '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z'),
  ('22222222-0000-4000-8000-000000000002', 'Return milk crates', 1, '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z'),
  ('33333333-0000-4000-8000-000000000003', 'Call the bank', 0, '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z');
)";
// The app's schema and those rows, for Db::exec on an empty database.
inline const std::string kTodoSchema = app_schema_sql() + kTodoRows;
inline const std::string kMilk = "11111111-0000-4000-8000-000000000001";
inline const std::string kCrates = "22222222-0000-4000-8000-000000000002";

}  // namespace orvane::testing
