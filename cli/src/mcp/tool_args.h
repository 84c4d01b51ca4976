#pragma once
// Reading a tool call's arguments object: the four kinds of argument every tool handler shares
// (required text, optional text, flag, count). Given text is always handed back exactly as sent.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/tool_value.h"

namespace orvane::mcp {

// A tool's outcome: its result value, or the failure text the agent is shown.
using ToolOutcome = std::expected<ToolValue, std::string>;

// "missing required parameter \"{name}\"".
std::string missing_parameter(std::string_view name);

// A string that is not empty once Unicode white space is trimmed from both ends.
bool is_given_text(const nlohmann::json& value);

// The member when it is given text, untrimmed; otherwise the missing-parameter message.
std::expected<std::string, std::string> required_text(const nlohmann::json& args, std::string_view name);
// The member when it is given text, untrimmed; otherwise nothing.
std::optional<std::string> optional_text(const nlohmann::json& args, std::string_view name);
// True only for the JSON value true.
bool flag(const nlohmann::json& args, std::string_view name);
// A destructive tool's "confirm": the JSON value true or the string "yes", whichever form the
// tool's description names (callers of both kinds exist).
bool confirmed(const nlohmann::json& args);
// A non-negative JSON integer as is (0 included); anything else gives `fallback`.
std::int64_t count(const nlohmann::json& args, std::string_view name, std::int64_t fallback);

// The member, or nullptr when `args` has none of that name.
const nlohmann::json* member(const nlohmann::json& args, std::string_view name);

}  // namespace orvane::mcp
