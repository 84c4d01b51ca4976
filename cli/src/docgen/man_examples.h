#pragma once
// The man page's examples, taken from the skill document (whose examples a test parses against
// the tree): the first one-line example of each top-level command, in the tree's order, each
// with what it does (the help of the command it runs) and broken at its options to fit a
// terminal.
#include <string>
#include <string_view>
#include <vector>

#include "docgen/command_model.h"

namespace orvane::docgen {

struct ManExample {
    std::string what;                // "List all routines"
    std::vector<std::string> lines;  // the command, continued with " \" where it was broken
};

// The longest example line: the man page indents examples by 11 columns, and a page read at
// 80 columns must not wrap them.
inline constexpr std::size_t kExampleWidth = 66;

std::vector<ManExample> man_examples(const CommandDoc& root, std::string_view skill_document);

// `line` broken before its options so that no piece is wider than `width` where the words
// allow; quoted arguments stay whole.
std::vector<std::string> break_command(const std::string& line, std::size_t width);

}  // namespace orvane::docgen
