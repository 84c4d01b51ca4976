#pragma once
// Whether a request comes from a modern-era client that declares the tasks extension among the
// extensions of its per-request client capabilities. Only such a request may be answered with a
// task, and only such a client may use the task methods.
#include <nlohmann/json.hpp>

#include "mcp/protocol_era.h"

namespace orvane::mcp {

inline constexpr const char* kTasksExtension = "io.modelcontextprotocol/tasks";

bool declares_tasks_extension(const RequestEra& era);

// The error for a task method from a client that did not declare the extension (-32021).
nlohmann::json missing_tasks_capability(const nlohmann::json& id);

}  // namespace orvane::mcp
