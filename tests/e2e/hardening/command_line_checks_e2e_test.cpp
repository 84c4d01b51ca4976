// What the command line refuses before anything is read or sent: mistyped command names,
// options that contradict each other, routine settings the MCP tools refuse too, numbers that
// are not numbers; and the notice a list cut by its limit leaves on standard error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "db.h"
#include "e2e_support.h"
#include "mcp/mcp_session.h"

using e2e::Result;
using nlohmann::json;

namespace {

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa". The tests use it with "\n" to count lines.
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A command line and a fragment its error must contain; the rest of the message is left unchecked.
struct Refusal {
    std::vector<std::string> args;
    std::string err;  // expected in standard error
};

// Runs each case against a seeded folder whose app is not running: a command that got past
// its checks would fail with status 1 on the missing app, not with the parser's 2.
void expect_usage_errors(const std::vector<Refusal>& cases) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        // Names the command in any failure reported during this round of the loop; without it, a
        // failed check would not tell which case it was.
        SCOPED_TRACE(shown);
        Result r = e2e::orvane(dir.path(), c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // An error belongs on standard error alone, so a script reading the output never takes it
        // for data.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("not running"), std::string::npos) << r.err;
    }
}

}  // namespace

TEST(CommandLineChecks, MistypedCommandsAreNamedWithTheNearestOnes) {
    // Fragments that end in "\n" also pin the end of the line, so a second suggestion after the
    // first would fail the case. "nosuch" expects a pointer to `orvane --help` on a line of its
    // own instead of a suggestion.
    expect_usage_errors({
        {{"lst"}, "unknown command \"lst\" for \"orvane\" — did you mean \"list\"?\n"},
        {{"mcpp"}, "unknown command \"mcpp\" for \"orvane\" — did you mean \"mcp\"?\n"},
        {{"todos", "lst"}, "unknown command \"lst\" for \"orvane todos\" — did you mean \"list\"?\n"},
        {{"flows", "lsit"}, "unknown command \"lsit\" for \"orvane flows\" — did you mean \"list\"?"},
        {{"email", "serch", "x"}, "unknown command \"serch\" for \"orvane email\" — did you mean \"search\"?"},
        {{"library", "sho", "x"}, "unknown command \"sho\" for \"orvane library\" — did you mean \"show\"?"},
        {{"help", "nosuch"}, "unknown command \"nosuch\" for \"orvane\"\nRun `orvane --help`"},
        {{"help", "todos", "lst"}, "unknown command \"lst\" for \"orvane todos\" — did you mean \"list\"?"},
    });
    // One error, not the parser's as well.
    const std::vector<std::vector<std::string>> typos = {{"help", "nosuch"}, {"lst"}, {"todos", "lst"}};
    for (const auto& args : typos) {
        Result r = e2e::run(ORVANE_BIN, args);
        EXPECT_EQ(count_of(r.err, "unknown command"), 1u) << r.err;
        // Without its first letter the word matches both "Error" and "error".
        EXPECT_EQ(count_of(r.err, "rror"), 0u) << r.err;
        // The help form takes two lines, the message and the hint to run `orvane --help`; the
        // other typos take one. An extra line from the parser would break the count.
        EXPECT_EQ(count_of(r.err, "\n"), args[0] == "help" ? 2u : 1u) << r.err;
    }
    // Real commands and their arguments are not mistaken for typos.
    EXPECT_EQ(e2e::run(ORVANE_BIN, {"help", "todos"}).status, 0);
    // A group followed by --help must still succeed, although the group gets no subcommand here.
    EXPECT_EQ(e2e::run(ORVANE_BIN, {"todos", "--help"}).status, 0);
}

// Covers the three possible pairs of --clear, --set and --generate, then --limit against --last
// and against --html. The options stand in varying order, and the shared word "excludes" is
// matched, so the cases do not depend on which option the message names first.
TEST(CommandLineChecks, ContradictingOptionsAreRefused) {
    expect_usage_errors({
        {{"todos", "prompt", "Buy milk", "--clear", "--set", "y"}, "excludes"},
        {{"todos", "prompt", "Buy milk", "--set", "y", "--generate"}, "excludes"},
        {{"todos", "prompt", "Buy milk", "--clear", "--generate"}, "excludes"},
        {{"outputs", "Morning brief", "--last", "--limit", "3"}, "excludes"},
        {{"outputs", "Morning brief", "--html", "--limit", "2"}, "excludes"},
    });
}

