#pragma once
// What the shell completions offer for an option whose value the parser does not check itself:
// the fixed values a command checks later, or a file or folder path. Kept on the option as a
// validator that admits every value and shows nothing in the help, named so the command model
// can read it back.
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace orvane {

inline constexpr std::string_view kOfferValues = "offer-values:";
inline constexpr std::string_view kOfferFiles = "offer-files";
inline constexpr std::string_view kOfferFolders = "offer-folders";

namespace detail {
inline CLI::Option* offer(CLI::Option* opt, std::string name) {
    return opt->check(CLI::Validator([](std::string&) { return std::string(); }, "", std::move(name)));
}
}  // namespace detail

inline CLI::Option* offer_values(CLI::Option* opt, const std::vector<std::string>& values) {
    std::string name(kOfferValues);
    for (std::size_t i = 0; i < values.size(); ++i) name += (i ? "," : "") + values[i];
    return detail::offer(opt, std::move(name));
}
inline CLI::Option* offer_files(CLI::Option* opt) { return detail::offer(opt, std::string(kOfferFiles)); }
inline CLI::Option* offer_folders(CLI::Option* opt) { return detail::offer(opt, std::string(kOfferFolders)); }

}  // namespace orvane
