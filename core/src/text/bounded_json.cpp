/*
 * Guards nlohmann's parser with a linear scan of the raw text that rejects deep nesting before a
 * value is built. The two reporting readers share one template and return either the value or an
 * error saying whether depth or syntax was at fault. The quiet reader makes the same check but
 * collapses each failure into an empty optional.
 */
#include "bounded_json.h"

#include <fmt/format.h>

namespace orvane {

namespace {

template <class Json>
std::expected<Json, JsonReadError> read_bounded(std::string_view text) {
    if (!json_nesting_within(text, kMaxJsonNesting))
        return std::unexpected(
            JsonReadError{true, fmt::format("arrays and objects nested deeper than {} levels", kMaxJsonNesting)});
    try {
        return Json::parse(text);
    } catch (const std::exception& e) {
        return std::unexpected(JsonReadError{false, json_error_text(e)});
    }
}

}  // namespace

// Brackets inside strings do not count. For [["]"]] the depth goes 1, 2, then 1, 0, so a limit of
// 2 passes and a limit of 1 fails at the second bracket.
bool json_nesting_within(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            // A closing bracket at depth 0 is ignored, since decrementing the unsigned depth there
            // would wrap around.
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return true;
}

std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text) {
    return read_bounded<nlohmann::json>(text);
}

std::expected<nlohmann::ordered_json, JsonReadError> read_ordered_json(std::string_view text) {
    return read_bounded<nlohmann::ordered_json>(text);
}

std::optional<nlohmann::json> read_json_quietly(std::string_view text) {
    if (!json_nesting_within(text, kMaxJsonNesting)) return std::nullopt;
    try {
        // With exceptions off, a syntax error comes back as a discarded value, which has to be
        // tested for before use.
        auto j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    } catch (const std::exception&) {
        return std::nullopt;  // only memory exhaustion: as read_json, a text not read
    }
}

std::string json_error_text(const std::exception& e) {
    std::string_view what = e.what();
    // "[json.exception.parse_error.101] parse error" becomes "parse error"; text without that
    // prefix is kept whole.
    if (what.starts_with("[json.exception.")) {
        if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return std::string(what);
}

}  // namespace orvane
