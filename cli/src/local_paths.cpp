/*
 * Makes typed paths absolute through one single-path function, which the optional, list and
 * save-folder forms call, handing its error back unchanged.
 */
#include "local_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace orvane {

ActionResult<std::string> path_from_here(const std::string& typed) {
    const std::filesystem::path path(typed);
    // "~" is the home folder to whoever reads it, never a folder named "~" here.
    if (typed.empty() || path.is_absolute() || typed.starts_with("~")) return typed;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec)
        return std::unexpected(ActionError::message(fmt::format(
            "could not tell which folder {} is relative to: {}. Give its absolute path instead.", typed, ec.message())));
    // Works on the text alone, so links are not followed. From "/home/u", "../x/" becomes
    // "/home/x/", and the loop below strips the end slash but leaves a lone "/" intact.
    std::string full = (here / path).lexically_normal().string();
    while (full.size() > 1 && full.ends_with('/')) full.pop_back();
    return full;
}

ActionResult<std::optional<std::string>> path_from_here(const std::optional<std::string>& typed) {
    // No path given is a success with no value, not an error.
    if (!typed) return std::optional<std::string>{};
    auto full = path_from_here(*typed);
    if (!full) return std::unexpected(full.error());
    return std::optional<std::string>(std::move(*full));
}

ActionResult<std::vector<std::string>> paths_from_here(const std::vector<std::string>& typed) {
    std::vector<std::string> out;
    out.reserve(typed.size());
    for (const std::string& t : typed) {
        auto full = path_from_here(t);
        // One failure drops the whole list; otherwise results keep the typed order.
        if (!full) return std::unexpected(full.error());
        out.push_back(std::move(*full));
    }
    return out;
}

ActionResult<std::optional<std::string>> save_folder_from_here(const std::optional<std::string>& typed) {
    if (typed) {
        std::string word = *typed;
        // Lowers ASCII letters only, whatever the locale.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        // Returned as typed, so "Desktop" keeps its capital; "./desktop" does not match and
        // becomes a path.
        if (word == "downloads" || word == "documents" || word == "desktop") return typed;
    }
    return path_from_here(typed);
}

}  // namespace orvane
