#pragma once
// Whether a request comes from a modern-era client that declares the tasks extension: its
// "_meta" names the protocol version and lists "io.modelcontextprotocol/tasks" among the
// extensions of its client capabilities. Only such a request may be answered with a task.
#include <nlohmann/json.hpp>

namespace orvane::mcp {

inline constexpr const char* kTasksExtension = "io.modelcontextprotocol/tasks";

// `params` is nullptr when the request had no object params.
bool declares_tasks_extension(const nlohmann::json* params);

// The error for a tasks/ method from a client that did not declare the extension (-32021).
nlohmann::json missing_tasks_capability(const nlohmann::json& id);

}  // namespace orvane::mcp
