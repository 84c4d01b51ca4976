// memory, meetings, library, connectors and workspace: reading what the app has collected,
// straight from its database and workspace folder. None of them needs the app running.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "commands.h"
#include "connectors.h"
#include "knowledge_commands.h"
#include "knowledge_printers.h"
#include "knowledge_queries.h"
#include "lookups.h"
#include "ops.h"
#include "output.h"
#include "search.h"
#include "workspace.h"

namespace orvane {

namespace {

// SQLite's LIMIT is signed; anything larger means "all of them".
std::int64_t sql_limit(std::uint64_t limit) { return static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)); }

std::string unknown_library_kind_message(const std::string& kind, const std::vector<std::string>& kinds) {
    std::string known;
    for (const auto& k : kinds) known += (known.empty() ? "\"" : ", \"") + k + "\"";
    return "no library items are of kind \"" + kind + "\" — the Library holds " + known;
}

// An empty query has nothing to search for: a usage error, not "no entries match".
CLI::Validator search_words_check() {
    return CLI::Validator(
        [](std::string& typed) {
            return typed.find_first_not_of(" \t\n\r\f\v") == std::string::npos
                       ? std::string("needs some words to search for")
                       : std::string();
        },
        "");
}

// A group that only dispatches: the parser insists on one of its subcommands.
CLI::App* add_group(Cli& cli, const std::string& name, const std::string& help) {
    auto* group = cli.add_command(name, help, [] { return 2; });
    group->require_subcommand(1);
    return group;
}

OpsResult<void> cmd_memory_search(const std::string& query, std::uint64_t limit, bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // One past the limit, to learn whether the limit cut the results.
    auto hits = search_memory(*db, query, sql_limit(limit == UINT64_MAX ? limit : limit + 1));
    if (!hits) return std::unexpected(OpsError::database(hits.error()));
    bool more = hits->size() > limit;
    if (more) hits->resize(static_cast<std::size_t>(limit));
    if (json) print_json(ojson(*hits));
    else print_memory_hits(*hits, query);
    note_cut_list(hits->size(), std::nullopt, more, "memory entries", "pass a larger --limit to see more");
    return {};
}

OpsResult<void> cmd_meetings_list(std::uint64_t limit, bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto meetings = list_meetings(*db, sql_limit(limit));
    if (!meetings) return std::unexpected(OpsError::database(meetings.error()));
    std::optional<std::uint64_t> total;
    if (meetings->size() >= limit) {
        auto count = count_meetings(*db);
        if (!count) return std::unexpected(OpsError::database(count.error()));
        total = static_cast<std::uint64_t>(*count);
    }
    if (json) print_json_list(*meetings);
    else print_meetings_table(*meetings);
    note_cut_list(meetings->size(), total, false, "meetings", "pass --limit {} to see them all");
    return {};
}

OpsResult<void> cmd_meetings_show(const std::string& id, bool full, bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto found = get_meeting(*db, id);
    if (!found) return std::unexpected(OpsError::database(found.error()));
    if (!*found) return std::unexpected(OpsError{OpsError::Kind::MeetingNotFound, id, {}});
    Meeting shown = truncate_meeting(std::move(**found), full);
    if (json) print_json(to_json(shown));
    else print_meeting_details(shown);
    return {};
}

ActionResult<void> cmd_library_list(std::uint64_t limit, const std::optional<std::string>& kind, bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    if (kind) {
        // A kind the Library does not hold is a typo more often than an empty shelf.
        auto kinds = library_kinds(*db);
        if (!kinds) return std::unexpected(OpsError::database(kinds.error()));
        if (!kinds->empty() && std::find(kinds->begin(), kinds->end(), *kind) == kinds->end())
            return std::unexpected(ActionError::message(unknown_library_kind_message(*kind, *kinds)));
    }
    auto items = list_library_items(*db, sql_limit(limit), kind);
    if (!items) return std::unexpected(OpsError::database(items.error()));
    std::optional<std::uint64_t> total;
    if (items->size() >= limit) {
        auto count = count_library_items(*db, kind);
        if (!count) return std::unexpected(OpsError::database(count.error()));
        total = static_cast<std::uint64_t>(*count);
    }
    if (json) print_json_list(*items);
    else print_library_table(*items);
    note_cut_list(items->size(), total, false, "library items", "pass --limit {} to see them all");
    return {};
}

