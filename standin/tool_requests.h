#pragma once
// A few of the app's tools, with canned answers: enough for `tools list`, `tools call` and
// the connected-service commands to have something real to talk to.
#include "params.h"

namespace orvane::standin {

// {"tools": [{"name", "description", "input_schema"}, ...], "issues": []}
Answer list_tools(const Params& params);
// The tool's answer object: "result" (the text to print), what it found, and "arguments"
// echoing what was sent, so a test can see what the command line built.
Answer invoke_tool(const Params& params);

}  // namespace orvane::standin