TEST(CommandLineChecks, RoutineSettingsFollowTheToolRules) {
    // Complete except for the prompt, so each case below adds a prompt and at most one bad
    // setting, and the expected message can come from that setting alone.
    const std::vector<std::string> create = {"create", "--name", "N", "--schedule", "every day at 9am"};
    // Takes `base` by value and extends the copy, so `create` stays the same for the next case.
    auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // The limits are tried just outside the range of 1 to 20, with 0 and 21, and a word is refused
    // in the same terms as a number. A prompt of blanks, tabs and newlines counts as empty. Zone
    // names must match in case, and neither a path such as "../../etc/passwd" nor "zone.tab", a
    // table kept beside the zone files, passes as a zone.
    expect_usage_errors({
        {with(create, {"--prompt", ""}), "--prompt: must not be empty"},
        {with(create, {"--prompt", " \t\n"}), "--prompt: must not be empty"},
        {{"edit", "Morning brief", "--prompt", ""}, "--prompt: must not be empty"},
        {with(create, {"--prompt", "p", "--max-iterations", "0"}),
         "--max-iterations: must be a whole number between 1 and 20, got 0"},
        {with(create, {"--prompt", "p", "--max-iterations", "21"}), "between 1 and 20, got 21"},
        {{"edit", "Morning brief", "--max-iterations", "100"}, "between 1 and 20, got 100"},
        {{"edit", "Morning brief", "--max-iterations", "abc"}, "between 1 and 20, got abc"},
        {with(create, {"--prompt", "p", "--timezone", "Mars/Olympus"}),
         "unknown time zone \"Mars/Olympus\" — use an IANA zone name such as \"Europe/Bucharest\""},
        {with(create, {"--prompt", "p", "--timezone", "asia/kolkata"}), "unknown time zone \"asia/kolkata\""},
        {with(create, {"--prompt", "p", "--timezone", "../../etc/passwd"}), "unknown time zone"},
        {with(create, {"--prompt", "p", "--timezone", "zone.tab"}), "unknown time zone"},
        {{"edit", "Morning brief", "--timezone", "Mars/Olympus"}, "unknown time zone"},
        {{"flows", "create", "--name", "F", "--timezone", "Mars/Olympus"}, "unknown time zone"},
    });
}

TEST(CommandLineChecks, RoutineRulesAreTheToolRules) {
    orvane::testing::SeededDir dir;
    std::string input;
    const json create = {{"name", "N"}, {"prompt", "p"}, {"schedule", "every day at 9am"}};
    // update() overwrites or adds keys in the copied `base`, so each case is a valid request with
    // one setting changed.
    auto plus = [](json base, const json& more) {
        base.update(more);
        return base;
    };
    struct Case {
        std::string tool;
        json args;
        std::string want;
    } cases[] = {
        {"create_routine", plus(create, {{"timezone", "Mars/Olympus"}}),
         "unknown time zone \"Mars/Olympus\" — use an IANA zone name such as \"Europe/Bucharest\" or "
         "\"America/New_York\""},
        {"create_routine", plus(create, {{"timezone", "asia/kolkata"}}), "unknown time zone \"asia/kolkata\""},
        {"update_routine", {{"name_or_id", "Morning brief"}, {"timezone", "Mars/Olympus"}}, "unknown time zone"},
        {"create_flow", {{"name", "F"}, {"timezone", "Mars/Olympus"}}, "unknown time zone"},
        {"create_routine", plus(create, {{"max_iterations", 21}}),
         "\"max_iterations\" must be an integer from 1 to 20; got the number 21"},
    };
    // The case's index serves as the request id, and the answers are looked up by the same index
    // below.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        input += orvane::testing::tool_call(static_cast<int>(i), cases[i].tool, cases[i].args);
    auto run = dir.mcp(input);
    ASSERT_EQ(run.lines.size(), std::size(cases)) << run.err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json answer = run.answer(i);
        SCOPED_TRACE(answer.dump());
        // A refusal is an ordinary result marked as an error, with the reason in its first content
        // item; it is not a protocol-level error.
        EXPECT_EQ(answer["result"]["isError"], true);
        std::string text = answer["result"]["content"][0]["text"];
        EXPECT_NE(text.find(cases[i].want), std::string::npos) << text;
        EXPECT_EQ(text.find("not running"), std::string::npos) << "it was sent to the app";
    }
}

