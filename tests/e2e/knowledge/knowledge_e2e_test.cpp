// The reading commands (memory, meetings, library, todos, connectors, workspace) run as a user
// would, against a data directory the stand-in app seeded. Expectations come from what the seed
// writes; anything that depends on today is computed here from the local clock.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>  // fmt::join (fmt 11 moved it here)
#include <nlohmann/json.hpp>

#include "db.h"
#include "e2e_support.h"
#include "support/text_files.h"

namespace {

using orvane::testing::lines_of;
using orvane::testing::read_file;

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Counts the bytes that do not have the form 10xxxxxx, since UTF-8 uses that form for the
// continuation bytes of a character. The three bytes E2 80 A6 of "…" therefore count as one, where
// size() would say three. The input is not validated: a stray continuation byte simply adds
// nothing.
std::size_t utf8_chars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Cuts after `chars` characters without splitting one. The cut falls on the first byte of the next
// character, so the continuation bytes of the last kept one stay in. For "a…b" and 2, `seen`
// reaches 2 at the first byte of "…", its other two bytes are passed over, and the "b" at index 4
// ends the prefix: four bytes, two characters.
std::string utf8_prefix(const std::string& s, std::size_t chars) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == chars) return s.substr(0, i);
            ++seen;
        }
    }
    // Reached when the text has no more than `chars` characters; there is nothing to cut, so it
    // comes back whole.
    return s;
}

// A table line's cells: columns are separated by two or more blanks.
std::vector<std::string> cells_of(const std::string& line) {
    // Single blanks stay inside a cell, which keeps "Buy milk" and "6h ago [processing]" in one
    // piece. An empty column in the middle of a row would vanish into the gap and move later cells
    // left, so these comparisons rely on the program printing "-" for a missing value. A line that
    // starts with two blanks gives an empty first cell, and an empty line gives no cells.
    std::vector<std::string> cells;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t gap = line.find("  ", i);
        // The last column has no gap after it, so the rest of the line is its cell.
        if (gap == std::string::npos) {
            cells.push_back(line.substr(i));
            break;
        }
        cells.push_back(line.substr(i, gap - i));
        i = line.find_first_not_of(' ', gap);
        // Nothing but padding was left after the cell; stopping here keeps trailing blanks from
        // adding an empty cell.
        if (i == std::string::npos) break;
    }
    return cells;
}

// Every row of a printed table, header first, each as its cells.
std::vector<std::vector<std::string>> table_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& line : lines_of(text)) rows.push_back(cells_of(line));
    return rows;
}

// ordered_json keeps keys in the order they were parsed, so comparing this list checks the order
// in which the program prints them as well as their names. With plain nlohmann::json the keys
// would come back sorted and the order would go unchecked.
std::vector<std::string> keys_of(const ordered_json& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The part of an id before its first dash, which is what the to-do and library tables print. An id
// without a dash comes back whole, because find then returns npos and substr takes everything.
std::string short_of(const std::string& id) { return id.substr(0, id.find('-')); }

// The final `false` turns parse exceptions off: text that is not JSON gives a discarded value,
// which json_of tests with is_discarded, so the failure can be reported with the text that caused
// it.
ordered_json parse(const std::string& text) { return ordered_json::parse(text, nullptr, false); }

// The standard failure: one report on stderr, nothing on stdout; with --json one compact line.
void expect_failure(const e2e::Result& r, const std::string& message) {
    // The checks are non-fatal, so a wrong status does not hide what was printed. The message is
    // compared exactly and may itself span several lines, as the lookup failures below do with
    // their hint on a second line.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + message + "\n");
    EXPECT_EQ(r.out, "");
}
void expect_json_failure(const e2e::Result& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + message + "\n");
    // dump() without an indent writes a single line, and a newline inside the message becomes the
    // two characters \n in the JSON string, so even a two-line message stays on one line here. The
    // plain report is still expected on stderr in this mode.
    EXPECT_EQ(r.out, nlohmann::json({{"error", message}}).dump() + "\n");
}

// The tests of this fixture share one seeded data directory, created before the first of them
// runs, and they only read from it, so their order does not matter. A test that must change the
// data belongs outside the fixture with a TempDir of its own, as the KnowledgeE2eEmpty tests do.
class KnowledgeE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<e2e::TempDir>();
        e2e::seed(dir_->path());
    }
    // Destroys the directory object as soon as the suite ends, instead of leaving it to the
    // destruction of static objects at exit.
    static void TearDownTestSuite() { dir_.reset(); }

    // Dereferences dir_, so it may be called only between SetUpTestSuite and TearDownTestSuite.
    static const fs::path& dir() { return dir_->path(); }
    static e2e::Result orvane(const std::vector<std::string>& args) { return e2e::orvane(dir(), args); }
    // Nothing on stderr, or only the one-line notice of a list its limit cut.
    static bool quiet_or_cut_notice(const std::string& err) {
        // The first newline must also be the last character, which allows exactly one line. A
        // notice without a newline fails too: find gives npos, which never equals the size minus
        // one of a text that is not empty.
        return err.empty() ||
               (err.starts_with("Showing ") && err.find('\n') == err.size() - 1);
    }
    // A successful --json run's document.
    static ordered_json json_of(const std::vector<std::string>& args) {
        // Uses EXPECT and not ASSERT, because the fatal macros return without a value and so do
        // not compile in a function that returns one. After a failure the caller still gets a
        // value, possibly a discarded one, and its own checks go on from there.
        auto r = orvane(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(quiet_or_cut_notice(r.err)) << r.err;
        auto j = parse(r.out);
        EXPECT_FALSE(j.is_discarded()) << r.out;
        // Checks that the document is an object or an array and ends in a newline with nothing
        // after it. An empty list, "[]\n", passes as well.
        EXPECT_TRUE(r.out.ends_with("}\n") || r.out.ends_with("]\n")) << r.out;
        return j;
    }
    // Ids are looked up by text at run time, not written into the tests. The search goes through
    // `--all`, so finished to-dos are found too, and the text must match in full. When nothing
    // matches, the test is marked failed and "" is returned, so the comparison that uses the id
    // fails as well.
    static std::string todo_id(const std::string& text) {
        for (const auto& t : json_of({"todos", "list", "--all", "--json"}))
            if (t["text"] == text) return t["id"];
        ADD_FAILURE() << "no to-do " << text;
        return "";
    }
    // Returns the item as `library list --json` prints it, matched on its exact title. A missing
    // title marks the test failed and returns a null value; reading a string from one of its
    // fields afterwards throws, which gtest reports as a further failure.
    static ordered_json library_item(const std::string& title) {
        for (const auto& i : json_of({"library", "list", "--json"}))
            if (i["title"] == title) return i;
        ADD_FAILURE() << "no library item " << title;
        return {};
    }
    // The meetings counterpart of library_item: exact title, first match, and a null value after a
    // recorded failure.
    static ordered_json meeting(const std::string& title) {
        for (const auto& m : json_of({"meetings", "list", "--json"}))
            if (m["meeting_title"] == title) return m;
        ADD_FAILURE() << "no meeting " << title;
        return {};
    }

private:
    // Declared inline so that the static member needs no separate definition. It is private so
    // that tests go through dir() and orvane() and cannot replace the shared directory.
    static inline std::unique_ptr<e2e::TempDir> dir_;
};

