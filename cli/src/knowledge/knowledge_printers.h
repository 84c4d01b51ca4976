#pragma once
// Text views of what the user has collected: to-dos, meetings, the Library, memory search hits,
// connected services and the workspace. Each view is a pure function returning the text; the
// print_* wrappers write it to stdout. Views that show a relative age take `now`, and to-do views
// take today's date text, so they never read the clock themselves.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connectors.h"
#include "knowledge_records.h"
#include "search.h"
#include "timestamp.h"
#include "workspace.h"

namespace orvane {

// --- To-dos ---

// The ID/TODO/DUE/PRIORITY/STATUS table and a newline, or `empty_line` and a newline when there
// are none (each listing has its own sentence for that).
std::string todos_table(const std::vector<Todo>& todos, std::string_view today, std::string_view empty_line);
std::string todo_details(const Todo& t, std::string_view today, Timestamp now);

// --- Meetings ---

std::string meetings_table(const std::vector<Meeting>& meetings);
std::string meeting_details(const Meeting& m);
// The meeting with its transcription cut like any long text, unless `full`.
Meeting truncate_meeting(Meeting m, bool full);

// --- Library ---

// The bare host of the item's URL (or canonical URL), else its source, else "-".
std::string library_source_label(const LibraryItem& item);
std::string library_table(const std::vector<LibraryItem>& items, Timestamp now);
// `show_note` is --full: the note (or the sentence saying there is none) follows the details.
// `refused` says why a stored note path was not followed; it stands where the note would.
std::string library_item_text(const LibraryItem& item, const std::optional<std::string>& note, bool show_note,
                              Timestamp now, const std::optional<std::string>& refused = std::nullopt);
std::string library_hits_text(const std::vector<LibrarySearchHit>& hits, std::string_view query);

// --- Memory ---

std::string memory_hits_text(const std::vector<MemoryChunkHit>& hits, std::string_view query);

// --- Connectors ---

// The account column: an MCP server's endpoint or command, any other connector's e-mail; "-" if blank.
std::string connector_detail(const ConnectorSummary& c);
std::string connectors_table(const std::vector<ConnectorSummary>& connectors);

// --- Workspace ---

std::string workspace_text(const std::filesystem::path& root, const std::vector<WorkspaceSectionSummary>& sections,
                           Timestamp now);

void print_todos_table(const std::vector<Todo>& todos, std::string_view today, std::string_view empty_line);
void print_todo_details(const Todo& t, std::string_view today);
void print_meetings_table(const std::vector<Meeting>& meetings);
void print_meeting_details(const Meeting& m);
void print_library_table(const std::vector<LibraryItem>& items);
void print_library_item(const LibraryItem& item, const std::optional<std::string>& note, bool show_note,
                        const std::optional<std::string>& refused = std::nullopt);
void print_library_hits(const std::vector<LibrarySearchHit>& hits, std::string_view query);
void print_memory_hits(const std::vector<MemoryChunkHit>& hits, std::string_view query);
void print_connectors_table(const std::vector<ConnectorSummary>& connectors);
void print_workspace(const std::filesystem::path& root, const std::vector<WorkspaceSectionSummary>& sections);

}  // namespace orvane