TEST(CommandLineChecks, NumbersAnswerInWords) {
    // Zero is within the accepted range, so the cases try a word, a negative number and a
    // fraction, which must be refused and not rounded. "-1" must be read as the value of --limit,
    // not as another option. A query of spaces is treated like an empty one.
    expect_usage_errors({
        {{"outputs", "Morning brief", "--limit", "abc"}, "--limit: needs a whole number of 0 or more, got \"abc\""},
        {{"library", "list", "--limit", "-1"}, "--limit: needs a whole number of 0 or more, got \"-1\""},
        {{"todos", "list", "--limit", "1.5"}, "got \"1.5\""},
        {{"slack", "read", "--limit", "lots"}, "--limit: needs a whole number of 0 or more, got \"lots\""},
        {{"memory", "search", ""}, "QUERY: needs some words to search for"},
        {{"library", "search", "  "}, "QUERY: needs some words to search for"},
    });
    Result r = e2e::run(ORVANE_BIN, {"outputs", "x", "--limit", "abc"});
    EXPECT_EQ(r.err.find("1797"), std::string::npos) << r.err;
}

// Limits above a tool's maximum are lowered, not refused: 300 becomes 20 for email and 1000
// becomes 200 for Slack. The app runs here because the commands must succeed, and the clamped
// value is read from the "arguments" object in their JSON output.
TEST(CommandLineChecks, PromisedClampsClamp) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    e2e::StandinApp app(dir.path());
    // `key` differs by command, since the email and Slack tools name their limit differently. The
    // long row of nines is more than a 64-bit integer can hold and must still end up as 20.
    struct Case {
        std::vector<std::string> args;
        const char* key;
        int want;
    } cases[] = {
        {{"email", "search", "--limit", "300", "--json"}, "max_results", 20},
        {{"email", "search", "--limit", "99999999999999999999999", "--json"}, "max_results", 20},
        {{"slack", "read", "--limit", "1000", "--json"}, "message_limit", 200},
    };
    for (const auto& c : cases) {
        Result r = e2e::orvane(dir.path(), c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json::parse(r.out)["arguments"][c.key], c.want) << r.out;
    }
}

TEST(CommandLineChecks, UnknownLibraryKindNamesTheKnownOnes) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    Result r = e2e::orvane(dir.path(), {"library", "list", "--kind", "blah"});
    // Status 1, not the 2 of a usage error: the option is well formed, but the Library has no
    // items of that kind.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Error: no library items are of kind \"blah\" — the Library holds \"")) << r.err;
    EXPECT_NE(r.err.find("\"article\""), std::string::npos) << r.err;
    // A kind the message offers must itself work. No app is started, so the list has to come from
    // the folder.
    EXPECT_EQ(e2e::orvane(dir.path(), {"library", "list", "--kind", "article"}).status, 0);
}