// --- Command tree ---

TEST_F(KnowledgeE2e, HelpListsTheReadingCommandsInOrder) {
    auto r = orvane({"--help"});
    ASSERT_EQ(r.status, 0);
    // Each name must be found further on than the one before it. Starting at 0 works for the first
    // because a match at the very start of the output would not count as greater; other commands
    // may stand between the named ones.
    std::size_t last = 0;
    for (const char* name : {"\n  run ", "\n  memory ", "\n  meetings ", "\n  library ", "\n  todos ", "\n  connectors ",
                             "\n  workspace "}) {
        // The names carry the newline and the two blanks that begin a command's line, plus a blank
        // after the name, so a word in some description cannot match. The search starts at the top
        // each time, which lets the position comparison catch a wrong order.
        std::size_t at = r.out.find(name);
        // Must stop the test here: npos is the largest value of its type, so a missing name would
        // pass the comparison below.
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }
}

TEST_F(KnowledgeE2e, ParserRefusalsExitWithTwoBeforeRunning) {
    std::vector<std::vector<std::string>> cases = {
        {"memory", "bogus"}, {"library", "bogus"},             // not one of the group's commands
        {"meetings", "list", "--limit", "-1"},                 // limits are unsigned
        {"todos", "list", "--limit", "many"}, {"memory", "search", "x", "--limit", "-5"},
        {"library", "show"}, {"todos", "show"},               // the handle is required
        {"todos", "bogus"},
    };
    for (const auto& args : cases) {
        std::string label = fmt::format("{}", fmt::join(args, " "));
        auto r = orvane(args);
        // Status 2 sets a refused command line apart from status 1, which commands use when they
        // ran and failed. The "Error: " prefix belongs to that second kind of report, so its
        // absence shows that the command itself never started.
        EXPECT_EQ(r.status, 2) << label;
        EXPECT_EQ(r.out, "") << label;
        EXPECT_EQ(r.err.find("Error: "), std::string::npos) << label;
    }
}

// --- To-dos ---

namespace {
// The expected cells of one to-do line apart from the ID, which is looked up when the table is
// compared. A value the to-do lacks is written "-", as the table prints it.
struct Row {
    std::string text, due, priority, status;
};

// The rows stand in the order the program must print them: by due date with undated ones last, and
// within the same date by priority with none last. The cases below pick rows by position, 0 and 1
// as overdue and 2 and 3 as due today, so a row added here must not shift those without changing
// the cases. " (overdue)" follows a single blank and so stays in the DUE cell.
std::vector<Row> open_rows() {
    return {
        {"Send Q3 budget draft to Priya", e2e::local_date(-3) + " (overdue)", "high", "open"},
        {"Renew passport", e2e::local_date(-1) + " (overdue)", "medium", "open"},
        {"Review the sync engine pull request", e2e::local_date(0), "high", "open"},
        {"Buy milk", e2e::local_date(0), "-", "open"},
        {"Call the bank about the 50% fee refund", e2e::local_date(1), "medium", "open"},
        {"Book dentist appointment", e2e::local_date(7), "low", "open"},
        {"Draft the weekly report", "-", "medium", "open"},
        {"Update a_b test notes", "-", "low", "open"},
        {"Read the local-first article", "-", "-", "open"},
    };
}
}  // namespace

TEST_F(KnowledgeE2e, TodosTablesListTheRightRowsInOrder) {
    // The finished rows are appended after the open ones, because `--all` lists them last.
    std::vector<Row> all = open_rows();
    // Finished to-dos are never overdue, however old their date.
    all.push_back({"Submit the monthly report", e2e::local_date(-2), "high", "done"});
    all.push_back({"Return milk crates", e2e::local_date(-1), "low", "done"});
    all.push_back({"Plan team offsite", "-", "-", "done"});
    std::vector<Row> open = open_rows();
    struct Case {
        std::vector<std::string> args;
        std::vector<Row> want;
    } cases[] = {
        {{"todos"}, open},
        {{"todos", "list"}, open},
        {{"todos", "list", "--limit", "2"}, {open[0], open[1]}},
        {{"todos", "list", "--all"}, all},
        {{"todos", "today"}, {open[2], open[3]}},
        {{"todos", "overdue"}, {open[0], open[1]}},
    };
    // The table shows shortened ids, so the full ones are fetched once and matched to rows by
    // text. `--all` covers the finished rows too.
    auto ids = json_of({"todos", "list", "--all", "--json"});
    for (const auto& c : cases) {
        std::string label = fmt::format("{}", fmt::join(c.args, " "));
        auto r = orvane(c.args);
        ASSERT_EQ(r.status, 0) << label << r.err;
        EXPECT_TRUE(quiet_or_cut_notice(r.err)) << label << r.err;
        auto table = table_of(r.out);
        // One more than the wanted rows, for the header. This has to be fatal, since the loop
        // below indexes the table up to the last wanted row.
        ASSERT_EQ(table.size(), c.want.size() + 1) << label << "\n" << r.out;
        EXPECT_EQ(table[0], (std::vector<std::string>{"ID", "TODO", "DUE", "PRIORITY", "STATUS"})) << label;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const Row& w = c.want[i];
            // Stays empty when no to-do has the wanted text, and the row comparison then fails
            // instead of passing unnoticed.
            std::string id;
            for (const auto& t : ids)
                if (t["text"] == w.text) id = t["id"];
            EXPECT_EQ(table[i + 1], (std::vector<std::string>{short_of(id), w.text, w.due, w.priority, w.status}))
                << label << " row " << i;
        }
    }
}