OpsResult<void> cmd_library_show(const std::string& query, bool full, bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto item = resolve_library_item(*db, query);
    if (!item) return std::unexpected(item.error());
    std::optional<std::string> note;
    if (full || json) note = read_library_note(*db, *item);
    if (json) {
        // Keys in alphabetical order; the item keeps its own field order.
        ojson j = ojson::object();
        j["item"] = to_json(*item);
        j["note"] = note ? ojson(*note) : ojson(nullptr);
        print_json(j);
    } else {
        print_library_item(*item, note, full);
    }
    return {};
}

OpsResult<void> cmd_library_search(const std::string& query, std::uint64_t limit, bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    // One past the limit, to learn whether the limit cut the results.
    auto hits = search_library(*db, query, sql_limit(limit == UINT64_MAX ? limit : limit + 1));
    if (!hits) return std::unexpected(OpsError::database(hits.error()));
    bool more = hits->size() > limit;
    if (more) hits->resize(static_cast<std::size_t>(limit));
    if (json) print_json_list(*hits);
    else print_library_hits(*hits, query);
    note_cut_list(hits->size(), std::nullopt, more, "library items", "pass a larger --limit to see more");
    return {};
}

OpsResult<void> cmd_connectors(bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto connectors = list_connectors(*db);
    if (!connectors) return std::unexpected(OpsError::database(connectors.error()));
    if (json) print_json_list(*connectors);
    else print_connectors_table(*connectors);
    return {};
}

OpsResult<void> cmd_workspace(bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto root = resolve_workspace(*db);
    if (!root) return std::unexpected(root.error());
    auto sections = workspace_sections(root->path);
    if (json) {
        // Keys in alphabetical order.
        ojson j = ojson::object();
        j["root"] = path_text_lossy(root->path);
        j["sections"] = ojson(sections);
        j["source"] = std::string(to_string(root->source));
        print_json(j);
    } else {
        print_workspace(root->path, sections);
    }
    return {};
}

OpsResult<void> cmd_workspace_path(bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto root = resolve_workspace(*db);
    if (!root) return std::unexpected(root.error());
    std::error_code ec;
    if (!std::filesystem::is_directory(root->path, ec))
        return std::unexpected(OpsError{OpsError::Kind::NoKnowledgeBase, path_text_lossy(root->path), {}});
    if (json) {
        ojson j = ojson::object();
        j["root"] = path_text_lossy(root->path);
        print_json(j);
    } else {
        out(path_text_lossy(root->path) + "\n");
    }
    return {};
}

}  // namespace

std::optional<std::string> read_library_note(const Db& db, const LibraryItem& item) {
    if (!item.note_path || item.note_path->empty()) return std::nullopt;
    std::filesystem::path relative(*item.note_path);
    // Joining an absolute path would drop the workspace root and read a file outside it.
    if (relative.is_absolute()) return std::nullopt;
    auto root = resolve_workspace(db);
    if (!root) return std::nullopt;
    std::error_code ec;
    std::filesystem::path file = root->path / relative;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    std::string note = std::move(text).str();
    // A note is text; bytes that are not UTF-8 mean it is not a note we can show.
    if (!is_valid_utf8(note)) return std::nullopt;
    return note;
}

void add_memory_commands(Cli& cli) {
    auto* group = add_group(cli, "memory", "Search and inspect shared memory");
    auto query = std::make_shared<std::string>();
    auto limit = std::make_shared<std::uint64_t>(10);
    auto json = std::make_shared<bool>(false);
    auto* search = cli.add_command(*group, "search", "Search shared memory",
                                   [=] { return report(*json, cmd_memory_search(*query, *limit, *json)); });
    search->add_option("QUERY", *query, "Search query")->required()->check(search_words_check());
    add_limit_option(search, *limit, "Maximum number of results", "10");
    add_json_flag(search, *json);
}

