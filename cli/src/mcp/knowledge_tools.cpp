/*
 * Answers the memory, meeting and library tools by calling the knowledge operations and wrapping
 * what they find. Searches and the meeting list return a set of records, and the lookups of one
 * meeting or item return a single record. Both searches read their arguments through
 * search_request and word their failures through refusal, so they accept and reject the same
 * input.
 */
#include "mcp/knowledge_tools.h"

#include "knowledge/knowledge_operations.h"
#include "mcp/tools.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// A search's words and limit as sent; blank words are refused as a missing query.
std::expected<KnowledgeSearchRequest, std::string> search_request(const json& args) {
    auto query = required_text(args, "query");
    if (!query) return std::unexpected(query.error());
    return KnowledgeSearchRequest{*query, static_cast<std::uint64_t>(count(args, "limit", kDefaultSearchLimit))};
}

// A lookup failure is worded by friendly; whatever else SearchError holds is reported as a missing
// query, naming the same argument search_request requires.
std::string refusal(const SearchError& e) {
    if (const auto* ops = std::get_if<LookupError>(&e)) return friendly(*ops);
    return missing_parameter("query");
}

}  // namespace

ToolOutcome tool_search_memory(const json& args) {
    auto request = search_request(args);
    if (!request) return std::unexpected(request.error());
    auto found = search_memory_entries(*request);
    if (!found) return std::unexpected(refusal(found.error()));
    return ToolValue::records(std::move(found->hits));
}

ToolOutcome tool_list_meetings(const json& args) {
    // Only the page's records are returned, so the total is not asked for.
    auto page = list_recorded_meetings(static_cast<std::uint64_t>(count(args, "limit", kDefaultMeetingsLimit)),
                                       PageTotal::Skipped);
    if (!page) return std::unexpected(friendly(page.error()));
    return ToolValue::records(std::move(page->records));
}

ToolOutcome tool_get_meeting(const json& args) {
    auto id = required_text(args, "id");
    if (!id) return std::unexpected(id.error());
    // The transcript is cut as `meetings show` cuts it, unless the whole text was asked for.
    auto meeting = show_meeting({*id, flag(args, "full")});
    if (!meeting) return std::unexpected(friendly(meeting.error()));
    return ToolValue::record(std::move(*meeting));
}

ToolOutcome tool_search_library(const json& args) {
    auto request = search_request(args);
    if (!request) return std::unexpected(request.error());
    auto found = search_library_items(*request);
    if (!found) return std::unexpected(refusal(found.error()));
    return ToolValue::records(std::move(found->hits));
}

ToolOutcome tool_get_library_item(const json& args) {
    auto typed = required_text(args, "id_or_title");
    if (!typed) return std::unexpected(typed.error());
    // The text may be an id or a title; telling them apart is left to find_library_item.
    auto item = find_library_item(*typed);
    if (!item) return std::unexpected(friendly(item.error()));
    return ToolValue::record(std::move(*item));
}

}  // namespace orvane::mcp
