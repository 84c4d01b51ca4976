#pragma once
// The request object for the app's "decide" tool, the call itself, and the decision read back
// from the tool's answer. Shared by `orvane decide` and the MCP decide tool.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "decide/decide_questions.h"
#include "errors.h"

namespace orvane::decide {

// {name: question object}: "noul" with "true"/"false" when described, "choice" with its options
// (description or null), "score" with its levels in order.
nlohmann::json questions_object(const std::vector<Question>& questions);

// {"model"?, "questions", "state"}: `model` is left out when nothing is given.
nlohmann::json request_object(nlohmann::json state, nlohmann::json questions, std::optional<std::string> model);

// Calls the app's "decide" tool with the usual tool deadline; an app without the tool gets a
// sentence that says what to do.
ActionResult<nlohmann::json> invoke_decide(const nlohmann::json& request);

// The decision in a tool answer: its `result` parsed when that is text, else the answer itself
// when it has `answers`.
ActionResult<nlohmann::json> decision_payload(const nlohmann::json& answer);

}  // namespace orvane::decide
