#pragma once
// Calls of the app's named tools: every service command, the to-do changes and decide go
// through here, so they share one deadline and one set of "not connected" sentences.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "errors.h"
#include "protocol.h"

namespace orvane {

// Connects, sends `command` and waits `deadline_secs` for the answer's data. The one path from a
// command to the app, so every caller reports the same client errors.
ActionResult<nlohmann::json> send_to_app(const RequestCommand& command, std::uint64_t deadline_secs,
                                         AppPort& app = running_app());
inline ActionResult<nlohmann::json> send_to_app(const RequestCommand& command, AppPort& app = running_app()) {
    return send_to_app(command, command.deadline_secs(), app);
}

// The sentence that replaces the app's "Unknown tool: ..." for tools whose absence has a known
// cause (a service not connected, no account signed in); nothing for any other tool.
std::optional<std::string> unknown_tool_sentence(std::string_view tool);

// Why a call of one of the app's tools failed.
struct ToolCallError {
    // The app does not offer the tool right now: its refusal "Unknown tool: <name>". Each caller
    // knows best why a tool may be missing, so it words this case itself.
    bool unknown_tool = false;
    ActionError error;  // the client's or the app's own message
};

// Calls tool `name` with `arguments` (always an object), waiting `deadline_secs`, and gives the
// app's answer object.
std::expected<nlohmann::json, ToolCallError> call_app_tool(const std::string& name, nlohmann::json arguments,
                                                           std::uint64_t deadline_secs,
                                                           AppPort& app = running_app());

// Calls tool `name` with `arguments` (always an object) and gives the app's answer object.
ActionResult<nlohmann::json> invoke_tool(const std::string& name, nlohmann::json arguments,
                                         AppPort& app = running_app());
// Same, waiting `deadline_secs` instead of the usual 120 seconds (kToolDeadlineSecs).
ActionResult<nlohmann::json> invoke_tool(const std::string& name, nlohmann::json arguments,
                                         std::uint64_t deadline_secs, AppPort& app = running_app());

// The answer's `result` text, trimmed; the empty string when absent, blank or not a string.
std::string tool_result_text(const nlohmann::json& answer);

// invoke_tool, then print: the whole answer with --json, else its `result` and a newline.
ActionResult<void> invoke_tool_and_print(const std::string& name, nlohmann::json arguments, bool json);

}  // namespace orvane