void add_meetings_commands(Cli& cli) {
    auto* group = add_group(cli, "meetings", "Browse recorded meetings");
    {
        auto limit = std::make_shared<std::uint64_t>(20);
        auto json = std::make_shared<bool>(false);
        auto* list = cli.add_command(*group, "list", "List recorded meetings",
                                     [=] { return report(*json, cmd_meetings_list(*limit, *json)); });
        add_limit_option(list, *limit, "Maximum number of meetings to show", "20");
        add_json_flag(list, *json);
    }
    {
        auto id = std::make_shared<std::string>();
        auto full = std::make_shared<bool>(false);
        auto json = std::make_shared<bool>(false);
        auto* show = cli.add_command(*group, "show", "Show one meeting's transcript and notes",
                                     [=] { return report(*json, cmd_meetings_show(*id, *full, *json)); });
        show->add_option("ID", *id, "Meeting id")->required();
        show->add_flag("--full", *full, "Print the full transcript without truncation");
        add_json_flag(show, *json);
    }
}

void add_library_commands(Cli& cli) {
    auto* group = add_group(cli, "library", "Browse the Library: captured articles, pages, and notes");
    {
        auto limit = std::make_shared<std::uint64_t>(20);
        auto kind = std::make_shared<std::string>();
        auto kind_given = std::make_shared<CLI::Option*>(nullptr);
        auto json = std::make_shared<bool>(false);
        auto* list = cli.add_command(*group, "list", "List captured library items, newest first", [=] {
            std::optional<std::string> only;
            if ((*kind_given)->count() > 0) only = *kind;
            return report(*json, cmd_library_list(*limit, only, *json));
        });
        add_limit_option(list, *limit, "Maximum number of items to show", "20");
        *kind_given = list->add_option("--kind", *kind, "Only items of this kind (e.g. \"article\")")->option_text("KIND");
        add_json_flag(list, *json);
    }
    {
        auto item = std::make_shared<std::string>();
        auto full = std::make_shared<bool>(false);
        auto json = std::make_shared<bool>(false);
        auto* show = cli.add_command(*group, "show", "Show one item by id prefix or title substring",
                                     [=] { return report(*json, cmd_library_show(*item, *full, *json)); });
        show->add_option("ITEM", *item, "Library item id (or a unique id prefix / title substring)")->required();
        show->add_flag("--full", *full, "Also print the full enriched note from the vault");
        add_json_flag(show, *json);
    }
    {
        auto query = std::make_shared<std::string>();
        auto limit = std::make_shared<std::uint64_t>(10);
        auto json = std::make_shared<bool>(false);
        auto* search = cli.add_command(*group, "search", "Full-text search the Library",
                                       [=] { return report(*json, cmd_library_search(*query, *limit, *json)); });
        search->add_option("QUERY", *query, "Search query")->required()->check(search_words_check());
        add_limit_option(search, *limit, "Maximum number of results", "10");
        add_json_flag(search, *json);
    }
}

void add_connectors_command(Cli& cli) {
    auto json = std::make_shared<bool>(false);
    auto* cmd = cli.add_command("connectors", "List connected services (Gmail, Calendar, Slack, MCP servers)",
                                [json] { return report(*json, cmd_connectors(*json)); });
    add_json_flag(cmd, *json);
}

void add_workspace_commands(Cli& cli) {
    auto json = std::make_shared<bool>(false);
    auto* cmd = cli.add_command("workspace", "Show the knowledge base: workspace root and memory sections",
                                [json] { return report(*json, cmd_workspace(*json)); });
    add_json_flag(cmd, *json);
    // `path` answers with its own --json only; the group's switch does not reach it.
    auto path_json = std::make_shared<bool>(false);
    auto* path = cli.add_command(*cmd, "path", "Print only the resolved workspace root path",
                                 [path_json] { return report(*path_json, cmd_workspace_path(*path_json)); });
    add_json_flag(path, *path_json);
}

}  // namespace orvane
