#pragma once
// The rules a routine's settings follow, whether they come from the command line or from an MCP
// tool call, so both refuse the same values with the same words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace orvane {

inline constexpr std::uint64_t kMaxIterationsCap = 20;

// "must be a whole number between 1 and 20, got {shown}" when `n` is absent (not a whole number)
// or out of range; nothing when it is fine.
std::optional<std::string> max_iterations_refusal(std::optional<std::uint64_t> n, std::string_view shown);
// A prompt that is empty or only white space says nothing for the routine to do.
std::optional<std::string> prompt_refusal(std::string_view prompt);

// The same rules as parser checks, for the options that carry them.
CLI::Validator max_iterations_check();
CLI::Validator prompt_check();
CLI::Validator timezone_check();

}  // namespace orvane
