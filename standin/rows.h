#pragma once
// One record type per table and a writer that inserts them with prepared statements.
// Both the hand-written sample and the generated bulk data go through here.
#include "sqlite_db.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::standin {

using OptText = std::optional<std::string>;
using OptInt = std::optional<std::int64_t>;

// Plain strings without a default, such as id, name, cron_expr and created_at, start out empty
// rather than absent, so a forgotten one is not caught by the type.
struct RoutineRow {
    std::string id;
    std::string name;
    OptText description;
    bool enabled = true;
    std::string intelligence = "fast";
    std::string source = "prompt";
    OptText recipe_slug;
    std::string system_prompt;
    // JSON text for an empty list, so an untouched record still holds something that parses.
    std::string shared_memory_ids = "[]";
    std::string cron_expr;
    std::string timezone = "UTC";
    std::string trigger_type = "cron";
    OptText trigger_routine_id;
    OptText trigger_app_id;
    OptText trigger_config;
    std::string created_at;
    std::string updated_at;
    OptText builtin_tools;
    // Being optional, this can tell "not set" from an explicit 0, which a bool could not.
    OptInt allow_computer_control;
    OptText engine;
    OptText mode;
    OptText success_criteria;
    OptInt max_iterations;
    OptInt iteration_budget_tokens;
    OptText write_mode;
    OptText accent_color;
    OptText emoji;
    OptText provider_connectors;
    OptText output_format;
    OptInt verify_output;
    OptText lessons;
    OptText last_run_at;
};

// Holds no routine id: link() ties a connector to a routine, so one connector can serve several.
struct ConnectorRow {
    std::string id;
    std::string provider;
    OptText provider_email;
    OptText connector_type;
    OptText server_name;
    OptText server_url;
    OptText server_command;
    std::string status = "connected";
    std::string created_at;
};

// Nothing here ties status to content, error_msg or completed_at; whoever fills the record keeps
// them consistent.
struct OutputRow {
    std::string id;
    std::string routine_id;
    std::string status;
    OptText content;
    OptText error_msg;
    std::string started_at;
    OptText completed_at;
    bool was_delayed = false;
    OptText goal_verdict;
    OptInt goal_iterations;
    OptText verify_status;
    OptText verify_note;
    OptInt user_rating;
    std::string created_at;
    OptText engine;
    OptInt tokens_used;
};

struct TodoRow {
    std::string id;
    std::string text;
    bool completed = false;
    std::string created_at;
    OptText completed_at;
    OptText due_date;
    OptInt priority;
    OptText source_type;
    OptText source_id;
    OptText prompt;
    bool deleted = false;
};

// end_time and duration_seconds are set independently, and neither is worked out from the other.
struct MeetingRow {
    std::string id;
    std::string meeting_title;
    std::string start_time;
    OptText end_time;
    // Whole seconds are stored as integers, fractional ones as reals, none as NULL.
    std::optional<double> duration_seconds;
    std::string attendees = "[]";
    OptText transcription;
    OptText notes;
    std::string status = "completed";
    OptText audio_path;
};

struct LibraryRow {
    std::string id;
    OptText note_path;
    OptText title;
    OptText url;
    OptText canonical_url;
    OptText source;
    OptText author;
    std::string kind;
    OptText published_at;
    std::string captured_at;
    OptText summary;
    std::string key_points_json = "[]";
    std::string tags_json = "[]";
    std::string status = "ready";
    OptText error;
    OptText extracted_via;
};

// modified_at belongs to the record, while the time of indexing is a separate argument of add.
struct MemoryChunkRow {
    std::string id;
    std::string source_path;
    std::string source_type;
    OptText heading;
    std::int64_t chunk_index = 0;
    std::string chunk_text;
    std::string modified_at;
};

struct SharedMemoryRow {
    std::string id;
    std::string name;
    std::string file_path;
    OptText description;
    std::string created_at;
};