// The folder is filled once for the whole suite and shared through static members. A test added
// here must leave its contents alone, because the expected totals are counted at set-up.
class CutLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new e2e::TempDir();
        e2e::seed(dir_->path());
        // Rows are written straight into the database. `db` is local to this function, so this
        // connection is gone before the first command runs.
        auto db = orvane::Db::open_readwrite(dir_->path() / "orvane.db");
        ASSERT_TRUE(db);
        // Enough open to-dos and Library items to pass the default limits.
        ASSERT_TRUE(db->exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
            "INSERT INTO todos (id, text, completed, created_at, updated_at, due_date) "
            "SELECT printf('cafe%04d-0000-4000-8000-000000000000', i), 'Extra to-do ' || i, 0, "
            "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', '2000-01-01' FROM n"));
        // 30 items exceed the default limit of 20 whatever the seed holds, as the 60 to-dos above
        // exceed 50. Those to-dos are due in 2000, so they fill the overdue list too. The ids are
        // numbered to stay distinct: item 7 gets "beef0007-0000-4000-8000-000000000000".
        ASSERT_TRUE(db->exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
            "INSERT INTO library_items (id, title, kind, captured_at, updated_at) "
            "SELECT printf('beef%04d-0000-4000-8000-000000000000', i), 'Extra item ' || i, 'note', "
            "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z' FROM n"));
        // Totals are counted from the tables after the inserts, so the expected notices stay right
        // when the seed data changes. A query that fails or gives no row is reported as a test
        // failure.
        auto count = [&](const char* sql) {
            auto st = db->prepare(sql);
            EXPECT_TRUE(st && st->step().value_or(false));
            orvane::Row row(*st);
            return row.integer(0);
        };
        // Deleted to-dos are left out, and the completed ones too for the open total, matching
        // what the notices count.
        open_todos_ = count("SELECT COUNT(*) FROM todos WHERE deleted = 0 AND completed = 0");
        all_todos_ = count("SELECT COUNT(*) FROM todos WHERE deleted = 0");
        items_ = count("SELECT COUNT(*) FROM library_items");
    }
    static void TearDownTestSuite() {
        // Deleting the object removes the folder; a plain static pointer would leave it behind.
        delete dir_;
        dir_ = nullptr;
    }
    static Result orvane(const std::vector<std::string>& args) { return e2e::orvane(dir_->path(), args); }
    static inline e2e::TempDir* dir_ = nullptr;
    static inline std::int64_t open_todos_ = 0, all_todos_ = 0, items_ = 0;
};

// Runs every case twice, as text and with --json, and expects the same notice both times.
TEST_F(CutLists, ACutListSaysSoOnStandardError) {
    const std::string open = std::to_string(open_todos_), all = std::to_string(all_todos_),
                      items = std::to_string(items_);
    // `rows` is the limit plus one for the header, so 50 to-dos make 51 lines. Limits beyond the
    // total expect all rows and no notice. The outputs case has 0, which skips the row counts. The
    // overdue and outputs notices give no total, unlike the others.
    struct Case {
        std::vector<std::string> args;
        std::string notice;  // empty: none
        std::size_t rows;    // lines of the text table, header included
    } cases[] = {
        {{"todos"},
         "Showing 50 of " + open + " open to-dos; run `orvane todos list --limit " + open + "` to see them all.\n", 51},
        {{"todos", "list", "--limit", "5"},
         "Showing 5 of " + open + " open to-dos; pass --limit " + open + " to see them all.\n", 6},
        {{"todos", "list", "--all", "--limit", "7"},
         "Showing 7 of " + all + " to-dos; pass --limit " + all + " to see them all.\n", 8},
        {{"todos", "list", "--limit", "100000"}, "", static_cast<std::size_t>(open_todos_) + 1},
        {{"todos", "overdue"}, "Showing the first 50 overdue to-dos; `orvane todos list` shows every open one.\n", 51},
        {{"library", "list"},
         "Showing 20 of " + items + " library items; pass --limit " + items + " to see them all.\n", 21},
        {{"library", "list", "--limit", "1000"}, "", static_cast<std::size_t>(items_) + 1},
        {{"outputs", "Morning brief", "--limit", "1"}, "Showing the first 1 outputs; pass a larger --limit to see more.\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        Result text = orvane(c.args);
        ASSERT_EQ(text.status, 0) << text.err;
        // Compared as a whole, so an empty `notice` demands that standard error stay silent.
        EXPECT_EQ(text.err, c.notice);
        if (c.rows) { EXPECT_EQ(count_of(text.out, "\n"), c.rows) << text.out; }
        // With --json the notice is the same and standard output is still only the list.
        auto args = c.args;
        // Added to a copy, which leaves the case itself unchanged.
        args.push_back("--json");
        Result as_json = orvane(args);
        ASSERT_EQ(as_json.status, 0) << as_json.err;
        EXPECT_EQ(as_json.err, c.notice);
        // With exceptions off, bad JSON gives a discarded value, which is not an array; the check
        // below then fails and prints the output instead of throwing.
        json list = json::parse(as_json.out, nullptr, false);
        ASSERT_TRUE(list.is_array()) << as_json.out;
        // JSON has no header line, so 51 text lines correspond to 50 elements.
        if (c.rows) { EXPECT_EQ(list.size(), c.rows - 1); }
    }
}
