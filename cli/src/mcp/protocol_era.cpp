/*
 * Decides by which protocol rules a request is served and answers what each revision permits.
 * request_era first looks for the version key in _meta; without it the caller's legacy revision
 * applies, and with it the version, capabilities and client info are checked in that order. The
 * first check that fails decides the error. The feature questions below it are comparisons on the
 * Revision enum, so they depend on its date order.
 */
#include "mcp/protocol_era.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "answer_fields.h"
#include "cli.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

constexpr int kEraInvalidParams = -32602;

// Both lookups use this table, so a revision missing here has an empty text and cannot be found by
// name.
constexpr std::array<std::pair<Revision, std::string_view>, 5> kRevisionTexts{{
    {Revision::r2024_11_05, "2024-11-05"},
    {Revision::r2025_03_26, "2025-03-26"},
    {Revision::r2025_06_18, "2025-06-18"},
    {Revision::r2025_11_25, "2025-11-25"},
    {Revision::r2026_07_28, "2026-07-28"},
}};

EraRefusal invalid_meta(std::string message) { return {kEraInvalidParams, std::move(message), nullptr}; }

}  // namespace

std::string_view revision_text(Revision revision) {
    for (const auto& [r, text] : kRevisionTexts)
        if (r == revision) return text;
    return "";
}

std::optional<Revision> revision_named(std::string_view text) {
    for (const auto& [r, t] : kRevisionTexts)
        if (t == text) return r;
    return std::nullopt;
}

std::vector<std::string_view> modern_versions() { return {revision_text(kModernRevision)}; }

// Only the key's presence counts, not its value. A version of 5 is therefore still modern, and
// request_era refuses it instead of serving it as legacy.
bool is_modern_request(const json* params) {
    if (!params || !params->is_object()) return false;
    const json* meta = object_field(*params, "_meta");
    return meta && meta->contains(kProtocolVersionKey);
}

// The returned era points into params rather than copying from it, so params must outlive it and
// stay unmodified while it is used.
std::expected<RequestEra, EraRefusal> request_era(const json* params, Revision legacy) {
    if (!is_modern_request(params)) return RequestEra{legacy, false, nullptr, nullptr};
    const json& meta = *object_field(*params, "_meta");
    const json& version = meta.at(kProtocolVersionKey);
    if (!version.is_string())
        return std::unexpected(invalid_meta(fmt::format("_meta \"{}\" must be a string", kProtocolVersionKey)));
    const auto& asked = version.get_ref<const std::string&>();
    auto revision = revision_named(asked);
    // A known but older date is refused too: "2025-06-18" is found in the table, yet it is below
    // kModernRevision, so it gets the same error as an unknown date.
    if (!revision || *revision < kModernRevision) {
        json supported = json::array();
        for (auto v : modern_versions()) supported.push_back(v);
        return std::unexpected(EraRefusal{kUnsupportedProtocolVersion, "Unsupported protocol version",
                                          json{{"requested", asked}, {"supported", std::move(supported)}}});
    }
    const json* capabilities = find_field(meta, kClientCapabilitiesKey);
    if (!capabilities)
        return std::unexpected(invalid_meta(fmt::format("missing required _meta member \"{}\"", kClientCapabilitiesKey)));
    if (!capabilities->is_object())
        return std::unexpected(invalid_meta(fmt::format("_meta \"{}\" must be an object", kClientCapabilitiesKey)));
    // Client info is optional, unlike capabilities: when absent, client_info stays null.
    const json* info = find_field(meta, kClientInfoKey);
    if (info && !info->is_object())
        return std::unexpected(invalid_meta(fmt::format("_meta \"{}\" must be an object", kClientInfoKey)));
    return RequestEra{*revision, true, capabilities, info};
}

bool allows_batches(Revision revision) { return revision == Revision::r2025_03_26; }

bool has_structured_content(Revision revision) { return revision >= Revision::r2025_06_18; }

// This is also true for revisions with no structured content at all, such as 2024-11-05, so
// has_structured_content has to be asked as well.
bool structured_content_must_be_object(Revision revision) { return revision < Revision::r2026_07_28; }

json server_info() { return json{{"name", "orvane"}, {"version", kVersion}}; }

json modern_result_meta() { return json{{kServerInfoKey, server_info()}}; }

// Expects an object, or null, which becomes one; indexing any other JSON type by key throws. A
// _meta already in the result is replaced, not merged.
json modern_result(json result) {
    result["_meta"] = modern_result_meta();
    result["resultType"] = "complete";
    return result;
}

}  // namespace orvane::mcp
