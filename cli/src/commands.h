#pragma once
// Each group of commands adds itself to the tree; the tree's order is the help listing's.
#include "cli.h"

namespace orvane {

// list, show, outputs, create, edit, delete, enable, disable, run
void add_routine_commands(Cli& cli);
// create, edit, delete, enable, disable, run: changes sent to the app.
void add_routine_change_commands(Cli& cli);
// The parser's standard `help [command...]`.
void add_help_command(Cli& cli);

}  // namespace orvane
