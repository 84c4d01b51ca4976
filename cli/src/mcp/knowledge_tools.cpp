#include "mcp/knowledge_tools.h"

#include "knowledge/knowledge_printers.h"
#include "knowledge_queries.h"
#include "lookups.h"
#include "mcp/tools.h"
#include "ops.h"
#include "output.h"
#include "search.h"

namespace orvane::mcp {

using nlohmann::json;

ToolOutcome tool_search_memory(const json& args) {
    auto query = required_text(args, "query");
    if (!query) return std::unexpected(query.error());
    std::int64_t limit = count(args, "limit", 10);
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto hits = search_memory(*db, *query, limit);
    if (!hits) return std::unexpected(friendly(OpsError::database(hits.error())));
    return sorted_list(*hits);
}

ToolOutcome tool_list_meetings(const json& args) {
    std::int64_t limit = count(args, "limit", 20);
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto meetings = list_meetings(*db, limit);
    if (!meetings) return std::unexpected(friendly(OpsError::database(meetings.error())));
    return sorted_list(*meetings);
}

ToolOutcome tool_get_meeting(const json& args) {
    auto id = required_text(args, "id");
    if (!id) return std::unexpected(id.error());
    bool full = flag(args, "full");
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto meeting = get_meeting(*db, *id);
    if (!meeting) return std::unexpected(friendly(OpsError::database(meeting.error())));
    if (!*meeting) return std::unexpected(friendly(OpsError{OpsError::Kind::MeetingNotFound, *id, {}}));
    // The transcript is cut as `meetings show` cuts it, unless the whole text was asked for.
    return sorted(truncate_meeting(std::move(**meeting), full));
}

ToolOutcome tool_search_library(const json& args) {
    auto query = required_text(args, "query");
    if (!query) return std::unexpected(query.error());
    std::int64_t limit = count(args, "limit", 10);
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto hits = search_library(*db, *query, limit);
    if (!hits) return std::unexpected(friendly(OpsError::database(hits.error())));
    return sorted_list(*hits);
}

ToolOutcome tool_get_library_item(const json& args) {
    auto typed = required_text(args, "id_or_title");
    if (!typed) return std::unexpected(typed.error());
    auto db = open_db();
    if (!db) return std::unexpected(friendly(db.error()));
    auto item = resolve_library_item(*db, *typed);
    if (!item) return std::unexpected(friendly(item.error()));
    return sorted(*item);
}

}  // namespace orvane::mcp
