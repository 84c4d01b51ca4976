/*
 * Pins down the text that the knowledge printers produce for to-dos, meetings, Library items,
 * search hits, connectors and the workspace. Small builders return filled-in records, a test
 * alters the fields it is about, and the printed string is compared in whole or by the part that
 * matters. Time is passed in as kNow or kTodayText instead of being read from the clock, so ages
 * and overdue marks come out the same on every run. Column widths and line breaks are part of what
 * is checked, so a change of layout has to be made here too.
 */
#include <gtest/gtest.h>

#include "knowledge/knowledge_printers.h"

using namespace orvane;

namespace {

// The parse result is used without a check, so the text must be a valid RFC 3339 time.
Timestamp at(const char* text) { return parse_rfc3339(text)->utc; }

// Ages are counted back from this noon: 09:00 the same day prints as "3h ago", and noon two days
// before as "2d ago".
const Timestamp kNow = at("2026-07-15T12:00:00Z");
// The same day as kNow, in the form due dates have. Change the two together, or overdue marks and
// ages will disagree about the present.
constexpr const char* kTodayText = "2026-07-15";

// The creation time is fixed at exactly two days before kNow. Completed sets only the flag: a test
// that wants a completion time adds it itself.
Todo todo(std::string id, std::string text, std::optional<std::string> due, std::optional<std::int64_t> priority,
          bool completed) {
    Todo t;
    t.id = std::move(id);
    t.text = std::move(text);
    t.due_date = std::move(due);
    t.priority = priority;
    t.completed = completed;
    t.created_at = "2026-07-13T12:00:00Z";
    return t;
}

}  // namespace

// --- To-dos ---

TEST(TodosTable, OverdueOnlyForOpenAndShortIds) {
    // Overdue needs a due date before today on an open item: 07-12 is marked, 07-15 is today and
    // is not, and 07-14 is past but done. Priorities 1, 2 and 3 print as high, medium and low, and
    // ids are cut to 8 characters. "Café run" is 8 characters in 9 bytes, so its padding shows
    // that width is counted in characters.
    std::vector<Todo> todos = {
        todo("3f2a9c1e-1111-4aaa-8bbb-000000000001", "Send budget", "2026-07-12", 1, false),
        todo("a1b2c3d4-2222-4aaa-8bbb-000000000002", "Café run", "2026-07-15", 2, false),
        todo("0badf00d-3333-4aaa-8bbb-000000000003", "Return crates", "2026-07-14", 3, true),
        todo("deadbeef-4444-4aaa-8bbb-000000000004", "Someday", std::nullopt, std::nullopt, false),
    };
    EXPECT_EQ(todos_table(todos, kTodayText, "unused"),
              "ID        TODO           DUE                   PRIORITY  STATUS\n"
              "3f2a9c1e  Send budget    2026-07-12 (overdue)  high      open\n"
              "a1b2c3d4  Café run       2026-07-15            medium    open\n"
              "0badf00d  Return crates  2026-07-14            low       done\n"
              "deadbeef  Someday        -                     -         open\n");
}

// The caller's sentence replaces the whole table, header included, and gets a line break added.
TEST(TodosTable, EmptyListPrintsTheGivenSentence) {
    EXPECT_EQ(todos_table({}, kTodayText, "Nothing due today."), "Nothing due today.\n");
}

TEST(TodoDetails, EveryFieldAndThePrompt) {
    // Due the day before today but completed, so the detail view leaves out the overdue mark just
    // as the table does.
    Todo t = todo("3f2a9c1e-1111-4aaa-8bbb-000000000001", "Review the pull request", "2026-07-14", 1, true);
    t.completed_at = "2026-07-15T09:00:00Z";
    t.source_type = "routine";
    t.prompt = "Read the diff.\nList risks.";
    EXPECT_EQ(todo_details(t, kTodayText, kNow),
              "Review the pull request\n"
              "  ID             3f2a9c1e-1111-4aaa-8bbb-000000000001\n"
              "  Status         done\n"
              "  Due            2026-07-14\n"
              "  Priority       high\n"
              "  Created        2d ago\n"
              "  Completed      3h ago\n"
              "  Source         routine\n"
              "\n"
              "Prompt:\n"
              "Read the diff.\n"
              "List risks.\n");
}

