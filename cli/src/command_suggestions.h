#pragma once
// What to say when a command name is mistyped: the nearest names, as other command-line
// tools suggest them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Edits (insert, delete, replace, swap of neighbours) that turn one name into the other.
std::size_t edit_distance(std::string_view a, std::string_view b);
// The known names close to `typed`, nearest first: two edits at most (one for names of up to
// three letters), or starting with what was typed.
std::vector<std::string> nearest_names(std::string_view typed, const std::vector<std::string>& names);
// "unknown command \"lst\" for \"orvane\" — did you mean \"list\"?"; without a near name, a
// line naming the help to read instead.
std::string unknown_command_message(std::string_view typed, std::string_view parent,
                                    const std::vector<std::string>& names);

}  // namespace orvane
