/*
 * Renders a decision from the app as a text table with a closing line on model, tokens and cost.
 * render_decision passes the answers to answer_row, which picks a row builder by the answer's
 * type; the builders fill the same five columns, in the order of the table's header. Fields are
 * read as optional, so a missing one shows as "unknown" or is left out instead of failing the
 * whole table. Rounding is for display and happens after values are compared or sorted.
 */
#include "decide/decide_printers.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "answer_fields.h"
#include "output.h"

namespace orvane::decide {

using nlohmann::json;

namespace {

// The yes/no reading rule: a probability at or above this reads as yes.
constexpr double kThreshold = 0.5;
// Printed beside the reading, so it has to change together with kThreshold.
constexpr std::string_view kThresholdText = "0.5";

std::string two_decimals(double x) { return fmt::format("{:.2f}", x); }

std::array<std::string, 5> yes_no_row(std::string_view name, const json& answer) {
    auto probability = number_field(answer, "probability");
    std::optional<bool> yes = bool_field(answer, "is_true");
    // The answer's own is_true wins; the probability decides when that is absent. The unrounded
    // value is compared, so 0.497 prints as 0.50 yet reads "no", with "below 0.5" in the last
    // column.
    if (!yes && probability) yes = *probability >= kThreshold;
    std::string reading = yes ? (*yes ? "yes" : "no") : "unknown";
    std::string also;
    if (yes) also = fmt::format("{} {}", *yes ? "at or above" : "below", kThresholdText);
    return {std::string(name), reading, probability ? two_decimals(*probability) : "unknown", "n/a", also};
}

std::array<std::string, 5> choice_row(std::string_view name, const json& answer) {
    auto choice = str_field(answer, "choice");
    const json* probabilities = object_field(answer, "probabilities");
    std::string number = "unknown";
    std::vector<std::pair<std::string, double>> others;
    if (probabilities) {
        for (const auto& [option, value] : probabilities->items()) {
            if (!value.is_number()) continue;
            // With choice b and probabilities a 0.2, b 0.5, c 0.3, the number is 0.50 and the last
            // column reads "c 0.30, a 0.20". Without a choice, the number stays "unknown" and the
            // options are all listed there.
            if (choice && option == *choice) number = two_decimals(value.get<double>());
            else others.emplace_back(option, value.get<double>());
        }
    }
    // Likeliest first; the name settles ties, so equal values print in a fixed order.
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::string also;
    for (const auto& [option, p] : others) {
        if (!also.empty()) also += ", ";
        also += option + " " + two_decimals(p);
    }
    return {std::string(name), choice.value_or("unknown"), number, format_confidence(answer), also};
}

std::array<std::string, 5> score_row(std::string_view name, const json& answer) {
    auto label = str_field(answer, "label");
    auto level = int_field(answer, "level");
    auto score = number_field(answer, "score");
    const json* legend = array_field(answer, "legend");
    std::string reading = label ? *label : level ? fmt::format("level {}", *level) : "unknown";
    std::string number = "unknown";
    if (score) {
        number = two_decimals(*score);
        // The top of the scale is the last legend index: three entries give "1.40 of 2". The size
        // test also keeps an empty legend from wrapping the unsigned subtraction.
        if (legend && legend->size() >= 2) number += fmt::format(" of {}", legend->size() - 1);
    }
    // The level goes here when the label took the answer column; without a label it already stands
    // there.
    std::string also = label && level ? fmt::format("level {}", *level) : "";
    return {std::string(name), reading, number, format_confidence(answer), also};
}

std::string footer(const json& decision) {
    const json* meta = object_field(decision, "meta");
    const json* usage = object_field(decision, "usage");
    auto model = meta ? str_field(*meta, "model") : std::nullopt;
    auto provider = meta ? str_field(*meta, "provider") : std::nullopt;
    auto tokens = usage ? uint_field(*usage, "input_tokens") : std::nullopt;
    // A plain double: g++ 12 at -O3 takes a checked optional<double> here for unset.
    double cost = 0.0;
    // `usage` may be null, so it is tested before it is dereferenced.
    const bool has_cost = usage && number_field(*usage, "cost_usd");
    if (has_cost) cost = *number_field(*usage, "cost_usd");

    std::string text = provider ? fmt::format("\nAnswered by {} via {}.", model.value_or("an unnamed model"), *provider)
                                : fmt::format("\nAnswered by {}.", model.value_or("an unnamed model"));
    // 812 tokens at 0.000041 dollars add " 812 input tokens, $0.000041."; with neither value the
    // footer ends after the model and provider.
    if (tokens && has_cost) text += fmt::format(" {} input {}, {}.", *tokens, *tokens == 1 ? "token" : "tokens", format_cost(cost));
    else if (tokens) text += fmt::format(" {} input {}.", *tokens, *tokens == 1 ? "token" : "tokens");
    else if (has_cost) text += fmt::format(" {}.", format_cost(cost));
    return text;
}

}  // namespace

std::string format_cost(double dollars) {
    if (dollars <= 0) return "no charge";
    // Six decimals would show 0.0000004 as $0.000000, which reads like no charge.
    if (dollars < 0.000001) return "under $0.000001";
    return fmt::format("${:.6f}", dollars);
}

std::string format_confidence(const json& answer) {
    auto confidence = number_field(answer, "confidence");
    return confidence ? two_decimals(*confidence) : "unknown";
}

std::array<std::string, 5> answer_row(std::string_view name, const json& answer) {
    auto type = str_field(answer, "type");
    // An empty optional equals no string, so an answer without a type falls through to the
    // "unreadable" row, which gives its type as "none".
    if (type == "noul") return yes_no_row(name, answer);
    if (type == "choice") return choice_row(name, answer);
    if (type == "score") return score_row(name, answer);
    return {std::string(name), "unreadable", "", "",
            fmt::format("answer type \"{}\" is newer than this CLI; read it with --json", type.value_or("none"))};
}

std::string render_decision(const json& decision, const std::vector<std::string>& question_names) {
    std::vector<std::vector<std::string>> rows;
    auto add = [&rows](std::string_view name, const json& answer) {
        auto row = answer_row(name, answer);
        rows.emplace_back(row.begin(), row.end());
    };
    if (const json* answers = object_field(decision, "answers")) {
        std::set<std::string_view> asked(question_names.begin(), question_names.end());
        // Asked questions come first, in the order given; one without an answer gets no row.
        for (const auto& name : question_names)
            if (auto it = answers->find(name); it != answers->end()) add(name, *it);
        // The rest, in name order: the map keeps its keys sorted.
        for (const auto& [name, answer] : answers->items())
            if (!asked.contains(name)) add(name, answer);
    }
    // Without rows the footer is dropped too, so model and cost are not shown.
    if (rows.empty()) return "No answers came back.";
    return render_table({"QUESTION", "ANSWER", "NUMBER", "CONFIDENCE", "ALSO"}, rows, {0, 4}) + "\n" + footer(decision);
}

}  // namespace orvane::decide
