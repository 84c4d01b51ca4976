#pragma once
// The text forms of the app's snippet answers. Every reader here takes whatever the app sent:
// a missing or mistyped member counts as absent, so no answer shape can break a printer.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane {

// One line of a text: its first line, tabs as spaces, cut at 44 characters with "…"; a "…"
// also marks text that goes on past the first line.
std::string snippet_preview(const std::string& text);

// The `content` member exactly as stored (no trimming), or nothing.
std::optional<std::string> snippet_content(const nlohmann::json& snippet);
// Exactly `false` means off; anything else, a missing member included, is on.
bool snippet_is_off(const nlohmann::json& snippet);

// The texts of the list, show and status answers (`answer` is the app's whole data).
std::string snippets_list_text(const nlohmann::json& answer);
// The table alone, from a list answer's `snippets`.
std::string snippets_table_text(const nlohmann::json& answer);
std::string snippet_details_text(const nlohmann::json& snippet);
std::string snippets_status_text(const nlohmann::json& answer);
// The --json form of status: disabled, snippets_enabled, total.
nlohmann::ordered_json snippets_status_json(const nlohmann::json& answer);

// The one-line confirmations; `answer` is the app's data.
std::string snippet_added_text(const nlohmann::json& answer);
std::string snippet_updated_text(const nlohmann::json& answer);
std::string snippet_deleted_text(const nlohmann::json& answer);
std::string snippet_enabled_text(const nlohmann::json& answer, bool enabled);
std::string snippets_master_text(const nlohmann::json& answer);

// A member of `snippet` as text, or "?" when absent (the confirmations' placeholder).
std::string snippet_field_or_unknown(const nlohmann::json& snippet, const char* key);

void print_snippets_table(const nlohmann::json& answer);
void print_snippet_details(const nlohmann::json& snippet);
void print_snippets_status(const nlohmann::json& answer);

}  // namespace orvane
