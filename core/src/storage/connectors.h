#pragma once
// Connected services (OAuth accounts, built-in providers and MCP servers) as the app stores them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db.h"
#include "models.h"

namespace orvane {

struct ConnectorSummary {
    std::string id;
    std::string provider;
    std::optional<std::string> provider_email;
    std::string connector_type;
    std::optional<std::string> server_name;
    std::optional<std::string> server_endpoint;  // cleaned: never holds credentials or a query
    std::optional<std::string> server_command;

    bool is_mcp() const;
    std::string display_label() const;
};

ojson to_json(const ConnectorSummary& c);

// The stored URL without user names, passwords, query or fragment.
std::optional<std::string> public_endpoint(const std::optional<std::string>& url);

DbResult<std::vector<ConnectorSummary>> list_connectors(const Db& db);

// Leading and trailing white space removed (ASCII white space).
std::string trim(std::string_view s);

}  // namespace orvane