TEST(TodoDetails, BlankPromptEmptySourceAndUnparsableCreatedAreLeftAlone) {
    Todo t = todo("x1", "Renew passport", "2026-07-01", std::nullopt, false);
    // Text that is no timestamp cannot be turned into an age, so it is printed as it stands.
    t.created_at = "last week";
    // An empty source drops its line and a prompt of only white space drops its section, whereas a
    // missing priority keeps its line with a dash.
    t.source_type = "";
    t.prompt = "  \n ";
    EXPECT_EQ(todo_details(t, kTodayText, kNow),
              "Renew passport\n"
              "  ID             x1\n"
              "  Status         open\n"
              "  Due            2026-07-01 (overdue)\n"
              "  Priority       -\n"
              "  Created        last week\n");
}

// --- Meetings ---

namespace {
// A complete meeting, built afresh on each call, so a test can clear or replace fields without
// touching what another one gets.
Meeting meeting() {
    Meeting m;
    m.id = "m-0001";
    m.meeting_title = "Q3 planning sync";
    m.start_time = "2026-07-14T09:00:00Z";
    m.end_time = "2026-07-14T09:45:12Z";
    // 45 minutes and 12.5 seconds, which prints as "45m": from a minute up, the seconds left over
    // are not shown.
    m.duration_seconds = 2712.5;
    m.attendees = {"Alex Kim", "Priya Shah"};
    m.transcription = "[00:04] Priya: Let's start.\n[00:41] Alex: Okay.\n";
    m.notes = "Launch stays in September.";
    m.status = "completed";
    return m;
}
}  // namespace

TEST(MeetingsTable, FullIdsAndFormattedDurations) {
    Meeting short_one = meeting();
    short_one.id = "m-0002";
    short_one.meeting_title = "Design review";
    short_one.start_time = "2026-07-15T11:40:00Z";
    // The end time copied from meeting() is still there, yet the table prints a dash. The duration
    // comes from this field alone and is not worked out from start and end.
    short_one.duration_seconds = std::nullopt;
    Meeting quick = meeting();
    quick.id = "m-0003";
    quick.meeting_title = "Standup";
    // Below one minute the duration is given in seconds.
    quick.duration_seconds = 29;
    EXPECT_EQ(meetings_table({short_one, meeting(), quick}),
              "TITLE             STARTED               DURATION  ID\n"
              "Design review     2026-07-15T11:40:00Z  -         m-0002\n"
              "Q3 planning sync  2026-07-14T09:00:00Z  45m       m-0001\n"
              "Standup           2026-07-14T09:00:00Z  29s       m-0003\n");
    EXPECT_EQ(meetings_table({}), "No recorded meetings yet.\n");
}

// The notes have no final line break and the transcript has one, yet each section ends with
// exactly one.
TEST(MeetingDetails, AllFieldsNotesAndTranscript) {
    EXPECT_EQ(meeting_details(meeting()),
              "Q3 planning sync\n"
              "  ID             m-0001\n"
              "  Started        2026-07-14T09:00:00Z\n"
              "  Ended          2026-07-14T09:45:12Z\n"
              "  Duration       45m\n"
              "  Attendees      Alex Kim, Priya Shah\n"
              "  Status         completed\n"
              "\n"
              "Notes:\n"
              "Launch stays in September.\n"
              "\n"
              "Transcript:\n"
              "[00:04] Priya: Let's start.\n"
              "[00:41] Alex: Okay.\n");
}

// Missing end, attendees and notes take their line or section away with them, while duration and
// transcript stay and say that there is nothing.
TEST(MeetingDetails, StillRecordingHasNoEndNoAttendeesNoNotesNoTranscript) {
    Meeting m = meeting();
    m.end_time = std::nullopt;
    m.duration_seconds = std::nullopt;
    m.attendees.clear();
    m.notes = "";
    m.transcription = "";
    m.status = "recording";
    EXPECT_EQ(meeting_details(m),
              "Q3 planning sync\n"
              "  ID             m-0001\n"
              "  Started        2026-07-14T09:00:00Z\n"
              "  Duration       -\n"
              "  Status         recording\n"
              "\n"
              "Transcript:\n"
              "(no transcript)\n");
    // An absent transcript reads the same as an empty one.
    m.transcription = std::nullopt;
    EXPECT_NE(meeting_details(m).find("Transcript:\n(no transcript)\n"), std::string::npos);
}

