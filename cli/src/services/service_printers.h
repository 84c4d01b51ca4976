#pragma once
// Text views of the app's tool list: the servers that did not answer, then the tools. Each view
// is a pure function returning the text; the print_* wrapper writes it to stdout.
#include <string>

#include <nlohmann/json.hpp>

namespace orvane {

// One "Not responding" line per entry of `issues` (an array; anything else counts as none),
// then an empty line when there was at least one.
std::string format_tools_issues(const nlohmann::json& issues);

// The tools of `tools` (an array; anything else counts as none): each name, the first sentence
// of its description, and how to call one.
std::string tools_table(const nlohmann::json& tools);
void print_tools_table(const nlohmann::json& tools);

}  // namespace orvane
