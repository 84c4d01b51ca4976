// memory, meetings, library, connectors and workspace: reading what the app has collected,
// straight from its database and workspace folder. None of them needs the app running.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <system_error>

#include "commands.h"
#include "connectors.h"
#include "knowledge_operations.h"
#include "knowledge_printers.h"
#include "knowledge_queries.h"
#include "lookups.h"
#include "output.h"
#include "search.h"
#include "workspace.h"

namespace orvane {

namespace {

// The command line's words for a refusal the operations share.
ActionError refusal(const SearchError& e) {
    // A lookup failure goes through as it is; anything else the variant holds is told as an empty
    // query, in the same words search_words_check uses.
    if (const auto* ops = std::get_if<LookupError>(&e)) return *ops;
    return ActionError::message("needs some words to search for");
}

// An empty query has nothing to search for: a usage error, not "no entries match".
CLI::Validator search_words_check() {
    return CLI::Validator(
        [](std::string& typed) {
            // CLI11 takes an empty string as a pass and any other as the error to show. So a query
            // of three spaces is refused while parsing, before the command runs, and " tax" passes
            // with its leading space kept.
            return typed.find_first_not_of(" \t\n\r\f\v") == std::string::npos
                       ? std::string("needs some words to search for")
                       : std::string();
        },
        "");
}

CLI::App* add_group(Cli& cli, const std::string& name, const std::string& help) { return cli.add_group(name, help); }

ActionResult<void> cmd_memory_search(const KnowledgeSearchRequest& request, bool json) {
    auto found = search_memory_entries(request);
    if (!found) return std::unexpected(refusal(found.error()));
    if (json) print_json(ojson(found->hits));
    else print_memory_hits(found->hits, request.query);
    // The search gives no total, only whether more hits exist, so the hint names no number. The
    // list commands pass a total instead, with a {} in their hint.
    note_cut_list(found->hits.size(), std::nullopt, found->more, {"memory entry", "memory entries"}, "pass a larger --limit to see more");
    return {};
}

LookupResult<void> cmd_meetings_list(std::uint64_t limit, bool json) {
    auto page = list_recorded_meetings(limit);
    if (!page) return std::unexpected(page.error());
    if (json) print_json_list(page->records);
    else print_meetings_table(page->records);
    // The number shown and the total together tell whether the list was cut, as with 20 of 57, so
    // the separate flag stays false.
    note_cut_list(page->records.size(), page->total, false, {"meeting", "meetings"}, "pass --limit {} to see them all");
    return {};
}

// The --full switch travels inside the request, so it reaches show_meeting and not the printer;
// text and JSON are then made from the same result.
LookupResult<void> cmd_meetings_show(const MeetingRequest& request, bool json) {
    auto shown = show_meeting(request);
    if (!shown) return std::unexpected(shown.error());
    if (json) print_json(to_json(*shown));
    else print_meeting_details(*shown);
    return {};
}

ActionResult<void> cmd_library_list(const LibraryListRequest& request, bool json) {
    auto page = list_library(request);
    if (!page) return std::unexpected(page.error());
    if (json) print_json_list(page->records);
    else print_library_table(page->records);
    note_cut_list(page->records.size(), page->total, false, {"library item", "library items"}, "pass --limit {} to see them all");
    return {};
}

// Finds the item first and reads its note only when the output needs it. The query may be an id, a
// unique id prefix or part of a title, and a failed lookup returns before the database is opened
// here for the note.
LookupResult<void> cmd_library_show(const std::string& query, bool full, bool json) {
    auto item = find_library_item(query);
    if (!item) return std::unexpected(item.error());
    LibraryNote note;
    // JSON carries the note with or without --full, so either switch leads to reading it. Plain
    // text without --full skips both the second database step and the note, leaving `note` as it
    // was built.
    if (full || json) {
        auto db = open_db();
        if (!db) return std::unexpected(db.error());
        note = read_library_note(*db, *item);
    }
    if (json) {
        // Keys in alphabetical order; the item keeps its own field order.
        ojson j = ojson::object();
        j["item"] = to_json(*item);
        // The "note" key is there even without a text, as null, so a reader of the JSON need not
        // test for it. "note_refused" appears only when there is a reason to give.
        j["note"] = note.text ? ojson(*note.text) : ojson(nullptr);
        if (note.refused) j["note_refused"] = *note.refused;
        print_json(j);
    } else {
        // Without --full the note was not read, so an empty note.text does not mean the item has
        // none; `full` goes along to tell the two cases apart.
        print_library_item(*item, note.text, full, note.refused);
    }
    return {};
}

ActionResult<void> cmd_library_search(const KnowledgeSearchRequest& request, bool json) {
    auto found = search_library_items(request);
    if (!found) return std::unexpected(refusal(found.error()));
    if (json) print_json_list(found->hits);
    else print_library_hits(found->hits, request.query);
    note_cut_list(found->hits.size(), std::nullopt, found->more, {"library item", "library items"}, "pass a larger --limit to see more");
    return {};
}

LookupResult<void> cmd_connectors(bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto connectors = list_connectors(*db);
    // list_connectors reports a bare database error, which has to be wrapped to fit this result
    // type; the error from open_db goes through unwrapped.
    if (!connectors) return std::unexpected(LookupError::database(connectors.error()));
    if (json) print_json_list(*connectors);
    else print_connectors_table(*connectors);
    return {};
}

// Shows the resolved root with its sections, and does not itself test that the folder exists;
// cmd_workspace_path does. The JSON also tells where the root setting came from, which the text
// printer is not given.
LookupResult<void> cmd_workspace(bool json) {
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

LookupResult<void> cmd_workspace_path(bool json) {
    auto db = open_db();
    if (!db) return std::unexpected(db.error());
    auto root = resolve_workspace(*db);
    if (!root) return std::unexpected(root.error());
    std::error_code ec;
    // The error_code overload does not throw: a missing path, a plain file and a folder that
    // cannot be examined all come out false and end in the same error, which carries the path.
    // Nothing is printed to standard output by this function in that case, so a script does not
    // take a missing folder for an answer.
    if (!std::filesystem::is_directory(root->path, ec))
        return std::unexpected(LookupError{LookupError::Kind::NoKnowledgeBase, path_text_lossy(root->path), {}});
    if (json) {
        ojson j = ojson::object();
        j["root"] = path_text_lossy(root->path);
        print_json(j);
    } else {
        // The bare path and a newline, with no label, so a shell can capture it as it is.
        out(path_text_lossy(root->path) + "\n");
    }
    return {};
}

}  // namespace

// Registers the group and its one command. The request and the switch live in shared pointers
// because the options write into them during parsing and the callback reads them later, after this
// function has returned; the copies the lambda holds keep them alive. The other functions below
// follow the same pattern.
void add_memory_commands(Cli& cli) {
    auto* group = add_group(cli, "memory", "Search and inspect shared memory");
    auto request = std::make_shared<KnowledgeSearchRequest>();
    auto json = std::make_shared<bool>(false);
    auto* search = cli.add_command(*group, "search", "Search shared memory",
                                   [=] { return report(*json, cmd_memory_search(*request, *json)); });
    // required() catches a missing query and the check catches a blank one; neither covers the
    // other's case.
    search->add_option("QUERY", request->query, "Search query")->required()->check(search_words_check());
    add_limit_option(search, request->limit, "Maximum number of results", std::to_string(kDefaultSearchLimit));
    add_json_flag(search, *json);
}

void add_meetings_commands(Cli& cli) {
    auto* group = add_group(cli, "meetings", "Browse recorded meetings");
    {
        // A bare number has to be given its default here; the request types used by the other
        // limited commands bring their own starting limit. The text passed to add_limit_option
        // below comes from the same constant, so the two cannot drift apart.
        auto limit = std::make_shared<std::uint64_t>(kDefaultMeetingsLimit);
        auto json = std::make_shared<bool>(false);
        auto* list = cli.add_command(*group, "list", "List recorded meetings",
                                     [=] { return report(*json, cmd_meetings_list(*limit, *json)); });
        add_limit_option(list, *limit, "Maximum number of meetings to show", std::to_string(kDefaultMeetingsLimit));
        add_json_flag(list, *json);
    }
    {
        // Each command has its own block and its own state, so the --json of `show` and that of
        // `list` are separate switches.
        auto request = std::make_shared<MeetingRequest>();
        auto json = std::make_shared<bool>(false);
        auto* show = cli.add_command(*group, "show", "Show one meeting's transcript and notes",
                                     [=] { return report(*json, cmd_meetings_show(*request, *json)); });
        show->add_option("ID", request->id, "Meeting id, or a unique id prefix of 4 or more characters")->required();
        show->add_flag("--full", request->full, "Print the full transcript without truncation");
        add_json_flag(show, *json);
    }
}

void add_library_commands(Cli& cli) {
    auto* group = add_group(cli, "library", "Browse the Library: captured articles, pages, and notes");
    {
        auto request = std::make_shared<LibraryListRequest>();
        auto kind = std::make_shared<std::string>();
        // The callback needs the --kind option, but the option can only be added to the command
        // that add_command returns, after the callback is made. This shared slot is filled
        // afterwards and read when the command runs; capturing a plain pointer would have copied
        // the null.
        auto kind_given = std::make_shared<CLI::Option*>(nullptr);
        auto json = std::make_shared<bool>(false);
        auto* list = cli.add_command(*group, "list", "List captured library items, newest first", [=] {
            LibraryListRequest asked = *request;
            // Asking the option's count, not whether the string is empty, tells a --kind given as
            // "" from no --kind at all. The kind goes into a copy of the request, so the parsed
            // one stays untouched.
            if ((*kind_given)->count() > 0) asked.kind = *kind;
            return report(*json, cmd_library_list(asked, *json));
        });
        add_limit_option(list, request->limit, "Maximum number of items to show", std::to_string(kDefaultLibraryLimit));
        *kind_given = list->add_option("--kind", *kind, "Only items of this kind (e.g. \"article\")")->option_text("KIND");
        add_json_flag(list, *json);
    }
    {
        // Takes the three values apart, with no request type: `full` is needed by the command
        // itself, both to decide on reading the note and to print it.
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
        auto request = std::make_shared<KnowledgeSearchRequest>();
        auto json = std::make_shared<bool>(false);
        auto* search = cli.add_command(*group, "search", "Full-text search the Library",
                                       [=] { return report(*json, cmd_library_search(*request, *json)); });
        // The same two checks as in the memory search, so a blank query is a usage error in both.
        search->add_option("QUERY", request->query, "Search query")->required()->check(search_words_check());
        add_limit_option(search, request->limit, "Maximum number of results", std::to_string(kDefaultSearchLimit));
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
    // This command has a callback of its own and is also the parent of `path`, so it is made with
    // add_command and not add_group.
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