// 5000 characters less the 2000 kept gives the 3000 in the marker. The notes pass through
// unchanged, and an absent transcript stays absent instead of turning into a marker.
TEST(TruncateMeeting, CutsTheTranscriptUnlessFull) {
    Meeting m = meeting();
    m.transcription = std::string(5000, 'x');
    Meeting cut = truncate_meeting(m, false);
    EXPECT_EQ(*cut.transcription,
              std::string(2000, 'x') + "\n… [truncated, 3000 more characters — rerun with --full]");
    EXPECT_EQ(cut.notes, m.notes);
    EXPECT_EQ(truncate_meeting(m, true).transcription, m.transcription);
    m.transcription = std::nullopt;
    EXPECT_EQ(truncate_meeting(m, false).transcription, std::nullopt);
}

// --- Library ---

TEST(LibrarySourceLabel, BareHostThenSourceThenDash) {
    struct Case {
        const char* name;
        std::optional<std::string> url, canonical, source;
        const char* want;
    } cases[] = {
        {"credentials, www, port and path", "https://user:pw@www.example.com:8443/a/b?x=1#f", std::nullopt, "S",
         "example.com"},
        {"query right after host", "https://news.example.org?id=3", std::nullopt, std::nullopt, "news.example.org"},
        {"fragment right after host", "https://example.net#top", std::nullopt, std::nullopt, "example.net"},
        {"no scheme", "www.example.io/path", std::nullopt, std::nullopt, "example.io"},
        {"www only inside the name stays", "https://awww.example.com/", std::nullopt, std::nullopt,
         "awww.example.com"},
        {"at sign in the path is not a credential", "https://example.com/@someone", std::nullopt, std::nullopt,
         "example.com"},
        {"canonical when no url", std::nullopt, "https://files.example.com/m.pdf", "Drive", "files.example.com"},
        {"url with no host falls back to source", "file:///tmp/x.md", std::nullopt, "manual", "manual"},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, "-"},
        {"empty source", std::nullopt, std::nullopt, "", "-"},
    };
    // Only the three fields that decide the label are set, and the case name is printed on a
    // mismatch.
    for (const auto& c : cases) {
        LibraryItem i;
        i.url = c.url;
        i.canonical_url = c.canonical;
        i.source = c.source;
        EXPECT_EQ(library_source_label(i), c.want) << c.name;
    }
}

namespace {
// The two addresses differ on purpose, so the output shows which of them was used.
LibraryItem article() {
    LibraryItem i;
    i.id = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    i.note_path = "Library/articles/local-first.md";
    i.title = "Local-first software";
    i.url = "https://www.example.org/essays/local-first";
    i.canonical_url = "https://example.org/local-first";
    i.source = "Example Essays";
    i.author = "Jordan Reyes";
    i.kind = "article";
    i.published_at = "2019-04-30";
    i.captured_at = "2026-07-15T10:00:00Z";
    i.summary = "Keep the primary copy on the device.";
    i.key_points = {"CRDTs merge automatically", "The cloud is a relay"};
    i.tags = {"local-first", "sync"};
    i.status = "ready";
    return i;
}

// Has no title, author, summary or tags, so it covers the fallbacks. Its capture lies 75 days
// before kNow, far enough back to print as a date instead of an age.
LibraryItem failed_page() {
    LibraryItem i;
    i.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    i.url = "https://reader:pw@docs.example.com:8443/guide";
    i.kind = "page";
    i.captured_at = "2026-05-01T08:00:00Z";
    i.status = "failed";
    i.error = "Timed out";
    return i;
}
}  // namespace

// The source column holds the host of the address, not the stored name "Example Essays". "ready"
// adds nothing to a row, while another status follows the capture time in brackets.
TEST(LibraryTable, StatusBracketOnlyWhenNotReady) {
    EXPECT_EQ(library_table({article(), failed_page()}, kNow),
              "ID        TITLE                 KIND     SOURCE            CAPTURED\n"
              "7c9e6679  Local-first software  article  example.org       2h ago\n"
              "0f8fad5b  (untitled)            page     docs.example.com  2026-05-01 [failed]\n");
    EXPECT_EQ(library_table({}, kNow), "No library items yet. Capture pages in the Orvane app (Library).\n");
}

// The note's text is handed in as an argument. Here Source is the stored name, unlike in the
// table, the page address is preferred to the canonical one, and a ready item has no Status line.
TEST(LibraryItemText, EveryFieldSummaryKeyPointsAndNote) {
    EXPECT_EQ(library_item_text(article(), "# Local-first\n\nBody.\n", true, kNow),
              "Local-first software\n"
              "  ID             7c9e6679-7425-40de-944b-e07fc1f90ae7\n"
              "  URL            https://www.example.org/essays/local-first\n"
              "  Author         Jordan Reyes\n"
              "  Source         Example Essays\n"
              "  Kind           article\n"
              "  Captured       2h ago\n"
              "  Published      2019-04-30\n"
              "  Tags           local-first, sync\n"
              "\n"
              "Summary:\n"
              "Keep the primary copy on the device.\n"
              "\n"
              "Key points:\n"
              "  - CRDTs merge automatically\n"
              "  - The cloud is a relay\n"
              "\n"
              "Note:\n"
              "# Local-first\n"
              "\n"
              "Body.\n");
}

