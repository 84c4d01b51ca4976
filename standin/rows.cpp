/*
 * Writes the app's rows into SQLite through a set of statements built once per writer and reused
 * for each row. A caller builds one writer on a connection and passes it row structs; the overload
 * chosen by the struct's type hands the fields to its statement by position. Library items and
 * memory chunks each go into two tables, the row itself and a search copy. The writer opens no
 * transaction and returns no result, so grouping the writes and checking the connection for errors
 * is the caller's part.
 */
#include "rows.h"

namespace orvane::standin {

// The numbers in each VALUES list are the argument positions of the matching run call below, so
// the two must change together. A repeated number writes one argument to two columns: ?5 fills
// both times of a shared memory, ?9 those of a connector or a flow. Only settings uses INSERT OR
// REPLACE; elsewhere a clash with a unique key is an error and leaves the stored row as it was.
RowWriter::RowWriter(Db& db)
    : setting_(db, "INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)"),
      shared_memory_(db,
                     "INSERT INTO shared_memories (id, name, file_path, description, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?5)"),
      routine_(db,
               "INSERT INTO routines (id, name, description, enabled, intelligence, source, recipe_slug, "
               "system_prompt, shared_memory_ids, cron_expr, timezone, trigger_type, trigger_routine_id, "
               "trigger_app_id, trigger_config, created_at, updated_at, builtin_tools, allow_computer_control, "
               "engine, mode, success_criteria, max_iterations, iteration_budget_tokens, write_mode, "
               "accent_color, emoji, provider_connectors, output_format, verify_output, lessons, last_run_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
               "?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32)"),
      connector_(db,
                 "INSERT INTO connectors (id, provider, provider_email, connector_type, server_name, server_url, "
                 "server_command, status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)"),
      link_(db, "INSERT INTO routine_connectors (routine_id, connector_id, created_at) VALUES (?1, ?2, ?3)"),
      output_(db,
              "INSERT INTO routine_outputs (id, routine_id, status, content, error_msg, started_at, completed_at, "
              "was_delayed, goal_verdict, goal_iterations, verify_status, verify_note, user_rating, created_at, "
              "engine, tokens_used) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"),
      todo_(db,
            "INSERT INTO todos (id, text, completed, created_at, completed_at, due_date, priority, source_type, "
            "source_id, prompt, deleted, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
      meeting_(db,
               "INSERT INTO meeting_recordings (id, meeting_title, start_time, end_time, duration_seconds, "
               "attendees, transcription, notes, status, audio_path, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?3)"),
      library_(db,
               "INSERT INTO library_items (id, note_path, title, url, canonical_url, source, author, kind, "
               "published_at, captured_at, summary, key_points_json, tags_json, status, error, extracted_via, "
               "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)"),
      library_fts_(db,
                   "INSERT INTO library_items_fts (library_item_id, title, summary, key_points, tags) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)"),
      memory_(db,
              "INSERT INTO memory_chunks (id, source_path, source_type, heading, chunk_index, chunk_text, "
              "modified_at, indexed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
      memory_fts_(db,
                  "INSERT INTO memory_chunks_fts (memory_chunk_id, source_path, heading, chunk_text) "
                  "VALUES (?1, ?2, ?3, ?4)"),
      flow_(db,
            "INSERT INTO flows (id, name, enabled, trigger_type, cron_expr, timezone, ask_for_input, input_hint, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)"),
      flow_node_(db,
                 "INSERT INTO flow_nodes (id, flow_id, routine_id, position_x, position_y, pinned_output_id, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
      flow_edge_(db,
                 "INSERT INTO flow_edges (id, flow_id, from_node_id, to_node_id, condition_text, on_fail, "
                 "max_loops, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
      flow_run_(db,
                "INSERT INTO flow_runs (id, flow_id, status, run_input, started_at, completed_at, error_msg) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
      flow_run_node_(db,
                     "INSERT INTO flow_run_nodes (id, run_id, node_id, routine_name, iteration, status, output_id, "
                     "started_at, completed_at, duration_ms, pinned, retry_feedback, error_msg) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
      gate_(db,
            "INSERT INTO flow_gate_verdicts (id, run_id, edge_id, from_node_id, to_node_id, iteration, verdict, "
            "condition_text, reason, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
      snippet_(db,
               "INSERT INTO snippets (id, name, keyword, content, enabled, created_at, updated_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)") {}

// Writing a key again replaces its row where the key is unique, so the last value wins.
void RowWriter::setting(std::string_view key, std::string_view value, std::string_view updated_at) {
    setting_.run(key, value, updated_at);
}

// Five arguments fill six columns, because updated_at starts out equal to created_at.
void RowWriter::add(const SharedMemoryRow& r) {
    shared_memory_.run(r.id, r.name, r.file_path, r.description, r.created_at);
}

// Binds 32 values in the column order of the INSERT. Many neighbours are texts, so two swapped
// fields would still be accepted and end up in each other's column. For example, created_at is ?16
// and updated_at is ?17.
void RowWriter::add(const RoutineRow& r) {
    routine_.run(r.id, r.name, r.description, r.enabled, r.intelligence, r.source, r.recipe_slug, r.system_prompt,
                 r.shared_memory_ids, r.cron_expr, r.timezone, r.trigger_type, r.trigger_routine_id,
                 r.trigger_app_id, r.trigger_config, r.created_at, r.updated_at, r.builtin_tools,
                 r.allow_computer_control, r.engine, r.mode, r.success_criteria, r.max_iterations,
                 r.iteration_budget_tokens, r.write_mode, r.accent_color, r.emoji, r.provider_connectors,
                 r.output_format, r.verify_output, r.lessons, r.last_run_at);
}

// created_at is passed once, as ?9, and fills updated_at as well.
void RowWriter::add(const ConnectorRow& r) {
    connector_.run(r.id, r.provider, r.provider_email, r.connector_type, r.server_name, r.server_url,
                   r.server_command, r.status, r.created_at);
}

// Stores the pair of ids without looking either of them up. Where the schema enforces references,
// the routine and the connector have to be written first.
void RowWriter::link(std::string_view routine_id, std::string_view connector_id, std::string_view created_at) {
    link_.run(routine_id, connector_id, created_at);
}

// created_at comes 14th, after the rating and before the engine and token count, following the
// INSERT and not the order of the other times.
void RowWriter::add(const OutputRow& r) {
    output_.run(r.id, r.routine_id, r.status, r.content, r.error_msg, r.started_at, r.completed_at, r.was_delayed,
                r.goal_verdict, r.goal_iterations, r.verify_status, r.verify_note, r.user_rating, r.created_at,
                r.engine, r.tokens_used);
}

// The caller supplies updated_at, bound last as ?12, so it can differ from the creation and
// completion times in the row.
void RowWriter::add(const TodoRow& r, std::string_view updated_at) {
    todo_.run(r.id, r.text, r.completed, r.created_at, r.completed_at, r.due_date, r.priority, r.source_type,
              r.source_id, r.prompt, r.deleted, updated_at);
}

// Ten arguments fill eleven columns: created_at reuses ?3, so a recording counts as created at its
// start time.
void RowWriter::add(const MeetingRow& r) {
    meeting_.run(r.id, r.meeting_title, r.start_time, r.end_time, r.duration_seconds, r.attendees, r.transcription,
                 r.notes, r.status, r.audio_path);
}

// Writes the item and its search copy as two separate inserts. Outside a transaction, a failure of
// the second would leave an item without its search entry, so callers that need both should group
// them.
void RowWriter::add(const LibraryRow& r, std::string_view updated_at) {
    library_.run(r.id, r.note_path, r.title, r.url, r.canonical_url, r.source, r.author, r.kind, r.published_at,
                 r.captured_at, r.summary, r.key_points_json, r.tags_json, r.status, r.error, r.extracted_via,
                 updated_at);
    // The id ties the search entry to its item. Key points and tags go in as their JSON text, the
    // same strings the main table holds.
    library_fts_.run(r.id, r.title, r.summary, r.key_points_json, r.tags_json);
}

// indexed_at comes from the caller and is bound last, while modified_at belongs to the chunk
// itself. As with library items, two inserts follow one another with no transaction of their own.
void RowWriter::add(const MemoryChunkRow& r, std::string_view indexed_at) {
    memory_.run(r.id, r.source_path, r.source_type, r.heading, r.chunk_index, r.chunk_text, r.modified_at,
                indexed_at);
    // Only the path, heading and text are copied for searching, with the chunk's id leading back
    // to the full row.
    memory_fts_.run(r.id, r.source_path, r.heading, r.chunk_text);
}

// The ninth argument fills created_at and updated_at, so a new flow shows equal times.
void RowWriter::add(const FlowRow& r) {
    flow_.run(r.id, r.name, r.enabled, r.trigger_type, r.cron_expr, r.timezone, r.ask_for_input, r.input_hint,
              r.created_at);
}

// flow_id and routine_id are stored as given. With enforced references, the flow and the routine
// must already be there.
void RowWriter::add(const FlowNodeRow& r) {
    flow_node_.run(r.id, r.flow_id, r.routine_id, r.position_x, r.position_y, r.pinned_output_id, r.created_at);
}

// Both ends are node ids, not routine ids, since an edge joins places within a flow. Nothing here
// checks that the two nodes belong to flow_id, so the caller has to keep them consistent.
void RowWriter::add(const FlowEdgeRow& r) {
    flow_edge_.run(r.id, r.flow_id, r.from_node_id, r.to_node_id, r.condition_text, r.on_fail, r.max_loops,
                   r.created_at);
}

// Takes the status and both times from the row as they are; it does not derive one from the other.
void RowWriter::add(const FlowRunRow& r) {
    flow_run_.run(r.id, r.flow_id, r.status, r.run_input, r.started_at, r.completed_at, r.error_msg);
}

// run_id names the run and node_id the node in the flow. The routine's name is stored as text
// beside them, so the record can be read without a lookup. duration_ms is the caller's figure and
// is not worked out from the two times.
void RowWriter::add(const FlowRunNodeRow& r) {
    flow_run_node_.run(r.id, r.run_id, r.node_id, r.routine_name, r.iteration, r.status, r.output_id, r.started_at,
                       r.completed_at, r.duration_ms, r.pinned, r.retry_feedback, r.error_msg);
}

// Repeats both node ids and the condition text next to edge_id, so a verdict carries its own copy
// of what was judged.
void RowWriter::add(const GateVerdictRow& r) {
    gate_.run(r.id, r.run_id, r.edge_id, r.from_node_id, r.to_node_id, r.iteration, r.verdict, r.condition_text,
              r.reason, r.created_at);
}

// Unlike flows and connectors, a snippet brings its own updated_at, so a row can be written as
// already edited.
void RowWriter::add(const SnippetRow& r) {
    snippet_.run(r.id, r.name, r.keyword, r.content, r.enabled, r.created_at, r.updated_at);
}

}  // namespace orvane::standin
