#pragma once
// Which protocol revision a request speaks. The server serves two eras on one stdin:
// - modern (2026-07-28): no handshake; every request names its revision and the client's
//   capabilities in params._meta, and is served on its own;
// - legacy: an initialize handshake picks one revision for the rest of the process, and
//   requests without modern _meta follow it (2025-03-26 until a client asks for another).
// Everything that differs between revisions is asked of this module, by revision.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::mcp {

// In date order, so "this revision or later" is a comparison.
enum class Revision { r2024_11_05, r2025_03_26, r2025_06_18, r2025_11_25, r2026_07_28 };

inline constexpr Revision kDefaultLegacyRevision = Revision::r2025_03_26;
inline constexpr Revision kModernRevision = Revision::r2026_07_28;

// The request and result _meta keys of the modern era.
inline constexpr const char* kProtocolVersionKey = "io.modelcontextprotocol/protocolVersion";
inline constexpr const char* kClientCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
inline constexpr const char* kClientInfoKey = "io.modelcontextprotocol/clientInfo";
inline constexpr const char* kServerInfoKey = "io.modelcontextprotocol/serverInfo";

// Error code for a modern request naming a revision the server does not serve.
inline constexpr int kUnsupportedProtocolVersion = -32022;

// "2025-06-18" and the like.
std::string_view revision_text(Revision revision);
// The revision a date names, when the server knows it.
std::optional<Revision> revision_named(std::string_view text);
// The revisions served statelessly through _meta, newest first (what server/discover offers).
std::vector<std::string_view> modern_versions();

// How one request is to be served.
struct RequestEra {
    Revision revision = kDefaultLegacyRevision;
    bool modern = false;
    // The modern request's own _meta members; nullptr in the legacy era.
    const nlohmann::json* client_capabilities = nullptr;
    const nlohmann::json* client_info = nullptr;
};

// A modern request the server cannot serve: the JSON-RPC error to answer with.
struct EraRefusal {
    int code = 0;
    std::string message;
    nlohmann::json data;  // null when the error carries none
};

// True when params._meta carries the modern protocol-version key: the request is then served
// by the modern rules, whatever its method.
bool is_modern_request(const nlohmann::json* params);

// The era of a request, given the revision the legacy handshake chose. A modern request whose
// version the server does not serve is refused with -32022; one without its required _meta
// members (or with the wrong types there) with -32602.
std::expected<RequestEra, EraRefusal> request_era(const nlohmann::json* params, Revision legacy);

// What each revision allows.
bool allows_batches(Revision revision);
// structuredContent and outputSchema exist from 2025-06-18 on.
bool has_structured_content(Revision revision);
// Before 2026-07-28 structuredContent (and so outputSchema) must be an object.
bool structured_content_must_be_object(Revision revision);

// {"name": "orvane", "version": ...}
nlohmann::json server_info();
// The _meta every modern result carries: {"io.modelcontextprotocol/serverInfo": server_info()}.
nlohmann::json modern_result_meta();
// Adds resultType "complete" and the serverInfo _meta to a modern result object.
nlohmann::json modern_result(nlohmann::json result);

}  // namespace orvane::mcp
