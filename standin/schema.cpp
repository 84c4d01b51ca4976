#include "schema.h"

#include "sqlite_db.h"


namespace orvane::standin {

namespace {

// Columns that the command line reads as plain text or booleans are NOT NULL; the columns
// added by later app versions are nullable, as a migration adding them would leave them,
// and the readers wrap those in COALESCE.
constexpr std::string_view kStatements[] = {
    // Key/value store of app preferences (workspace location, snippet master switch, ...).
    R"(CREATE TABLE settings (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL
))",

    // Named shared memories that routines read and write; routines list their ids.
    R"(CREATE TABLE shared_memories (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  file_path TEXT NOT NULL,
  description TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))",

    R"(CREATE TABLE routines (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  description TEXT,
  enabled INTEGER NOT NULL DEFAULT 1,
  intelligence TEXT NOT NULL DEFAULT 'fast',
  source TEXT NOT NULL DEFAULT 'prompt',
  recipe_slug TEXT,
  system_prompt TEXT NOT NULL,
  shared_memory_ids TEXT NOT NULL DEFAULT '[]',
  cron_expr TEXT NOT NULL DEFAULT '',
  timezone TEXT NOT NULL DEFAULT 'UTC',
  trigger_type TEXT NOT NULL DEFAULT 'cron',
  trigger_routine_id TEXT REFERENCES routines(id) ON DELETE SET NULL,
  trigger_app_id TEXT,
  trigger_config TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  builtin_tools TEXT,
  allow_computer_control INTEGER,
  engine TEXT,
  mode TEXT,
  success_criteria TEXT,
  max_iterations INTEGER,
  iteration_budget_tokens INTEGER,
  write_mode TEXT,
  accent_color TEXT,
  emoji TEXT,
  provider_connectors TEXT,
  output_format TEXT,
  verify_output INTEGER,
  lessons TEXT,
  last_run_at TEXT
))",

    // Connected services: OAuth accounts and MCP servers. server_url may carry credentials.
    R"(CREATE TABLE connectors (
  id TEXT PRIMARY KEY NOT NULL,
  provider TEXT NOT NULL,
  provider_email TEXT,
  connector_type TEXT,
  server_name TEXT,
  server_url TEXT,
  server_command TEXT,
  status TEXT NOT NULL DEFAULT 'connected',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))",

    R"(CREATE TABLE routine_connectors (
  routine_id TEXT NOT NULL REFERENCES routines(id) ON DELETE CASCADE,
  connector_id TEXT NOT NULL REFERENCES connectors(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (routine_id, connector_id)
))",

    // status: "completed", "failed", "deferred", "running".
    R"(CREATE TABLE routine_outputs (
  id TEXT PRIMARY KEY NOT NULL,
  routine_id TEXT NOT NULL REFERENCES routines(id) ON DELETE CASCADE,
  status TEXT NOT NULL,
  content TEXT,
  error_msg TEXT,
  started_at TEXT NOT NULL,
  completed_at TEXT,
  was_delayed INTEGER NOT NULL DEFAULT 0,
  goal_verdict TEXT,
  goal_iterations INTEGER,
  verify_status TEXT,
  verify_note TEXT,
  user_rating INTEGER,
  created_at TEXT NOT NULL,
  engine TEXT,
  tokens_used INTEGER
))",

    // due_date is a calendar date "YYYY-MM-DD"; priority 1 high, 2 medium, 3 low.
    // Deleting only marks the row, so undo and sync can still see it.
    R"(CREATE TABLE todos (
  id TEXT PRIMARY KEY NOT NULL,
  text TEXT NOT NULL,
  completed INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  completed_at TEXT,
  due_date TEXT,
  priority INTEGER,
  source_type TEXT,
  source_id TEXT,
  prompt TEXT,
  deleted INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
))",

    // NUMERIC keeps whole durations as integers and fractional ones as reals, as recorded.
    R"(CREATE TABLE meeting_recordings (
  id TEXT PRIMARY KEY NOT NULL,
  meeting_title TEXT NOT NULL,
  start_time TEXT NOT NULL,
  end_time TEXT,
  duration_seconds NUMERIC,
  attendees TEXT NOT NULL DEFAULT '[]',
  transcription TEXT,
  notes TEXT,
  status TEXT NOT NULL,
  audio_path TEXT,
  created_at TEXT NOT NULL
))",

    // note_path is relative to the workspace root.
    R"(CREATE TABLE library_items (
  id TEXT PRIMARY KEY NOT NULL,
  note_path TEXT,
  title TEXT,
  url TEXT,
  canonical_url TEXT,
  source TEXT,
  author TEXT,
  kind TEXT NOT NULL,
  published_at TEXT,
  captured_at TEXT NOT NULL,
  summary TEXT,
  key_points_json TEXT NOT NULL DEFAULT '[]',
  tags_json TEXT NOT NULL DEFAULT '[]',
  status TEXT NOT NULL DEFAULT 'ready',
  error TEXT,
  extracted_via TEXT,
  updated_at TEXT NOT NULL
))",

    // Pieces of the workspace notes and shared memories; source_path is relative to the workspace.
    R"(CREATE TABLE memory_chunks (
  id TEXT PRIMARY KEY NOT NULL,
  source_path TEXT NOT NULL,
  source_type TEXT NOT NULL,
  heading TEXT,
  chunk_index INTEGER NOT NULL DEFAULT 0,
  chunk_text TEXT NOT NULL,
  modified_at TEXT NOT NULL,
  indexed_at TEXT NOT NULL
))",

    R"(CREATE TABLE flows (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  trigger_type TEXT NOT NULL DEFAULT 'manual',
  cron_expr TEXT,
  timezone TEXT,
  ask_for_input INTEGER NOT NULL DEFAULT 0,
  input_hint TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))",

    // A step runs one routine; a pinned step reuses a stored output instead of running.
    R"(CREATE TABLE flow_nodes (
  id TEXT PRIMARY KEY NOT NULL,
  flow_id TEXT NOT NULL REFERENCES flows(id) ON DELETE CASCADE,
  routine_id TEXT REFERENCES routines(id) ON DELETE SET NULL,
  position_x REAL NOT NULL DEFAULT 0,
  position_y REAL NOT NULL DEFAULT 0,
  pinned_output_id TEXT,
  created_at TEXT NOT NULL
))",

    // on_fail: "halt" stops the branch, "retry_source" sends the earlier step back.
    R"(CREATE TABLE flow_edges (
  id TEXT PRIMARY KEY NOT NULL,
  flow_id TEXT NOT NULL REFERENCES flows(id) ON DELETE CASCADE,
  from_node_id TEXT NOT NULL REFERENCES flow_nodes(id) ON DELETE CASCADE,
  to_node_id TEXT NOT NULL REFERENCES flow_nodes(id) ON DELETE CASCADE,
  condition_text TEXT,
  on_fail TEXT NOT NULL DEFAULT 'halt',
  max_loops INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  UNIQUE (from_node_id, to_node_id)
))",

    R"(CREATE TABLE flow_runs (
  id TEXT PRIMARY KEY NOT NULL,
  flow_id TEXT NOT NULL REFERENCES flows(id) ON DELETE CASCADE,
  status TEXT NOT NULL,
  run_input TEXT,
  started_at TEXT NOT NULL,
  completed_at TEXT,
  error_msg TEXT
))",

    // One attempt of one step in a run; iteration 0 is the first attempt.
    R"(CREATE TABLE flow_run_nodes (
  id TEXT PRIMARY KEY NOT NULL,
  run_id TEXT NOT NULL REFERENCES flow_runs(id) ON DELETE CASCADE,
  node_id TEXT NOT NULL,
  routine_name TEXT NOT NULL,
  iteration INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  output_id TEXT,
  started_at TEXT NOT NULL,
  completed_at TEXT,
  duration_ms INTEGER NOT NULL DEFAULT 0,
  pinned INTEGER NOT NULL DEFAULT 0,
  retry_feedback TEXT,
  error_msg TEXT
))",

    // The verdict of a connection's check on one attempt of the step it leads from.
    R"(CREATE TABLE flow_gate_verdicts (
  id TEXT PRIMARY KEY NOT NULL,
  run_id TEXT NOT NULL REFERENCES flow_runs(id) ON DELETE CASCADE,
  edge_id TEXT NOT NULL,
  from_node_id TEXT NOT NULL,
  to_node_id TEXT NOT NULL,
  iteration INTEGER NOT NULL DEFAULT 0,
  verdict TEXT NOT NULL,
  condition_text TEXT NOT NULL,
  reason TEXT,
  created_at TEXT NOT NULL
))",

    // Keywords are stored with their ";" prefix and are unique.
    R"(CREATE TABLE snippets (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  keyword TEXT NOT NULL UNIQUE,
  content TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))",

    // Full-text indexes, written by the app next to each row (no triggers: FTS5 flushes its
    // pending data at every trigger's savepoint, which makes bulk indexing several times
    // slower). The unindexed id column joins a hit back to its row; the library snippet is
    // cut from the summary, the third column.
    R"(CREATE VIRTUAL TABLE memory_chunks_fts USING fts5(
  memory_chunk_id UNINDEXED, source_path, heading, chunk_text,
  tokenize = 'porter unicode61 remove_diacritics 2'
))",
    R"(CREATE VIRTUAL TABLE library_items_fts USING fts5(
  library_item_id UNINDEXED, title, summary, key_points, tags,
  tokenize = 'porter unicode61 remove_diacritics 2'
))",

    // Indexes for the app's own screens and the command line's queries.
    "CREATE INDEX idx_routines_name ON routines (name COLLATE NOCASE)",
    "CREATE INDEX idx_routines_trigger_routine ON routines (trigger_routine_id)",
    "CREATE INDEX idx_routines_trigger_type ON routines (trigger_type, enabled)",
    "CREATE INDEX idx_connectors_provider ON connectors (provider, id)",
    "CREATE INDEX idx_routine_connectors_connector ON routine_connectors (connector_id)",
    "CREATE INDEX idx_routine_outputs_routine_started ON routine_outputs (routine_id, started_at DESC)",
    "CREATE INDEX idx_routine_outputs_started ON routine_outputs (started_at)",
    "CREATE INDEX idx_routine_outputs_status ON routine_outputs (status)",
    "CREATE INDEX idx_todos_open_due ON todos (deleted, completed, due_date)",
    "CREATE INDEX idx_todos_due ON todos (due_date)",
    "CREATE INDEX idx_todos_created ON todos (created_at)",
    "CREATE INDEX idx_meeting_recordings_start ON meeting_recordings (start_time)",
    "CREATE INDEX idx_library_items_captured ON library_items (captured_at)",
    "CREATE INDEX idx_library_items_kind_captured ON library_items (kind, captured_at)",
    "CREATE INDEX idx_memory_chunks_source ON memory_chunks (source_path, chunk_index)",
    "CREATE INDEX idx_flow_nodes_flow ON flow_nodes (flow_id)",
    "CREATE INDEX idx_flow_edges_flow ON flow_edges (flow_id)",
    "CREATE INDEX idx_flow_runs_flow_started ON flow_runs (flow_id, started_at)",
    "CREATE INDEX idx_flow_run_nodes_run ON flow_run_nodes (run_id, started_at)",
    "CREATE INDEX idx_flow_gate_verdicts_run ON flow_gate_verdicts (run_id, to_node_id)",

    // The app migrates by this number.
    "PRAGMA user_version = 37",
};

}  // namespace

std::span<const std::string_view> schema_statements() { return kStatements; }

void create_schema(Db& db) {
    for (std::string_view sql : kStatements) db.exec(sql);
}

}  // namespace orvane::standin
