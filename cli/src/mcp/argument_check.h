#pragma once
// Checking a tool call's arguments against the tool's own inputSchema before its handler runs,
// so the schema an agent reads and the arguments the server takes cannot disagree. Covers the
// keywords the catalogue uses on arguments: type, enum, minimum, maximum, and
// additionalProperties for names the tool does not take. What is inside an object argument
// (decide's questions) is the app's to judge. Absent arguments are the handlers' to report (each words its own
// missing-parameter message), and so are null and blank text, which count as not given.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

// The first fault of `args` against `schema`, worded for the agent to correct itself:
// "\"limit\" must be a non-negative integer; got the string \"3\"". Nothing when they fit.
std::optional<std::string> argument_fault(const nlohmann::json& schema, const nlohmann::json& args);

}  // namespace orvane::mcp
