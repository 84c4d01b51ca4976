#include "option_checks.h"

#include <limits>

#include <fmt/format.h>

#include "option_facts.h"

namespace orvane {

namespace {

// The value of a digits-only text, saturated at the largest integer; nothing for anything else.
std::optional<std::uint64_t> digits_value(const std::string& typed) {
    if (typed.empty()) return std::nullopt;
    std::uint64_t n = 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : typed) {
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<std::uint64_t>(c - '0');
        // The test runs before the multiplication, so the sum cannot wrap. At n =
        // 1844674407370955161 a next digit of 5 gives exactly the maximum, while 6 saturates; once
        // there, n stays there.
        n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
    }
    return n;
}

std::string wanted(std::uint64_t min, std::optional<std::uint64_t> max) {
    if (max) return fmt::format("a whole number from {} to {}", min, *max);
    return fmt::format("a whole number of {} or more", min);
}

}  // namespace

std::optional<std::string> whole_number_refusal(std::string& typed, std::uint64_t min,
                                                std::optional<std::uint64_t> max) {
    auto n = digits_value(typed);
    if (!n || *n < min || (max && *n > *max))
        return fmt::format("needs {}, got \"{}\"", wanted(min, max), typed);
    typed = std::to_string(*n);  // a saturated value converts; the parser would refuse the digits
    return std::nullopt;
}

CLI::Validator whole_number(std::uint64_t min, std::optional<std::uint64_t> max) {
    // A bounded number is named for its range, which the help and the completions read back.
    return CLI::Validator(
        [min, max](std::string& typed) { return whole_number_refusal(typed, min, max).value_or(std::string()); }, "",
        max ? range_validator_name({min, *max}) : std::string());
}

CLI::Validator whole_number_capped(std::uint64_t cap) {
    return CLI::Validator(
        [cap](std::string& typed) {
            auto refusal = whole_number_refusal(typed, 0, std::nullopt);
            if (refusal) return *refusal;
            // The text is plain digits by now, so the dereference holds; with a cap of 100, "250"
            // becomes "100".
            if (*digits_value(typed) > cap) typed = std::to_string(cap);
            return std::string();
        },
        "");
}

}  // namespace orvane
