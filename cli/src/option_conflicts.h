#pragma once
// Options that contradict each other, refused while parsing. CLI11's excludes() would do, but
// its help lists the excluded options in memory order, so two builds of the tree would differ.
#include <initializer_list>

#include <CLI/CLI.hpp>

namespace orvane {

// Throws the parser's "--a excludes --b" error when more than one of `options` was given; call
// it from a check the command tree runs once parsing ends (Cli::add_parse_check), so the
// refusal comes before anything is read or sent.
inline void refuse_together(std::initializer_list<const CLI::Option*> options) {
    const CLI::Option* first = nullptr;
    for (const CLI::Option* opt : options) {
        if (opt->count() == 0) continue;
        if (first) throw CLI::ExcludesError(first->get_name(), opt->get_name());
        first = opt;
    }
}

}  // namespace orvane
