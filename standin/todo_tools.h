#pragma once
// The app's to-do tool, "manage_todos", and the run_todo request: both change the to-do table
// of the app's database, so `orvane todos` shows what they did.
#include <filesystem>

#include "params.h"
#include "tool_requests.h"

namespace orvane::standin {

// {"manage_todos"}: one entry for the tool catalogue.
extern const Tool kTodoTools[1];

// {"action": ..., ...} carried out on the to-do table; answers {"result": sentence, "id", ...}.
Answer manage_todos(const std::filesystem::path& db_file, const Json& args);

// Runs the to-do's attached prompt (the stand-in only pretends to) and, with mark_done,
// completes the to-do. Answers {"text", "completed", "todo_id"}.
Answer run_todo(const std::filesystem::path& db_file, const Params& params);

}  // namespace orvane::standin
