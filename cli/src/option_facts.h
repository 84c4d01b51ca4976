#pragma once
// What an option's own declaration says about the values it takes: whether it is required, the
// fixed values the parser (or the command after it) admits, the range of a whole number. The
// help, the man page and the completions all read it from here, so none can tell another story
// than the checks do.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace orvane {

struct WholeRange {
    std::uint64_t min = 0, max = 0;
};

// A validator's name that records the range it checks, so it can be read back.
std::string range_validator_name(const WholeRange& range);

// The fixed values an option's validators admit: sets and mappings the parser checks against,
// or the values offered for an option the command checks itself (completion/offered_values.h).
std::vector<std::string> option_choices(const CLI::Option& option);
// The range of a whole number the option's checks admit, when they name one.
std::optional<WholeRange> option_range(const CLI::Option& option);

// "[one of: fast, smart]", "[1-20]" or both, as the help shows them after the description;
// empty when the option has neither.
std::string value_notes(const std::vector<std::string>& choices, const std::optional<WholeRange>& range);

// The parser's help with every option's facts shown: REQUIRED after the value name, the
// values and ranges after the description.
class FactsFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* opt) const override;
    std::string make_option_desc(const CLI::Option* opt) const override;
};

}  // namespace orvane
