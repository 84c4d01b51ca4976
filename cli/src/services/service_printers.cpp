/*
 * Builds the plain text shown for the app's tool list from JSON already in memory. The issues view
 * and the tools view each make the same check first, taking a non-array or an empty array as no
 * entries, and then append to one string entry by entry in the array's order. They differ in the
 * empty case: no issues gives an empty string, while no tools gives a hint on how to get some.
 * Only the print wrapper writes anything, so the builders can be called for their text alone.
 */
#include "services/service_printers.h"

#include <fmt/format.h>

#include "answer_fields.h"
#include "output.h"

namespace orvane {

namespace {

// The description up to its first ". ", so each tool stays one line long.
std::string first_sentence(const std::string& description) {
    // Needs the space after the period, so a dot inside a word does not end the sentence: "Reads
    // notes.md files. Returns text." is cut after "files", not after "notes".
    auto stop = description.find(". ");
    // The cut drops the period itself, so "Search Gmail. Returns ids." becomes "Search Gmail".
    // Without a ". " the description comes back whole, and a lone "List events." keeps its final
    // period.
    return stop == std::string::npos ? description : description.substr(0, stop);
}

}  // namespace

std::string format_tools_issues(const nlohmann::json& issues) {
    // Returns nothing at all, not even the closing empty line, so a caller can put this text
    // before the table without leaving a gap when there is nothing to report.
    if (!issues.is_array() || issues.empty()) return {};
    std::string text;
    for (const auto& issue : issues) {
        std::string label = text_or(issue, "label", "?");
        // The reason is optional: with one the line ends in "(reason)", without one the
        // parentheses are left out rather than printed empty.
        if (auto reason = str_field(issue, "reason")) text += fmt::format("Not responding: {} ({})\n", label, *reason);
        else text += fmt::format("Not responding: {}\n", label);
    }
    // The last entry already ended its own line, so this extra line feed makes the empty line that
    // separates the issues from what follows.
    return text + "\n";
}

std::string tools_table(const nlohmann::json& tools) {
    // This check also keeps the loop below to arrays: iterating a JSON object would visit its
    // values, and those would be listed as if they were tools.
    if (!tools.is_array() || tools.empty())
        return "No tools available. Connect services in the Orvane app to add more.\n";
    std::string text = fmt::format("{} tools available:\n\n", tools.size());
    for (const auto& tool : tools) {
        text += fmt::format("  {}\n", text_or(tool, "name", "?"));
        // An empty description still takes its own indented line, so each tool fills two lines,
        // provided its name and first sentence hold no line breaks.
        text += fmt::format("    {}\n", first_sentence(text_or(tool, "description", "")));
    }
    // Joined as an ordinary string rather than passed through fmt::format, which would read the
    // braces in '{...}' as a replacement field. The leading line feed leaves an empty line after
    // the last tool.
    return text + "\nCall one with: orvane tools call <name> --args '{...}'\n";
}

void print_tools_table(const nlohmann::json& tools) { out(tools_table(tools)); }

}  // namespace orvane
