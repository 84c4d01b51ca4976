/*
 * Maps a tool name to a function that builds the JSON schema of its result. The record helpers
 * pass a member list, instantiated for SchemaRecord, to record_schema, and list_of wraps the
 * result for tools that return several records. Nothing is cached: each lookup scans the table and
 * builds a fresh value.
 */
#include "mcp/output_schemas.h"

#include <array>
#include <utility>

#include "knowledge_records.h"
#include "mcp/tool_results.h"
#include "record_schema.h"
#include "search.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// For example, list_of(meeting_schema()) gives {"type": "array", "items": <the meeting schema>}.
json list_of(json item) { return json{{"type", "array"}, {"items", std::move(item)}}; }

json routine_schema() { return record_schema<Routine>(routine_members<SchemaRecord>); }
json output_record_schema() { return record_schema<RoutineOutput>(output_members<SchemaRecord>); }
json meeting_schema() { return record_schema<Meeting>(meeting_members<SchemaRecord>); }
json todo_schema() { return record_schema<Todo>(todo_members<SchemaRecord>); }

using SchemaBuilder = json (*)();

// The lambdas capture nothing, which is what lets them convert to plain function pointers. Keep
// the size equal to the number of rows: a larger size would leave rows with an empty name and a
// null builder, which an empty tool name would match and call.
const std::array<std::pair<std::string_view, SchemaBuilder>, 13> kOutputSchemas{{
    {"list_routines", [] { return list_of(routine_schema()); }},
    {"get_routine", [] { return routine_schema(); }},
    {"get_outputs", [] { return list_of(output_record_schema()); }},
    {"search_memory", [] { return list_of(record_schema<MemoryChunkHit>(memory_hit_members<SchemaRecord>)); }},
    {"list_meetings", [] { return list_of(meeting_schema()); }},
    {"get_meeting", [] { return meeting_schema(); }},
    {"search_library", [] { return list_of(record_schema<LibrarySearchHit>(library_hit_members<SchemaRecord>)); }},
    {"get_library_item", [] { return record_schema<LibraryItem>(library_item_members<SchemaRecord>); }},
    {"list_todos", [] { return list_of(todo_schema()); }},
    {"get_todo_prompt", [] { return record_schema<AttachedPrompt>(todo_prompt_members<SchemaRecord>); }},
    {"update_todo", [] { return record_schema<UpdatedTodo>(updated_todo_members<SchemaRecord>); }},
    {"delete_todo", [] { return record_schema<DeletedTodo>(deleted_todo_members<SchemaRecord>); }},
    {"delete_routine", [] { return record_schema<DeletedRoutine>(deleted_routine_members<SchemaRecord>); }},
}};

}  // namespace

// A name without a row, such as "run_flow", gives nothing rather than an error.
std::optional<json> output_schema(std::string_view tool) {
    for (const auto& [name, build] : kOutputSchemas)
        if (name == tool) return build();
    return std::nullopt;
}

}  // namespace orvane::mcp
