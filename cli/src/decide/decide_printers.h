#pragma once
// The decision as text: one table row per answer, then who answered and what it cost. Every
// member is read by key, so a missing or mistyped one reads as "unknown", never as a crash.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::decide {

// QUESTION, ANSWER, NUMBER, CONFIDENCE, ALSO for the answer called `name`.
std::array<std::string, 5> answer_row(std::string_view name, const nlohmann::json& answer);

// "no charge", "under $0.000001" or "$" and six decimals.
std::string format_cost(double dollars);

// The answer's `confidence` with two decimals, or "unknown".
std::string format_confidence(const nlohmann::json& answer);

// The table (answers to `question_names` first, in that order, then any others by name) and
// the footer; "No answers came back." when there is nothing to show. No final newline.
std::string render_decision(const nlohmann::json& decision, const std::vector<std::string>& question_names);

}  // namespace orvane::decide