TEST_F(KnowledgeE2e, TodosJsonListsMatchTheTables) {
    auto open = json_of({"todos", "list", "--json"});
    ASSERT_EQ(open.size(), 9u);
    EXPECT_EQ(keys_of(open[0]), (std::vector<std::string>{"id", "text", "completed", "createdAt", "completedAt",
                                                          "dueDate", "priority", "sourceType", "prompt"}));
    EXPECT_EQ(open[0]["text"], "Send Q3 budget draft to Priya");
    // JSON carries the stored number where the table has a word: this same to-do shows "high" in
    // its PRIORITY column.
    EXPECT_EQ(open[0]["priority"], 1);
    EXPECT_EQ(open[0]["completed"], false);
    // The key is present with null for an open to-do rather than left out, so a reader of the JSON
    // sees the same keys whatever the state.
    EXPECT_TRUE(open[0]["completedAt"].is_null());
    // The group's --json and the bare group both mean the open list.
    EXPECT_EQ(json_of({"todos", "--json"}), open);
    // The switch is accepted before the subcommand as well as after it, and both forms must give
    // the same document.
    EXPECT_EQ(json_of({"todos", "--json", "list"}), open);
    // The nine open to-dos plus the three finished ones.
    EXPECT_EQ(json_of({"todos", "list", "--all", "--json"}).size(), 12u);

    auto today = json_of({"todos", "today", "--json"});
    ASSERT_EQ(today.size(), 2u);
    for (const auto& t : today) EXPECT_EQ(t["dueDate"], e2e::local_date(0));
    auto overdue = json_of({"todos", "--json", "overdue"});
    // Two rows, oldest date first: the one due three days ago comes before "Renew passport", due
    // yesterday. The finished to-dos with past dates are not among them.
    ASSERT_EQ(overdue.size(), 2u);
    EXPECT_EQ(overdue[1]["text"], "Renew passport");
}

TEST_F(KnowledgeE2e, TodoShowPrefersTheOpenMatchAndPrintsDetails) {
    // Two texts contain "milk", but only one of the to-dos is open, so that one is chosen and no
    // ambiguity is reported.
    auto r = orvane({"todos", "show", "milk"});  // "Return milk crates" is done
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing the whole output also proves what is absent: this to-do has no prompt, so no
    // Prompt block may follow the Source line.
    EXPECT_EQ(r.out, "Buy milk\n"
                     "  ID             " + todo_id("Buy milk") + "\n"
                     "  Status         open\n"
                     "  Due            " + e2e::local_date(0) + "\n"
                     "  Priority       -\n"
                     "  Created        6h ago\n"
                     "  Source         manual\n");

    auto with_prompt = orvane({"todos", "show", "sync engine"});
    ASSERT_EQ(with_prompt.status, 0) << with_prompt.err;
    EXPECT_TRUE(with_prompt.out.ends_with(
        "  Source         routine\n\nPrompt:\nOpen the sync engine pull request, read the diff and the test results, "
        "and list anything that could lose data during a merge.\n"))
        << with_prompt.out;

    // Looks the to-do up by the first group of its id, the form the table shows, so what a user
    // copies from a list works as a handle.
    auto j = json_of({"todos", "--json", "show", short_of(todo_id("Renew passport"))});
    EXPECT_EQ(j["text"], "Renew passport");
    EXPECT_EQ(j["dueDate"], e2e::local_date(-1));
}

TEST_F(KnowledgeE2e, TodoLookupFailures) {
    // "deadbeef" could be the start of an id as well as a piece of text, so each of the three
    // kinds of lookup named in the message applies to it and finds nothing.
    std::string not_found =
        "no to-do found matching \"deadbeef\" (tried id, then text, then id prefix)\nRun `orvane todos list --all` to "
        "see what exists.";
    expect_failure(orvane({"todos", "show", "deadbeef"}), not_found);
    expect_json_failure(orvane({"todos", "show", "deadbeef", "--json"}), not_found);
    expect_json_failure(orvane({"todos", "--json", "prompt", "deadbeef"}), not_found);
    // A deleted to-do is invisible.
    expect_failure(orvane({"todos", "show", "gym membership"}),
                   "no to-do found matching \"gym membership\" (tried id, then text, then id prefix)\nRun `orvane "
                   "todos list --all` to see what exists.");

    // "the" is in several open to-dos: wanting open ones cannot settle it.
    auto r = orvane({"todos", "show", "the"});
    // Four open to-dos and one finished one contain the word. Preferring open matches would settle
    // it only if exactly one were open, so the command fails, and it then names all five.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(r.err.starts_with("Error: multiple to-dos match \"the\" — pick one by id:\n")) << r.err;
    // Built with full ids, since the message asks the user to pick by id and a line copied from it
    // must identify one to-do.
    std::string listed;
    // Every candidate, in to-do order, the finished one included.
    for (const char* text : {"Review the sync engine pull request", "Call the bank about the 50% fee refund",
                             "Draft the weekly report", "Read the local-first article", "Submit the monthly report"})
        listed += "\n  " + todo_id(text) + "  " + text;
    EXPECT_EQ(r.err, "Error: multiple to-dos match \"the\" — pick one by id:" + listed + "\n");
}

