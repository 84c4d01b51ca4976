#pragma once
// tools/call: finding a tool's handler by name, running it, and turning its outcome into the
// protocol result. Tool failures travel inside a normal result marked as errors.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client.h"
#include "errors.h"
#include "mcp/catalogue.h"
#include "mcp/protocol_era.h"
#include "mcp/tool_args.h"
#include "protocol.h"

namespace orvane::mcp {

// What the text of one answer is given to start with; most fit.
inline constexpr std::size_t kAnswerReserve = 16 * 1024;

// The answer to one tools/call; `params` is nullptr when the call had no object params. The
// result takes the shape of the request's revision (2025-03-26 when none is given).
nlohmann::json handle_tools_call(const nlohmann::json& id, const nlohmann::json* params);
nlohmann::json handle_tools_call(const nlohmann::json& id, const nlohmann::json* params, const RequestEra& era);

// The same for the loop, which writes the answer line itself: the compact envelope line, its
// result written by append_tool_result and its id as `id_text` when one is given, or the error
// envelope of a call refused before its tool ran.
std::expected<std::string, nlohmann::json> tools_call_line(const nlohmann::json& id,
                                                           const std::optional<std::string>& id_text,
                                                           const nlohmann::json* params, const RequestEra& era);

// The handler of a tool, matched by exact name; nullptr when none is built under that name.
ToolHandler find_handler(std::string_view name);

// {"content": [{"type": "text", "text": ...}], "isError": ...}: a success value written as
// pretty JSON, a failure as its message. From 2025-06-18 on a success also carries the value
// as "structuredContent" where the revision allows that value (before 2026-07-28, objects
// only); in the modern era the result is a modern result (resultType, serverInfo _meta).
nlohmann::json tool_result(const ToolOutcome& outcome);
nlohmann::json tool_result(const ToolOutcome& outcome, const RequestEra& era);
// The same, taking the value over rather than copying it into "structuredContent".
nlohmann::json tool_result(ToolOutcome&& outcome, const RequestEra& era);

// Appends the result tool_result gives as compact JSON, the same bytes, written straight from
// the outcome: the pretty text escaped as it is written, no JSON value built for the result.
void append_tool_result(std::string& out, const ToolOutcome& outcome, const RequestEra& era);

// The display text of an error a tool meets, exactly its own message.
std::string friendly(const ActionError& error);
std::string friendly(const LookupError& error);
std::string friendly(const ClientError& error);

}  // namespace orvane::mcp
