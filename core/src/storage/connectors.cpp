/*
 * Reads the stored connectors and prepares them for display and JSON. list_connectors strips each
 * address down with public_endpoint, then masks address and command before they enter a summary.
 * display_label and to_json work from that summary and do no masking themselves, so a summary
 * filled elsewhere needs the same cleaning first.
 */
#include "connectors.h"

#include "answer_fields.h"
#include "secret_masking.h"

namespace orvane {

// Returns an owned copy, so the result may outlive the text passed in.
std::string trim(std::string_view s) { return std::string(trim_whitespace(s)); }

std::optional<std::string> public_endpoint(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    std::string t = trim(*url);
    if (t.empty()) return std::nullopt;
    std::string_view rest = t;
    std::string scheme;
    bool has_scheme = false;
    if (auto p = rest.find("://"); p != std::string_view::npos) {
        scheme = std::string(rest.substr(0, p));
        rest = rest.substr(p + 3);
        has_scheme = true;
    }
    // Query and fragment go first, so a '/' or '@' inside them cannot be taken for the start of
    // the path or the end of the credentials.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string_view authority = rest, path;
    bool has_path = false;
    if (auto p = rest.find('/'); p != std::string_view::npos) {
        authority = rest.substr(0, p);
        path = rest.substr(p + 1);
        has_path = true;
    }
    // Searches from the right because a password may itself contain '@': "u:a@b@host" leaves
    // "host". Looking in the authority alone keeps an '@' in the path.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string out;
    if (has_scheme) out += scheme + "://";
    out += authority;
    if (has_path) {
        out += "/";
        out += path;
    }
    // Cutting can expose blanks that were inside the text, as in "host ?k=1", so the result is
    // trimmed again.
    out = trim(out);
    if (out.empty()) return std::nullopt;
    return out;
}

bool ConnectorSummary::is_mcp() const { return connector_type == "mcp_server" || provider == "mcp_server"; }

// Tries name, host, then command, and moves on when one is absent or blank, so an MCP connector
// always gets a label that is not empty.
std::string ConnectorSummary::display_label() const {
    if (!is_mcp()) return provider;
    if (server_name) {
        if (auto n = trim(*server_name); !n.empty()) return n;
    }
    if (server_endpoint) {
        std::string_view host = *server_endpoint;
        if (auto p = host.find("://"); p != std::string_view::npos) host = host.substr(p + 3);
        host = host.substr(0, host.find_first_of("#/?"));
        // Drops any user part again, so the label does not depend on the endpoint having been
        // cleaned.
        if (auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
        if (auto h = trim(host); !h.empty()) return h;
    }
    if (server_command) {
        std::string_view cmd = *server_command;
        constexpr std::string_view ws = " \t\n\r\f\v";
        auto b = cmd.find_first_not_of(ws);
        if (b != std::string_view::npos) {
            cmd = cmd.substr(b);
            // Shows the program without its arguments: "npx -y tool" gives "npx".
            return std::string(cmd.substr(0, cmd.find_first_of(ws)));
        }
    }
    return "MCP server";
}

ojson to_json(const ConnectorSummary& c) {
    ojson j = ojson::object();
    j["id"] = c.id;
    j["provider"] = c.provider;
    j["provider_email"] = opt_json(c.provider_email);
    j["connector_type"] = c.connector_type;
    j["server_name"] = opt_json(c.server_name);
    j["server_endpoint"] = opt_json(c.server_endpoint);
    j["server_command"] = opt_json(c.server_command);
    return j;
}

DbResult<std::vector<ConnectorSummary>> list_connectors(const Db& db) {
    // The row reader goes by position, so the column order here must match its indexes. Sorting by
    // id after provider keeps the order stable among connectors of one provider.
    return query_rows(db,
                      "SELECT id, provider, provider_email, COALESCE(connector_type, 'oauth'),\n"
                      "                server_name, server_url, server_command\n"
                      "         FROM connectors ORDER BY provider ASC, id ASC",
                      [](Row& row) {
                          ConnectorSummary c;
                          c.id = row.text(0);
                          c.provider = row.text(1);
                          c.provider_email = row.opt_text(2);
                          // COALESCE has already turned NULL into "oauth"; text() would otherwise
                          // record an error for the row.
                          c.connector_type = row.text(3);
                          c.server_name = row.opt_text(4);
                          c.server_endpoint = mask_url_secrets_of(public_endpoint(row.opt_text(5)));
                          c.server_command = mask_command_secrets_of(row.opt_text(6));
                          return c;
                      });
}

}  // namespace orvane