// Without the full view a missing note is passed over in silence, and an address is printed as
// stored, not cut down to its host as in the table.
TEST(LibraryItemText, FailedItemShowsStatusAndErrorAndNoNoteSection) {
    EXPECT_EQ(library_item_text(failed_page(), std::nullopt, false, kNow),
              "(untitled)\n"
              "  ID             0f8fad5b-d9cb-469f-a165-70867728950e\n"
              "  URL            https://reader:pw@docs.example.com:8443/guide\n"
              "  Kind           page\n"
              "  Captured       2026-05-01\n"
              "  Status         failed\n"
              "  Error          Timed out\n");
}

TEST(LibraryItemText, FullWithoutNoteSaysSoAndCanonicalUrlStandsIn) {
    LibraryItem i = article();
    i.url = std::nullopt;
    i.summary = "";
    i.key_points.clear();
    i.tags.clear();
    std::string text = library_item_text(i, std::nullopt, true, kNow);
    EXPECT_NE(text.find("  URL            https://example.org/local-first\n"), std::string::npos);
    EXPECT_EQ(text.find("Summary:"), std::string::npos);
    EXPECT_EQ(text.find("Key points:"), std::string::npos);
    EXPECT_EQ(text.find("Tags"), std::string::npos);
    // Checking the end of the text also shows that nothing stands between the last field and the
    // note's placeholder, so the emptied sections left no blank lines behind.
    EXPECT_TRUE(text.ends_with("  Published      2019-04-30\n\n(no note file on disk — enriched note not available)\n"))
        << text;
}

TEST(LibraryHitsText, NumberedWithUrlAndOneLineSnippet) {
    // Both "\n" and "\r\n" inside a snippet become one space, and the score at the end is not
    // printed.
    LibrarySearchHit a{"7c9e6679-7425", "Local-first software", "https://example.org/lf", "article", "", "the [sync]\nengine\r\nworks", -3.5};
    // With no address and a blank snippet the hit shrinks to its title line. The blank line
    // between hits is a separator, so none follows the last one.
    LibrarySearchHit b{"0f8fad5b-d9cb", std::nullopt, std::nullopt, "page", "", "  \n", 0};
    EXPECT_EQ(library_hits_text({a, b}, "sync"),
              "1. Local-first software  (7c9e6679)\n"
              "   https://example.org/lf\n"
              "   the [sync] engine works\n"
              "\n"
              "2. (untitled)  (0f8fad5b)\n");
    EXPECT_EQ(library_hits_text({}, "is it a"), "No library items match \"is it a\".\n");
}

// --- Memory ---

TEST(MemoryHitsText, HeadingOptionalAndEveryLineIndented) {
    // Memory text keeps its lines, unlike a Library snippet. "\r\n" ends a line like "\n" does,
    // and the final break adds no empty line.
    MemoryChunkHit a{"c1", "01_personal/preferences.md", "workspace_markdown", "Email", "Draft first.\r\nFlag Priya.\n", -2, ""};
    // The empty line in the middle is indented too, so the expected text holds three bare spaces
    // there. Without a heading the dash after the path goes as well.
    MemoryChunkHit b{"c2", "Inbox.MD", "workspace_markdown", std::nullopt, "- one\n\n- two", -1, ""};
    EXPECT_EQ(memory_hits_text({a, b}, "email"),
              "1. 01_personal/preferences.md — Email\n"
              "   Draft first.\n"
              "   Flag Priya.\n"
              "\n"
              "2. Inbox.MD\n"
              "   - one\n"
              "   \n"
              "   - two\n");
    EXPECT_EQ(memory_hits_text({}, "is it a"), "No memory entries match \"is it a\".\n");
}

// --- Connectors ---

namespace {
ConnectorSummary connector(std::string provider, std::optional<std::string> email, std::string type,
                           std::optional<std::string> name = std::nullopt,
                           std::optional<std::string> endpoint = std::nullopt,
                           std::optional<std::string> command = std::nullopt) {
    // Filled by position, so this order must follow the fields of ConnectorSummary. The provider
    // is used twice, for the id and for itself, and is therefore copied, not moved.
    return {"id-" + provider, provider, std::move(email), std::move(type), std::move(name), std::move(endpoint),
            std::move(command)};
}
}  // namespace

