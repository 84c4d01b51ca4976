#pragma once
// Three routines (two sharing a name) and one output, for tests that turn typed text into a
// routine.
#include <string>
#include <string_view>

#include "db.h"
#include "support/app_schema.h"

namespace orvane::testing {

inline constexpr const char* kRoutineRows = R"(
INSERT INTO routines (id, name, system_prompt, cron_expr, created_at, updated_at) VALUES
  ('r-brief', 'Morning brief', 'Summarise my day', '0 9 * * 1-5', '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z'),
  ('r-twin-1', 'Twin', 'One', '0 8 * * *', '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z'),
  ('r-twin-2', 'twin', 'Two', '0 8 * * *', '2026-07-02T09:00:00Z', '2026-07-02T09:00:00Z');
INSERT INTO routine_outputs (id, routine_id, status, content, started_at, created_at) VALUES
  ('o-1', 'r-brief', 'completed', 'All quiet.', '2026-07-03T09:00:00Z', '2026-07-03T09:00:00Z');
)";
inline const std::string kBrief = "r-brief";

}  // namespace orvane::testing
