#pragma once
// Reading one request line into a JSON value. The library's parser spends more on a short
// request line than the whole rest of the dispatch, so the shapes requests come in (objects,
// arrays, strings without escapes, whole numbers of up to 18 digits, true, false, null) are read
// here, giving the value that parser gives, number kinds included; any other text is left to it.
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

// The value of `text` (valid UTF-8) when it is JSON in the common shapes, its arrays and objects
// nested no deeper than `max_depth`; nothing for any other text, which the caller has the
// library's parser read (and word the faults of).
std::optional<nlohmann::json> read_common_request(std::string_view text, std::size_t max_depth);

}  // namespace orvane::mcp