// The defaults for enabled, trigger_type and ask_for_input agree with FlowRec in flow_store.h;
// change them together.
struct FlowRow {
    std::string id;
    std::string name;
    bool enabled = true;
    std::string trigger_type = "manual";
    OptText cron_expr;
    OptText timezone;
    bool ask_for_input = false;
    OptText input_hint;
    std::string created_at;
};

// Without a routine_id the step loads with no routine name, and validation then reports a blocking
// problem.
struct FlowNodeRow {
    std::string id;
    std::string flow_id;
    OptText routine_id;
    double position_x = 0;
    double position_y = 0;
    OptText pinned_output_id;
    std::string created_at;
};

// Both ends are node ids, not routine ids, so a flow can hold the same routine twice and connect
// each step differently. The on_fail and max_loops defaults agree with EdgeRec.
struct FlowEdgeRow {
    std::string id;
    std::string flow_id;
    std::string from_node_id;
    std::string to_node_id;
    OptText condition_text;
    std::string on_fail = "halt";
    std::int64_t max_loops = 0;
    std::string created_at;
};

struct FlowRunRow {
    std::string id;
    std::string flow_id;
    std::string status;
    OptText run_input;
    // flow_json sorts on this column to find the latest run, so all runs need the same time format
    // for the order to hold.
    std::string started_at;
    OptText completed_at;
    OptText error_msg;
};

struct FlowRunNodeRow {
    std::string id;
    std::string run_id;
    std::string node_id;
    // The name itself is stored, not a routine id, so a finished run stays readable after the
    // routine is renamed or deleted.
    std::string routine_name;
    // Lets one step have several rows within a run, told apart by this number.
    std::int64_t iteration = 0;
    std::string status;
    OptText output_id;
    std::string started_at;
    OptText completed_at;
    std::int64_t duration_ms = 0;
    bool pinned = false;
    OptText retry_feedback;
    OptText error_msg;
};

// Carries its own copy of the condition and both ends, so editing the connection later doesn't
// change what was judged.
struct GateVerdictRow {
    std::string id;
    std::string run_id;
    std::string edge_id;
    std::string from_node_id;
    std::string to_node_id;
    std::int64_t iteration = 0;
    std::string verdict;
    std::string condition_text;
    OptText reason;
    std::string created_at;
};

struct SnippetRow {
    std::string id;
    std::string name;
    std::string keyword;
    std::string content;
    bool enabled = true;
    std::string created_at;
    std::string updated_at;
};

// Holds one prepared INSERT per table. Failures are recorded on the Db (see sqlite_db.h).
class RowWriter {
public:
    // SQLite can prepare an INSERT only for a table that exists, so the schema has to come first.
    // The connection must outlive the writer, whose statements belong to it.
    explicit RowWriter(Db& db);

    // All three arguments have the same type, so the compiler won't notice a swapped pair; the
    // same goes for link().
    void setting(std::string_view key, std::string_view value, std::string_view updated_at);
    void add(const SharedMemoryRow& r);
    void add(const RoutineRow& r);
    void add(const ConnectorRow& r);
    void link(std::string_view routine_id, std::string_view connector_id, std::string_view created_at);
    void add(const OutputRow& r);
    void add(const TodoRow& r, std::string_view updated_at);
    void add(const MeetingRow& r);
    // These two also add the row to its full-text index.
    void add(const LibraryRow& r, std::string_view updated_at);
    void add(const MemoryChunkRow& r, std::string_view indexed_at);
    void add(const FlowRow& r);
    void add(const FlowNodeRow& r);
    void add(const FlowEdgeRow& r);
    void add(const FlowRunRow& r);
    void add(const FlowRunNodeRow& r);
    void add(const GateVerdictRow& r);
    void add(const SnippetRow& r);

private:
    // Library and memory each need two statements, one for the table and one for its index. A new
    // record type needs a statement here as well as an add overload.
    Stmt setting_, shared_memory_, routine_, connector_, link_, output_, todo_, meeting_, library_, library_fts_,
        memory_, memory_fts_, flow_, flow_node_, flow_edge_, flow_run_, flow_run_node_, gate_, snippet_;
};

}  // namespace orvane::standin
