#pragma once
// The app's "decide" tool, answered by a small deterministic classifier: each candidate answer
// is weighed by how many of its description's words also occur in the state, so the demo gives
// sensible answers and a test can work them out by hand.
#include <filesystem>

#include "params.h"
#include "tool_requests.h"

namespace orvane::standin {

// {"decide"}: one entry for the tool catalogue.
extern const Tool kDecideTools[1];

// {"state", "questions", "model"?} answered with {"result": the decision as JSON text}; the
// decision holds "answers", "meta" {"model", "provider"} and "usage" {"input_tokens", "cost_usd"}.
Answer decide(const std::filesystem::path& db_file, const Json& args);

}  // namespace orvane::standin