TEST(ConnectorDetail, EndpointThenCommandForMcpEmailOtherwise) {
    struct Case {
        const char* name;
        ConnectorSummary c;
        const char* want;
    } cases[] = {
        {"gmail with address", connector("gmail", " alex@example.com ", "oauth"), "alex@example.com"},
        {"gmail without address", connector("gmail", std::nullopt, "oauth"), "-"},
        {"blank address", connector("slack", "   ", "oauth"), "-"},
        {"mcp endpoint", connector("mcp_server", "ignored@example.com", "mcp_server", "Wiki", "https://wiki/mcp", "npx x"),
         "https://wiki/mcp"},
        {"mcp command", connector("mcp_server", std::nullopt, "mcp_server", std::nullopt, std::nullopt, " npx -y srv "),
         "npx -y srv"},
        {"mcp by provider only", connector("mcp_server", std::nullopt, "oauth", std::nullopt, std::nullopt, "uvx srv"),
         "uvx srv"},
        {"mcp with nothing", connector("mcp_server", "a@b.c", "mcp_server"), "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(connector_detail(c.c), c.want) << c.name;
}

TEST(ConnectorsTable, LabelsAccountsAndTypes) {
    // None of these has a name of its own. The first MCP server is labelled by the host of its
    // endpoint, with the port kept, and the one without an endpoint gets the general label "MCP
    // server".
    std::vector<ConnectorSummary> cs = {
        connector("gmail", "alex@example.com", "oauth"),
        connector("google_calendar", std::nullopt, "oauth"),
        connector("mcp_server", std::nullopt, "mcp_server", std::nullopt, "https://mcp.example.com:8443/sse"),
        connector("mcp_server", std::nullopt, "mcp_server", std::nullopt, std::nullopt, std::nullopt),
    };
    EXPECT_EQ(connectors_table(cs),
              "NAME                  ACCOUNT                           TYPE\n"
              "gmail                 alex@example.com                  oauth\n"
              "google_calendar       -                                 oauth\n"
              "mcp.example.com:8443  https://mcp.example.com:8443/sse  mcp_server\n"
              "MCP server            -                                 mcp_server\n");
    EXPECT_EQ(connectors_table({}),
              "No connectors configured. Connect services in the Orvane app (Settings → Connectors).\n");
}

// --- Workspace ---

TEST(WorkspaceText, RootFirstPaddedByCharactersAndDashWithoutTime) {
    // The section "." prints as "(root)", and an empty time as a dash. 11:59:59.5 on the 13th is
    // just over 48 hours before kNow, hence "2d ago". "Überblick" is 9 characters in 10 bytes, so
    // its column lines up only if characters are counted. The paths and the fourth values (100,
    // 900, 5) do not appear in the output.
    std::vector<WorkspaceSectionSummary> sections = {
        {".", "/ws", 2, 100, "2026-07-15T11:00:00+00:00", {"Inbox.MD", "README.md"}},
        {"01_personal", "/ws/01_personal", 12, 900, "2026-07-13T11:59:59.5+00:00", {"a.md", "b.md", "c.md"}},
        {"Überblick", "/ws/Überblick", 1, 5, "", {"x.md"}},
    };
    EXPECT_EQ(workspace_text("/ws", sections, kNow),
              "Knowledge base: /ws\n"
              "\n"
              "  (root)                  2 files   updated 1h ago       Inbox.MD, README.md\n"
              "  01_personal            12 files   updated 2d ago       a.md, b.md, c.md\n"
              "  Überblick               1 files   updated -            x.md\n"
              "\n"
              "These are plain markdown files — read them directly.\n"
              "Indexed search: orvane memory search \"<query>\"\n");
}

// The sentence takes the place of the section list only: the heading and the two closing lines are
// the same as with sections.
TEST(WorkspaceText, NoSectionsSaysHowToSetUp) {
    EXPECT_EQ(workspace_text("/nowhere", {}, kNow),
              "Knowledge base: /nowhere\n"
              "\n"
              "No markdown files yet. Set up the workspace in the Orvane app (Settings → Workspace).\n"
              "\n"
              "These are plain markdown files — read them directly.\n"
              "Indexed search: orvane memory search \"<query>\"\n");
}
