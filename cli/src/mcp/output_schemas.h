#pragma once
// The outputSchema of each tool whose success value has a fixed shape: the records the local
// reads return and the results the tools build themselves. Every schema is generated from the
// member list that writes the value, so a result always fits the schema it is listed with. The
// tools that relay the app's own answer have none: its shape is the app's.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

// The schema of the tool's success value (an object, or an array of objects); nothing for a
// tool without a fixed shape or an unknown name.
std::optional<nlohmann::json> output_schema(std::string_view tool);

}  // namespace orvane::mcp
