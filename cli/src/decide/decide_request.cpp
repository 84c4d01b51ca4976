/*
 * Builds the JSON request for the app's "decide" tool, makes the call and unwraps the decision
 * from the answer. For typed questions the path runs from questions_object through request_object
 * and invoke_decide to decision_payload. The last two return failures as an ActionError that the
 * caller can pass on.
 */
#include "decide/decide_request.h"

#include <fmt/format.h>

#include "answer_fields.h"
#include "bounded_json.h"
#include "services/invoke_tool.h"

namespace orvane::decide {

using nlohmann::json;

// Levels go into an array because their position is their rank. Questions and options become
// object keys, which nlohmann::json keeps sorted by name, so the order they were given in is not
// part of the request.
json questions_object(const std::vector<Question>& questions) {
    json all = json::object();
    for (const Question& q : questions) {
        json one = json::object();
        one["instructions"] = q.instructions;
        switch (q.kind) {
            case QuestionKind::YesNo:
                one["type"] = "noul";
                if (q.true_description) one["true"] = *q.true_description;
                if (q.false_description) one["false"] = *q.false_description;
                break;
            case QuestionKind::Choice: {
                one["type"] = "choice";
                // An option without a description keeps its key with a null value; leaving the key
                // out would remove the option itself from the choice.
                json criteria = json::object();
                for (const ChoiceOption& o : q.options)
                    criteria[o.name] = o.description ? json(*o.description) : json(nullptr);
                one["criteria"] = std::move(criteria);
                break;
            }
            case QuestionKind::Score:
                one["type"] = "score";
                one["criteria"] = q.levels;
                break;
        }
        all[q.name] = std::move(one);
    }
    return all;
}

json request_object(json state, json questions, std::optional<std::string> model) {
    json request = json::object();
    request["state"] = std::move(state);
    request["questions"] = std::move(questions);
    if (model) request["model"] = std::move(*model);
    return request;
}

ActionResult<json> invoke_decide(const json& request) {
    auto answer = call_app_tool("decide", request, kToolDeadlineSecs);
    if (answer) return std::move(*answer);
    // Only the missing-tool case gets its own advice; other failures pass on the error from the
    // call unchanged.
    if (answer.error().unknown_tool)
        return std::unexpected(ActionError::message(
            "The Orvane app has no decide tool right now. Add a Corvel or OpenRouter API key in its Settings, and "
            "make sure the app is up to date."));
    return std::unexpected(std::move(answer.error().error));
}

ActionResult<json> decision_payload(const json& answer) {
    if (const json* result = find_field(answer, "result"); result && result->is_string()) {
        const auto& text = result->get_ref<const std::string&>();
        auto decision = read_json(text);
        if (decision) return std::move(*decision);
        // Repeating a text nested that deep would bury the reason under it.
        if (decision.error().too_deep)
            return std::unexpected(ActionError::message(
                fmt::format("The app's decision could not be read: {}.", decision.error().message)));
        return std::unexpected(ActionError::message(
            fmt::format("The app did not return a decision. It said: {}", trim_whitespace(text))));
    }
    // Reached when `result` is absent or is not text. The whole answer is then returned, provided
    // it has `answers` at its top level.
    if (find_field(answer, "answers")) return answer;
    return std::unexpected(ActionError::message("The app returned no decision."));
}

}  // namespace orvane::decide
