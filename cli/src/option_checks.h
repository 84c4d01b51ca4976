#pragma once
// Checks of numeric options whose refusals say, in words, what the option needs and what was
// given (the parser's own say "Value abc not in range 0.000000 to 1797…").
#include <cstdint>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace orvane {

// The refusal for `typed`, or nothing when it is a whole number from `min` to `max` (no upper
// bound when `max` is absent; a number too large to hold is then read as the largest one).
// Digits only: no sign, blanks or fractions.
std::optional<std::string> whole_number_refusal(std::string& typed, std::uint64_t min,
                                                std::optional<std::uint64_t> max);
CLI::Validator whole_number(std::uint64_t min, std::optional<std::uint64_t> max = std::nullopt);
// A whole number that the command clamps itself: anything above `cap` is read as `cap`.
CLI::Validator whole_number_capped(std::uint64_t cap);

}  // namespace orvane
