#include "docgen/man_examples.h"

#include <map>
#include <sstream>

namespace orvane::docgen {

namespace {

// The words of a shell command line, quotes kept, so each can be put back as it was typed.
std::vector<std::string> shell_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            word += c;
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            word += c;
        } else if (c == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The deepest command the example's words name.
const CommandDoc& command_of(const CommandDoc& root, const std::vector<std::string>& words) {
    const CommandDoc* at = &root;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const CommandDoc* next = nullptr;
        for (const auto& sub : at->subcommands)
            if (sub.name() == words[i]) next = &sub;
        if (!next) break;
        at = next;
    }
    return *at;
}

}  // namespace

std::vector<std::string> break_command(const std::string& line, std::size_t width) {
    if (line.size() <= width) return {line};
    // Pieces: the command and its arguments, then each option with its values.
    std::vector<std::string> pieces;
    for (const auto& word : shell_words(line)) {
        if (pieces.empty() || (word.starts_with("--") || word == ">" || word == "|")) pieces.push_back(word);
        else pieces.back() += " " + word;
    }
    const std::string indent = "    ";
    std::vector<std::string> lines;
    std::string current;
    for (const auto& piece : pieces) {
        if (current.empty()) {
            current = (lines.empty() ? "" : indent) + piece;
            continue;
        }
        // Room for the piece and the " \" that continues the line.
        if (current.size() + 1 + piece.size() + 2 <= width) {
            current += " " + piece;
            continue;
        }
        lines.push_back(current + " \\");
        current = indent + piece;
    }
    lines.push_back(current);
    return lines;
}

std::vector<ManExample> man_examples(const CommandDoc& root, std::string_view skill_document) {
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
    std::vector<ManExample> examples;
    for (const auto& cmd : root.subcommands) {
        auto it = first_of.find(cmd.name());
        if (it == first_of.end()) continue;
        const CommandDoc& runs = command_of(root, shell_words(it->second));
        examples.push_back({first_line(runs.help), break_command(it->second, kExampleWidth)});
    }
    return examples;
}

}  // namespace orvane::docgen
