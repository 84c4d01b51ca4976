/*
 * Checks a routine's iteration count and prompt, and wraps those checks, with one for the time
 * zone, as CLI11 validators. The refusal functions hold the rule and give a sentence or nothing;
 * the validators turn nothing into an empty string, which CLI11 takes as a pass.
 */
#include "routines/routine_rules.h"

#include <fmt/format.h>

#include "answer_fields.h"
#include "option_checks.h"
#include "option_facts.h"
#include "timezone.h"

namespace orvane {

std::optional<std::string> max_iterations_refusal(std::optional<std::uint64_t> n, std::string_view shown) {
    // An absent count falls through to the same sentence as one out of range: 1 and 20 pass, 0 and
    // 21 are refused.
    if (n && *n >= 1 && *n <= kMaxIterationsCap) return std::nullopt;
    return fmt::format("must be a whole number between 1 and {}, got {}", kMaxIterationsCap, shown);
}

std::optional<std::string> prompt_refusal(std::string_view prompt) {
    // The MCP tools' rule for given text: blank once Unicode white space is trimmed.
    if (!trim_whitespace(prompt).empty()) return std::nullopt;
    return "must not be empty — say what the routine should do";
}

CLI::Validator max_iterations_check() {
    return CLI::Validator(
        [](std::string& typed) {
            std::string digits = typed;
            std::optional<std::uint64_t> n;
            // Text that is no whole number leaves `n` empty and never reaches stoull, so "abc" and
            // "25" are both refused by max_iterations_refusal, which quotes `typed`.
            if (!whole_number_refusal(digits, 0, std::nullopt)) n = std::stoull(digits);
            return max_iterations_refusal(n, typed).value_or(std::string());
        },
        "", range_validator_name({1, kMaxIterationsCap}));
}

CLI::Validator prompt_check() {
    return CLI::Validator([](std::string& typed) { return prompt_refusal(typed).value_or(std::string()); }, "");
}

CLI::Validator timezone_check() {
    return CLI::Validator(
        [](std::string& typed) { return is_known_timezone(typed) ? std::string() : unknown_timezone_message(typed); },
        "");
}

}  // namespace orvane
