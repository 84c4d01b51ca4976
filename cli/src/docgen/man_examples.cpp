#include "docgen/man_examples.h"

#include <map>
#include <sstream>

namespace orvane::docgen {

std::vector<std::string> man_examples(const CommandDoc& root, std::string_view skill_document) {
    std::map<std::string, std::string> first_of;
    std::istringstream in{std::string(skill_document)};
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            inside = line == "```bash";
            continue;
        }
        // Continued lines and pipelines read poorly out of context; one-liners only.
        if (!inside || !line.starts_with("orvane ") || line.ends_with("\\") || line.find('|') != std::string::npos)
            continue;
        std::string command = line.substr(7, line.find(' ', 7) - 7);
        first_of.emplace(command, line);
    }
    std::vector<std::string> examples;
    for (const auto& cmd : root.subcommands)
        if (auto it = first_of.find(cmd.name()); it != first_of.end()) examples.push_back(it->second);
    return examples;
}

}  // namespace orvane::docgen
