/*
 * Turns a mistyped command name into an error sentence with close matches. The message builder
 * asks for the nearest names, which are ranked by edit distance, and points to the help when none
 * is close enough.
 */
#include "command_suggestions.h"

#include <algorithm>

#include <fmt/format.h>

namespace orvane {

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Optimal string alignment: Levenshtein plus the swap of two neighbours ("lsit").
    const std::size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i bytes of a and the first j of b; row and column
    // 0 stand for the empty prefix.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The guards keep the unsigned i - 2 and j - 2 from wrapping.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

std::vector<std::string> nearest_names(std::string_view typed, const std::vector<std::string>& names) {
    constexpr std::size_t kMaxSuggestions = 3;
    const std::size_t allowed = typed.size() <= 3 ? 1 : 2;
    std::vector<std::pair<std::size_t, std::string>> near;
    for (const auto& name : names) {
        std::size_t d = edit_distance(typed, name);
        bool prefix = typed.size() >= 2 && name.starts_with(typed);
        // A prefix match counts as one edit at most, so "sn" ranks "snippets" at 1 instead of its
        // real distance, 6.
        if (d <= allowed || prefix) near.emplace_back(prefix ? std::min<std::size_t>(d, 1) : d, name);
    }
    // Stable, so equally close names keep the caller's order, which also decides who makes the
    // cut.
    std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < near.size() && i < kMaxSuggestions; ++i) out.push_back(near[i].second);
    return out;
}

std::string unknown_command_message(std::string_view typed, std::string_view parent,
                                    const std::vector<std::string>& names) {
    std::string text = fmt::format("unknown command \"{}\" for \"{}\"", typed, parent);
    auto near = nearest_names(typed, names);
    if (near.empty()) return text + fmt::format("\nRun `{} --help` to see its commands.", parent);
    text += " — did you mean ";
    for (std::size_t i = 0; i < near.size(); ++i) {
        // Three names read "a", "b" or "c".
        if (i) text += i + 1 == near.size() ? " or " : ", ";
        text += fmt::format("\"{}\"", near[i]);
    }
    return text + "?";
}

}  // namespace orvane
