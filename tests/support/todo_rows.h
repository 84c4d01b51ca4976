#pragma once
// A small to-do table for tests of the to-do changes: two open to-dos and one completed.
#include <string>

namespace orvane::testing {

inline constexpr const char* kTodoSchema = R"(
CREATE TABLE todos (id TEXT PRIMARY KEY, text TEXT NOT NULL, completed INTEGER NOT NULL, created_at TEXT NOT NULL,
  completed_at TEXT, due_date TEXT, priority INTEGER, source_type TEXT, prompt TEXT,
  deleted INTEGER NOT NULL DEFAULT 0);
INSERT INTO todos (id, text, completed, created_at) VALUES
  ('11111111-0000-4000-8000-000000000001', 'Buy milk', 0, '2026-07-01T09:00:00Z'),
  ('22222222-0000-4000-8000-000000000002', 'Return milk crates', 1, '2026-07-01T09:00:00Z'),
  ('33333333-0000-4000-8000-000000000003', 'Call the bank', 0, '2026-07-01T09:00:00Z');
)";
inline const std::string kMilk = "11111111-0000-4000-8000-000000000001";
inline const std::string kCrates = "22222222-0000-4000-8000-000000000002";

}  // namespace orvane::testing
