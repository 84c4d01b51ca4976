#pragma once
// The routine tables as the app's database has them, with three routines (two sharing a name)
// and one output, for tests that turn typed text into a routine.
#include <string>

namespace orvane::testing {

inline constexpr const char* kRoutineSchema = R"(
CREATE TABLE routines (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, description TEXT,
  enabled INTEGER NOT NULL DEFAULT 1, intelligence TEXT NOT NULL DEFAULT 'fast', source TEXT NOT NULL DEFAULT 'prompt',
  recipe_slug TEXT, system_prompt TEXT NOT NULL, shared_memory_ids TEXT NOT NULL DEFAULT '[]',
  cron_expr TEXT NOT NULL DEFAULT '', timezone TEXT NOT NULL DEFAULT 'UTC', trigger_type TEXT NOT NULL DEFAULT 'cron',
  trigger_routine_id TEXT, trigger_app_id TEXT, trigger_config TEXT, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL, builtin_tools TEXT, allow_computer_control INTEGER, engine TEXT, mode TEXT,
  success_criteria TEXT, max_iterations INTEGER, iteration_budget_tokens INTEGER, write_mode TEXT,
  accent_color TEXT, emoji TEXT, provider_connectors TEXT, output_format TEXT, verify_output INTEGER,
  lessons TEXT, last_run_at TEXT);
CREATE TABLE connectors (id TEXT PRIMARY KEY NOT NULL, provider TEXT NOT NULL, provider_email TEXT,
  connector_type TEXT, server_name TEXT, server_url TEXT, server_command TEXT,
  status TEXT NOT NULL DEFAULT 'connected', created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE routine_connectors (routine_id TEXT NOT NULL, connector_id TEXT NOT NULL, created_at TEXT NOT NULL,
  PRIMARY KEY (routine_id, connector_id));
CREATE TABLE routine_outputs (id TEXT PRIMARY KEY NOT NULL, routine_id TEXT NOT NULL, status TEXT NOT NULL,
  content TEXT, error_msg TEXT, started_at TEXT NOT NULL, completed_at TEXT, was_delayed INTEGER NOT NULL DEFAULT 0,
  goal_verdict TEXT, goal_iterations INTEGER, verify_status TEXT, verify_note TEXT, user_rating INTEGER,
  created_at TEXT NOT NULL, engine TEXT, tokens_used INTEGER);
INSERT INTO routines (id, name, system_prompt, cron_expr, created_at, updated_at) VALUES
  ('r-brief', 'Morning brief', 'Summarise my day', '0 9 * * 1-5', '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z'),
  ('r-twin-1', 'Twin', 'One', '0 8 * * *', '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z'),
  ('r-twin-2', 'twin', 'Two', '0 8 * * *', '2026-07-02T09:00:00Z', '2026-07-02T09:00:00Z');
INSERT INTO routine_outputs (id, routine_id, status, content, started_at, created_at) VALUES
  ('o-1', 'r-brief', 'completed', 'All quiet.', '2026-07-03T09:00:00Z', '2026-07-03T09:00:00Z');
)";
inline const std::string kBrief = "r-brief";

}  // namespace orvane::testing
