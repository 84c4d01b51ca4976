#include "mcp/decide_tool.h"

#include "answer_fields.h"
#include "decide/decide_request.h"
#include "mcp/tools.h"

namespace orvane::mcp {

using nlohmann::json;

ToolOutcome tool_decide(const json& args) {
    // The state may be text or structured data; only a missing or blank text is refused.
    const json* state = member(args, "state");
    if (!state || state->is_null()) return std::unexpected("\"state\" is missing. Give the text or data to decide about.");
    if (state->is_string() && trim_whitespace(state->get_ref<const std::string&>()).empty())
        return std::unexpected("\"state\" is empty. Give the text to decide about.");

    // The question objects are the app's to judge; only their container is checked here.
    const json* questions = member(args, "questions");
    if (!questions || !questions->is_object())
        return std::unexpected("\"questions\" must be an object of question name to question");
    if (questions->empty())
        return std::unexpected("\"questions\" is empty. Ask at least one yes/no, choice, or score question.");

    auto request = decide::request_object(*state, *questions, optional_text(args, "model"));
    auto answer = decide::invoke_decide(request);
    if (!answer) return std::unexpected(friendly(answer.error()));
    auto decision = decide::decision_payload(*answer);
    if (!decision) return std::unexpected(friendly(decision.error()));
    return std::move(*decision);
}

}  // namespace orvane::mcp