TEST_F(KnowledgeE2e, TodoPromptPrintsItOrHintsOnStderr) {
    auto r = orvane({"todos", "prompt", "weekly report"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Collect this week's routine outputs and meeting notes and draft the weekly report.\n");
    EXPECT_EQ(r.err, "");

    std::string id = todo_id("Renew passport");
    auto none = orvane({"todos", "prompt", "passport"});
    EXPECT_EQ(none.status, 0);
    // A missing prompt is not an error, but stdout must stay empty: a caller that pipes the prompt
    // onwards would otherwise pass the hint along as if it were the prompt. The hint names the
    // full id even though the lookup was by text.
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "No prompt attached yet. Draft one with `orvane todos prompt " + id + " --generate`.\n");

    auto j = orvane({"todos", "prompt", "passport", "--json"});
    EXPECT_EQ(j.status, 0);
    // The whole text is compared to fix the two-blank indent, the key order and the explicit null
    // for a missing prompt.
    EXPECT_EQ(j.out, "{\n  \"id\": \"" + id + "\",\n  \"prompt\": null,\n  \"text\": \"Renew passport\"\n}\n");
    auto with = json_of({"todos", "prompt", "sync engine", "--json"});
    EXPECT_EQ(keys_of(with), (std::vector<std::string>{"id", "prompt", "text"}));
    EXPECT_TRUE(with["prompt"].get<std::string>().starts_with("Open the sync engine pull request"));
}

// --- Meetings ---

TEST_F(KnowledgeE2e, MeetingsListNewestFirstWithFullIds) {
    auto all = json_of({"meetings", "list", "--json"});
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(keys_of(all[0]), (std::vector<std::string>{"id", "meeting_title", "start_time", "end_time",
                                                         "duration_seconds", "attendees", "transcription", "notes",
                                                         "status"}));
    const char* titles[] = {"Design review", "Q3 planning sync", "1:1 with Marco", "Customer call: Northwind",
                            "Hiring debrief"};
    // In the same order as the titles. The first meeting is still recording, so it has no duration
    // and shows "-".
    const char* durations[] = {"-", "45m", "30m", "24m", "15m"};
    auto r = orvane({"meetings", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto table = table_of(r.out);
    ASSERT_EQ(table.size(), 6u) << r.out;
    EXPECT_EQ(table[0], (std::vector<std::string>{"TITLE", "STARTED", "DURATION", "ID"}));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(all[i]["meeting_title"], titles[i]);
        // STARTED is the stored start_time unchanged, not an age such as "2d ago", and the ID
        // column holds the full id, unlike the to-do and library tables.
        EXPECT_EQ(table[i + 1], (std::vector<std::string>{titles[i], all[i]["start_time"], durations[i], all[i]["id"]}));
    }
    EXPECT_EQ(table_of(orvane({"meetings", "list", "--limit", "2"}).out).size(), 3u);
    // A limit of 0 leaves no rows, and the command then prints the same sentence as for a table
    // that really is empty, with status 0.
    auto none = orvane({"meetings", "list", "--limit", "0"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No recorded meetings yet.\n");
    EXPECT_EQ(json_of({"meetings", "list", "--limit", "0", "--json"}), ordered_json::array());
}

TEST_F(KnowledgeE2e, MeetingShowTruncatesTheTranscriptUnlessFull) {
    std::string id = meeting("Q3 planning sync")["id"];
    auto full = json_of({"meetings", "show", id, "--full", "--json"});
    std::string transcript = full["transcription"];
    // Makes sure the seeded transcript is well over the 2,000 character limit; with a shorter one
    // nothing would be cut and the checks below would prove nothing.
    ASSERT_GT(utf8_chars(transcript), 5000u);
    // The limit and the remainder are both counted in characters, not bytes. A transcript of 5,300
    // characters keeps its first 2,000 and reports 3,300 more. The marker starts on a line of its
    // own and is not counted in the 2,000.
    std::string cut = utf8_prefix(transcript, 2000) +
                      fmt::format("\n… [truncated, {} more characters — rerun with --full]", utf8_chars(transcript) - 2000);

    auto j = json_of({"meetings", "show", id, "--json"});
    // JSON is cut in the same way as the text, marker included, so a program that needs the whole
    // transcript must pass `--full` too.
    EXPECT_EQ(j["transcription"], cut);
    EXPECT_EQ(j["attendees"], ordered_json::array({"Alex Kim", "Priya Shah", "Marco Rossi"}));

    auto r = orvane({"meetings", "show", id});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Q3 planning sync\n"
                     "  ID             " + id + "\n"
                     "  Started        " + j["start_time"].get<std::string>() + "\n"
                     "  Ended          " + j["end_time"].get<std::string>() + "\n"
                     "  Duration       45m\n"
                     "  Attendees      Alex Kim, Priya Shah, Marco Rossi\n"
                     "  Status         completed\n"
                     "\n"
                     "Notes:\n"
                     "Launch stays in September. Windows prototype paused. Alex sends the budget draft by Wednesday.\n"
                     "\n"
                     "Transcript:\n" + cut + "\n");
    auto whole = orvane({"meetings", "show", id, "--full"});
    // Nothing is expected after the full transcript, not even an added newline, whereas the cut
    // form above ends with one. The failure message prints just the first 300 bytes, so that a
    // mismatch does not flood the log.
    EXPECT_TRUE(whole.out.ends_with("Transcript:\n" + transcript)) << whole.out.substr(0, 300);
}

TEST_F(KnowledgeE2e, MeetingShowEdgeRows) {
    // Still recording: no end, no attendees, no transcript yet.
    auto r = orvane({"meetings", "show", meeting("Design review")["id"]});
    ASSERT_EQ(r.status, 0) << r.err;
    // The exact comparison shows which parts depend on the data: Ended, Attendees and Notes
    // disappear when empty, while Duration stays as "-" and the Transcript heading stays with a
    // placeholder.
    EXPECT_EQ(r.out, "Design review\n"
                     "  ID             " + meeting("Design review")["id"].get<std::string>() + "\n"
                     "  Started        " + meeting("Design review")["start_time"].get<std::string>() + "\n"
                     "  Duration       -\n"
                     "  Status         recording\n"
                     "\n"
                     "Transcript:\n"
                     "(no transcript)\n");
    // Attendees that are not all strings show as none; empty notes print no Notes block.
    auto debrief = meeting("Hiring debrief");
    EXPECT_EQ(debrief["attendees"], ordered_json::array());
    auto d = orvane({"meetings", "show", debrief["id"]});
    EXPECT_EQ(d.out.find("Attendees"), std::string::npos) << d.out;
    EXPECT_EQ(d.out.find("Notes:"), std::string::npos) << d.out;
    EXPECT_TRUE(d.out.ends_with("\nTranscript:\n[00:05] Dana: Strong yes.\n")) << d.out;
}

TEST_F(KnowledgeE2e, MeetingsAreFoundByIdOrAUniqueIdPrefix) {
    std::string id = meeting("Q3 planning sync")["id"];
    auto by_prefix = orvane({"meetings", "show", short_of(id), "--json"});
    // Fatal, because the parse on the next line uses the throwing form and would otherwise hide
    // the program's own error message.
    ASSERT_EQ(by_prefix.status, 0) << by_prefix.err;
    EXPECT_EQ(ordered_json::parse(by_prefix.out)["id"], id);
    // These three characters do begin a real id, yet they are refused: a prefix this short is not
    // accepted as a handle, and the answer is the same as for an unknown meeting.
    std::string too_short = id.substr(0, 3);
    std::string message = "no meeting found matching \"" + too_short +
                          "\" (tried id, then id prefix)\nRun `orvane meetings list` to see recorded meetings.";
    expect_failure(orvane({"meetings", "show", too_short}), message);
    expect_json_failure(orvane({"meetings", "show", too_short, "--json"}), message);
}

// --- Library ---

TEST_F(KnowledgeE2e, LibraryListShowsSourcesAndStatuses) {
    auto items = json_of({"library", "list", "--json"});
    // Checked before `want` is built, because that table reads the capture dates of items 6 and 7.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(keys_of(items[0]),
              (std::vector<std::string>{"id", "note_path", "title", "url", "canonical_url", "source", "author", "kind",
                                        "published_at", "captured_at", "summary", "key_points", "tags", "status",
                                        "error", "extracted_via"}));
    // One entry for each table row, in list order. A status other than finished follows the age in
    // brackets, after a single blank, so it stays in the CAPTURED cell. The two oldest rows take
    // the first ten characters of the stored timestamp, its YYYY-MM-DD part, and their indexes 6
    // and 7 must match their positions here.
    struct Want {
        const char* title;
        const char* kind;
        const char* source;
        std::string captured;
    } want[] = {
        {"Quarterly board memo", "pdf", "files.example.com", "6h ago [processing]"},
        {"(untitled)", "page", "docs.example.com", "2d ago [failed]"},
        {"Local-first sync in practice", "article", "blog.example.net", "4d ago"},
        {"Local-first software: you own your data", "article", "example.org", "9d ago"},
        {"Ideas for the Orvane onboarding", "note", "manual", "12d ago"},
        {"Cron expressions explained in ten minutes", "video", "videos.example.net", "20d ago"},
        // Past 30 days the capture date is shown, in the offset it was stored with (UTC).
        {"The 50% rule for focus time", "article", "focus.example.io", items[6]["captured_at"].get<std::string>().substr(0, 10)},
        {"SQLite FTS5 tips", "thread", "social.example.com", items[7]["captured_at"].get<std::string>().substr(0, 10)},
    };
    auto r = orvane({"library", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto table = table_of(r.out);
    ASSERT_EQ(table.size(), 9u) << r.out;
    EXPECT_EQ(table[0], (std::vector<std::string>{"ID", "TITLE", "KIND", "SOURCE", "CAPTURED"}));
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(table[i + 1], (std::vector<std::string>{short_of(items[i]["id"]), want[i].title, want[i].kind,
                                                          want[i].source, want[i].captured}))
            << i;
    // Credentials in a URL never reach the table.
    EXPECT_EQ(r.out.find("pa55word"), std::string::npos);

    auto articles = table_of(orvane({"library", "list", "--kind", "article"}).out);
    // The header and three articles; the loop below starts at 1 to skip the header.
    ASSERT_EQ(articles.size(), 4u);
    for (std::size_t i = 1; i < articles.size(); ++i) EXPECT_EQ(articles[i][2], "article");
    EXPECT_EQ(json_of({"library", "list", "--kind", "article", "--limit", "1", "--json"}).size(), 1u);
    // A kind the Library does not hold is refused, naming the kinds it does.
    auto none = orvane({"library", "list", "--kind", "podcast"});
    // Unlike a search without hits, an unknown kind is a failure, so a mistyped kind is not
    // mistaken for an empty Library. The check stops at the opening quote of the list, leaving the
    // kinds that follow it open.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(none.err.starts_with("Error: no library items are of kind \"podcast\" — the Library holds \""))
        << none.err;
}

TEST_F(KnowledgeE2e, LibraryShowByTitleFragmentPrintsDetails) {
    auto item = library_item("Cron expressions explained in ten minutes");
    auto r = orvane({"library", "show", "cron EXPRESSIONS"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A title fragment in mixed case finds the item. Source is "VideoHub" here, while the list
    // table shows the host name for the same item. A finished item has no Status line; the failed
    // item in a later test has one.
    EXPECT_EQ(r.out, "Cron expressions explained in ten minutes\n"
                     "  ID             " + item["id"].get<std::string>() + "\n"
                     "  URL            https://videos.example.net/watch?v=cr0n10\n"
                     "  Author         Lee Morgan\n"
                     "  Source         VideoHub\n"
                     "  Kind           video\n"
                     "  Captured       20d ago\n"
                     "  Published      2024-02-14\n"
                     "  Tags           cron, scheduling\n"
                     "\n"
                     "Summary:\n"
                     "Walks through the five cron fields, ranges, steps and lists, and the classic mistake of combining "
                     "day-of-month with day-of-week.\n"
                     "\n"
                     "Key points:\n"
                     "  - */30 in the minute field means every thirty minutes\n"
                     "  - 1-5 in the weekday field means Monday to Friday\n");
}

TEST_F(KnowledgeE2e, LibraryShowNoteWithFullAndJson) {
    auto item = library_item("Local-first sync in practice");
    // note_path is relative to the workspace folder, so the expected text is read straight from
    // disk and compared with what the program prints.
    std::string note = read_file(dir() / "workspace" / item["note_path"].get<std::string>());
    // Every text ends with the empty string, so without this check an unreadable note would weaken
    // the ends_with comparison below.
    ASSERT_FALSE(note.empty());
    auto r = orvane({"library", "show", short_of(item["id"]), "--full"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("\n\nNote:\n" + note)) << r.out;

    auto j = json_of({"library", "show", item["id"], "--json"});
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"item", "note"}));
    // The item inside `show` must equal the list's entry in full, so both commands keep describing
    // an item with the same fields and values.
    EXPECT_EQ(j["item"], item);
    EXPECT_EQ(j["note"], note);

    // No note path: null even though --json reads notes.
    EXPECT_TRUE(json_of({"library", "show", "board memo", "--json"})["note"].is_null());
    // The row names a note file that is not on disk: said so, and still a success.
    auto missing = orvane({"library", "show", "50%", "--full"});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_EQ(missing.err, "");
    EXPECT_TRUE(missing.out.ends_with("\n\n(no note file on disk — enriched note not available)\n")) << missing.out;
    EXPECT_TRUE(json_of({"library", "show", "50%", "--json"})["note"].is_null());
    // Without --full the text has no note section at all.
    EXPECT_EQ(orvane({"library", "show", "50%"}).out.find("no note file"), std::string::npos);
}

TEST_F(KnowledgeE2e, LibraryShowFailedItemAndLookupErrors) {
    auto items = json_of({"library", "list", "--json"});
    // The second newest item, as the list test shows. It has no title to search for, so it is
    // reached by its id.
    std::string untitled = items[1]["id"];
    auto r = orvane({"library", "show", short_of(untitled)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("(untitled)\n  ID             " + untitled + "\n")) << r.out;
    EXPECT_NE(r.out.find("  Status         failed\n  Error          Timed out after 30 seconds fetching the page\n"),
              std::string::npos)
        << r.out;

    // Both titles contain the fragment, compared without regard to case. The candidates are listed
    // with full ids and newest first, the same order as in `library list`: four days old, then
    // nine.
    std::string ambiguous = "multiple library items match \"local-first\" — pick one by id:\n  " +
                            library_item("Local-first sync in practice")["id"].get<std::string>() +
                            "  Local-first sync in practice\n  " +
                            library_item("Local-first software: you own your data")["id"].get<std::string>() +
                            "  Local-first software: you own your data";
    expect_failure(orvane({"library", "show", "local-first"}), ambiguous);
    expect_json_failure(orvane({"library", "show", "local-first", "--json"}), ambiguous);

    std::string missing = "no library item found matching \"no such thing\" (tried id prefix, then title)\nRun "
                          "`orvane library list` to see what exists.";
    expect_failure(orvane({"library", "show", "no such thing"}), missing);
    expect_json_failure(orvane({"library", "show", "no such thing", "--full", "--json"}), missing);
}

TEST_F(KnowledgeE2e, LibrarySearchNumbersHitsWithShortIds) {
    auto hits = json_of({"library", "search", "sync", "--json"});
    // At least two hits are needed, or the blank line between hits would never be exercised.
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(keys_of(hits[0]), (std::vector<std::string>{"id", "title", "url", "kind", "capturedAt", "snippet", "score"}));
    auto r = orvane({"library", "search", "sync"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected text is rebuilt from the JSON hits, so ranking and snippets need not be written
    // into the test; what is checked is that both forms agree and how the text is laid out.
    // Numbers start at 1, a blank line separates hits, and the URL and snippet lines are left out
    // when there is nothing to show.
    std::string want;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i) want += "\n";
        want += fmt::format("{}. {}  ({})\n", i + 1, hits[i]["title"].get<std::string>(),
                            short_of(hits[i]["id"]));
        if (!hits[i]["url"].is_null()) want += "   " + hits[i]["url"].get<std::string>() + "\n";
        std::string snippet = hits[i]["snippet"];
        if (!snippet.empty()) want += "   " + snippet + "\n";
    }
    EXPECT_EQ(r.out, want);
    // The matched word is marked with square brackets inside the snippet.
    EXPECT_NE(r.out.find("[sync]"), std::string::npos);
    EXPECT_EQ(json_of({"library", "search", "sync", "--limit", "1", "--json"}).size(), 1u);

    // A query made only of very short words finds nothing and is still a success, with a sentence
    // as text. The JSON form of an empty result is an empty array, never that sentence.
    auto none = orvane({"library", "search", "is it a"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No library items match \"is it a\".\n");
    EXPECT_EQ(json_of({"library", "search", "zzzqqq", "--json"}), ordered_json::array());
}

// --- Memory ---

TEST_F(KnowledgeE2e, MemorySearchPrintsNumberedIndentedHits) {
    auto hits = json_of({"memory", "search", "email preferences", "--json"});
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(keys_of(hits[0]), (std::vector<std::string>{"memoryChunkId", "sourcePath", "sourceType", "heading",
                                                          "chunkText", "score", "modifiedAt"}));
    // Fixes which file ranks first for this query; the order of the other hits is taken from the
    // JSON.
    EXPECT_EQ(hits[0]["sourcePath"], "01_personal/preferences.md");
    auto r = orvane({"memory", "search", "email preferences"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i) want += "\n";
        want += fmt::format("{}. {}", i + 1, hits[i]["sourcePath"].get<std::string>());
        // The heading joins the path on the same line, and the dash goes with it, so a hit without
        // a heading leaves no dangling dash.
        if (!hits[i]["heading"].is_null()) want += " — " + hits[i]["heading"].get<std::string>();
        want += "\n";
        // Each line of the chunk gets the three blank indent, not just the first, so text that
        // spans several lines stays visibly under its number.
        for (const auto& line : lines_of(hits[i]["chunkText"])) want += "   " + line + "\n";
    }
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(json_of({"memory", "search", "email preferences", "--limit", "1", "--json"}).size(), 1u);
}

TEST_F(KnowledgeE2e, MemoryHitWithoutHeadingAndQueryWithoutTerms) {
    auto r = orvane({"memory", "search", "watering schedule"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline directly after the file name shows that no heading was printed. The pattern
    // starts at the dot, so the hit may have any number in the list.
    EXPECT_NE(r.out.find(". Inbox.MD\n   - Ask Priya whether the Q3 budget needs the contractor line\n"),
              std::string::npos)
        << r.out;

    auto none = orvane({"memory", "search", "is it a"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No memory entries match \"is it a\".\n");
    EXPECT_EQ(json_of({"memory", "search", "is it a", "--json"}), ordered_json::array());
}

// --- Connectors ---

TEST_F(KnowledgeE2e, ConnectorsTableAndJson) {
    auto r = orvane({"connectors"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto table = table_of(r.out);
    ASSERT_EQ(table.size(), 7u) << r.out;
    EXPECT_EQ(table[0], (std::vector<std::string>{"NAME", "ACCOUNT", "TYPE"}));
    using Cells = std::vector<std::string>;
    EXPECT_EQ(table[1], (Cells{"gmail", "alex.kim@example.com", "oauth"}));
    EXPECT_EQ(table[2], (Cells{"google_calendar", "alex.kim@example.com", "oauth"}));  // stored NULL type
    EXPECT_EQ(table[6], (Cells{"slack", "alex@team.example.com", "oauth"}));
    // The three MCP servers sort by their (random) ids.
    std::set<Cells> mcp(table.begin() + 3, table.begin() + 6);
    EXPECT_EQ(mcp, (std::set<Cells>{{"Team wiki", "https://wiki.example.com/mcp", "mcp_server"},
                                    {"mcp.example.com:8443", "https://mcp.example.com:8443/sse", "mcp_server"},
                                    {"npx", "npx -y @example/notes-server --stdio", "mcp_server"}}));
    for (const char* secret : {"s3cr3t", "deploybot", "token=abc123"}) EXPECT_EQ(r.out.find(secret), std::string::npos);

    auto j = json_of({"connectors", "--json"});
    ASSERT_EQ(j.size(), 6u);
    EXPECT_EQ(keys_of(j[0]), (std::vector<std::string>{"id", "provider", "provider_email", "connector_type",
                                                       "server_name", "server_endpoint", "server_command"}));
    // The row whose stored type is NULL reads "oauth" in JSON as well, so the default is not
    // limited to the table.
    EXPECT_EQ(j[1]["connector_type"], "oauth");
}

// --- Workspace ---

TEST_F(KnowledgeE2e, WorkspaceSummarisesSections) {
    fs::path root = dir() / "workspace";
    auto r = orvane({"workspace"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = lines_of(r.out);
    // A title, a blank line, five sections, another blank line and two closing lines. Fatal,
    // because fixed positions are read below.
    ASSERT_EQ(lines.size(), 10u) << r.out;
    EXPECT_EQ(lines[0], "Knowledge base: " + root.string());
    EXPECT_EQ(lines[1], "");
    // Files lying directly in the workspace form a section of their own, called (root) here and
    // "." in the JSON. The extension is matched without regard to case, as Inbox.MD shows.
    EXPECT_EQ(lines[2], "  (root)                  2 files   updated 5h ago       Inbox.MD, README.md");
    EXPECT_EQ(lines[3], "  01_personal             2 files   updated 1h ago       preferences.md, about-me.md");
    // Files in subfolders count towards their top-level section, and their paths are printed
    // relative to it.
    EXPECT_EQ(lines[4], "  02_projects             3 files   updated 6d ago       orvane-launch/plan.md, "
                        "orvane-launch/retro/2026-q2.md, garden.md");
    // Only the beginning of this line and the next is compared; the age here and the file names
    // after them are left open.
    EXPECT_TRUE(lines[5].starts_with("  03_memory               3 files   updated ")) << lines[5];
    EXPECT_TRUE(lines[6].starts_with("  Library                 5 files   updated 4d ago       ")) << lines[6];
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "These are plain markdown files — read them directly.");
    EXPECT_EQ(lines[9], "Indexed search: orvane memory search \"<query>\"");

    auto j = json_of({"workspace", "--json"});
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"root", "sections", "source"}));
    EXPECT_EQ(j["root"], root.string());
    // Says which folder was chosen: "workspace" for the one named in the settings. The test
    // without a workspace folder sees "default" instead.
    EXPECT_EQ(j["source"], "workspace");
    std::vector<std::string> ids;
    for (const auto& s : j["sections"]) ids.push_back(s["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{".", "01_personal", "02_projects", "03_memory", "Library"}));
}

TEST_F(KnowledgeE2e, WorkspacePathUsesOnlyItsOwnJsonSwitch) {
    std::string root = (dir() / "workspace").string();
    auto r = orvane({"workspace", "path"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, root + "\n");
    auto j = orvane({"workspace", "path", "--json"});
    // dump() adds the quotes and any escapes to the path, so the comparison holds whatever
    // characters the temporary directory's name contains.
    EXPECT_EQ(j.out, "{\n  \"root\": " + nlohmann::json(root).dump() + "\n}\n");
    // The switch given to the group has no effect on `path`, which still prints plain text. The
    // to-do commands behave differently: there the group's switch applies to the subcommand.
    EXPECT_EQ(orvane({"workspace", "--json", "path"}).out, root + "\n");
}

// --- Data directories that lack things ---

TEST(KnowledgeE2eNoData, EveryCommandReportsMissingData) {
    // Left unseeded, so there is no database. The test stays outside the fixture because it needs
    // no seeded data.
    e2e::TempDir empty;
    std::string message = "no Orvane data found at " + (empty.path() / "orvane.db").string() +
                          "\nInstall the Orvane app and launch it once, then try again.";
    std::vector<std::vector<std::string>> commands = {
        {"memory", "search", "x"}, {"meetings", "list"}, {"meetings", "show", "x"}, {"library", "list"},
        {"library", "show", "x"},  {"library", "search", "x"}, {"todos"}, {"todos", "list"}, {"todos", "today"},
        {"todos", "overdue"}, {"todos", "show", "x"}, {"todos", "prompt", "x"}, {"connectors"}, {"workspace"},
        {"workspace", "path"},
    };
    // Taken by value, since the loop body appends `--json` for the second run and the list of
    // commands must stay unchanged.
    for (auto args : commands) {
        std::string label = fmt::format("{}", fmt::join(args, " "));
        auto r = e2e::orvane(empty.path(), args);
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_EQ(r.err, "Error: " + message + "\n") << label;
        EXPECT_EQ(r.out, "") << label;
        args.push_back("--json");
        auto j = e2e::orvane(empty.path(), args);
        EXPECT_EQ(j.status, 1) << label;
        // The message contains a newline, which appears escaped in the JSON, so the report is
        // still a single line.
        EXPECT_EQ(j.out, nlohmann::json({{"error", message}}).dump() + "\n") << label;
    }
}

namespace {
// Changes a seeded database directly, to reach states the seed does not produce. Statements run in
// the order given and stop at the first that fails. A failed ASSERT leaves only this helper: the
// calling test is marked failed but carries on with the data as it then is.
void exec_sql(const fs::path& data_dir, const std::vector<std::string>& statements) {
    auto db = orvane::Db::open_readwrite(data_dir / "orvane.db");
    ASSERT_TRUE(db) << db.error().message;
    for (const auto& sql : statements) {
        auto r = db->exec(sql);
        ASSERT_TRUE(r) << sql << ": " << r.error().message;
    }
}
}  // namespace

TEST(KnowledgeE2eEmpty, EmptyTablesPrintTheirSentences) {
    e2e::TempDir data;
    e2e::seed(data.path());
    // The to-dos are marked deleted and stay in the table, so this also checks that such rows
    // count as none. The other tables really are emptied.
    exec_sql(data.path(), {"UPDATE todos SET deleted = 1", "DELETE FROM meeting_recordings",
                           "DELETE FROM library_items", "DELETE FROM routine_connectors", "DELETE FROM connectors"});
    struct Case {
        std::vector<std::string> args;
        const char* want;
    } cases[] = {
        {{"todos"},
         "Nothing open. Add a to-do with `orvane todos add \"...\"`, or see finished ones with `orvane todos list "
         "--all`.\n"},
        {{"todos", "list"},
         "Nothing open. Add a to-do with `orvane todos add \"...\"`, or see finished ones with `orvane todos list "
         "--all`.\n"},
        {{"todos", "list", "--all"}, "No to-dos yet. Add one with `orvane todos add \"...\"`.\n"},
        {{"todos", "today"}, "Nothing due today.\n"},
        {{"todos", "overdue"}, "Nothing overdue.\n"},
        {{"meetings", "list"}, "No recorded meetings yet.\n"},
        {{"library", "list"}, "No library items yet. Capture pages in the Orvane app (Library).\n"},
        {{"connectors"}, "No connectors configured. Connect services in the Orvane app (Settings → Connectors).\n"},
    };
    for (const auto& c : cases) {
        std::string label = fmt::format("{}", fmt::join(c.args, " "));
        auto r = e2e::orvane(data.path(), c.args);
        EXPECT_EQ(r.status, 0) << label << r.err;
        EXPECT_EQ(r.out, c.want) << label;
        auto args = c.args;
        args.push_back("--json");
        // Whatever sentence a command prints as text, its JSON form is an empty array, so a reader
        // of the JSON needs no special case.
        EXPECT_EQ(e2e::orvane(data.path(), args).out, "[]\n") << label;
    }
}

TEST(KnowledgeE2eEmpty, LibrarySearchWithoutIndexFallsBackToSubstrings) {
    e2e::TempDir data;
    e2e::seed(data.path());
    exec_sql(data.path(), {"DROP TABLE library_items_fts"});
    auto hits = e2e::orvane(data.path(), {"library", "search", "merges", "--json"});
    ASSERT_EQ(hits.status, 0) << hits.err;
    auto j = parse(hits.out);
    // The word occurs in this item's summary and not in its title, so the search without the index
    // must look at summaries as well.
    ASSERT_EQ(j.size(), 1u) << hits.out;
    EXPECT_EQ(j[0]["title"], "Local-first sync in practice");
    // Plain substring matching has no ranking to report, so the score is zero, but the key is
    // still there.
    EXPECT_EQ(j[0]["score"], 0.0);
    // The snippet is the summary's start (this summary is shorter than 200 characters).
    std::string summary = "A field report on shipping sync for a notes app: operation logs, compaction and how to test "
                          "merges with recorded traces.";
    EXPECT_EQ(j[0]["snippet"], summary);
    auto text = e2e::orvane(data.path(), {"library", "search", "merges"});
    // The first eight characters of the id, the same short form that short_of gives. The snippet
    // has no square brackets around the match, unlike a hit from the index.
    EXPECT_EQ(text.out, fmt::format("1. Local-first sync in practice  ({})\n"
                                    "   https://blog.example.net/posts/local-first-sync\n"
                                    "   {}\n",
                                    j[0]["id"].get<std::string>().substr(0, 8), summary));
}

TEST(KnowledgeE2eEmpty, NoWorkspaceFolder) {
    e2e::TempDir data;
    e2e::seed(data.path());
    fs::remove_all(data.path() / "workspace");
    // The setting names a folder that is gone, so the default folder is tried, and it is missing too.
    std::string default_root = (data.path() / "memory").string();
    std::string message = "no knowledge base found at " + default_root +
                          "\nSet up the workspace in the Orvane app (Settings → Workspace).";
    // `workspace path` fails when there is no folder, because a script that uses its output needs
    // a path that exists. The plain `workspace` command below succeeds in the same state and
    // explains what to set up.
    expect_failure(e2e::orvane(data.path(), {"workspace", "path"}), message);
    expect_json_failure(e2e::orvane(data.path(), {"workspace", "path", "--json"}), message);

    auto r = e2e::orvane(data.path(), {"workspace"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Knowledge base: " + default_root +
                         "\n\nNo markdown files yet. Set up the workspace in the Orvane app (Settings → Workspace).\n"
                         "\nThese are plain markdown files — read them directly.\n"
                         "Indexed search: orvane memory search \"<query>\"\n");
    auto j = parse(e2e::orvane(data.path(), {"workspace", "--json"}).out);
    // Shows that the fallback was taken, and the sections are an empty array rather than null or a
    // missing key.
    EXPECT_EQ(j["source"], "default");
    EXPECT_EQ(j["sections"], ordered_json::array());

    // Without a workspace a Library note simply is not there.
    auto note = e2e::orvane(data.path(), {"library", "show", "Local-first software", "--full"});
    // The Library row itself is intact, so the item is still shown and the command succeeds; only
    // the note is reported as unavailable.
    EXPECT_EQ(note.status, 0) << note.err;
    EXPECT_TRUE(note.out.ends_with("\n\n(no note file on disk — enriched note not available)\n")) << note.out;
}

}  // namespace
