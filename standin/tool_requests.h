#pragma once
// A few of the app's tools, with canned answers: enough for `tools list`, `tools call` and
// the connected-service commands to have something real to talk to.
#include <filesystem>
#include <span>
#include <string_view>

#include "params.h"

namespace orvane::standin {

// One tool the app offers: its catalogue entry and what it does with its arguments (an object).
// Tools that change the app's data get the database file.
struct Tool {
    std::string_view name;
    std::string_view description;
    std::string_view input_schema;  // JSON text
    Answer (*answer)(const std::filesystem::path& db_file, const Json& args);
};

// {"tools": [{"name", "description", "input_schema"}, ...], "issues": [{"label", "reason"}]}
Answer list_tools(const Params& params);
// The tool's answer object: "result" (the text to print), what it found, and "arguments"
// echoing what was sent, so a test can see what the command line built.
Answer invoke_tool(const std::filesystem::path& db_file, const Params& params);

}  // namespace orvane::standin
