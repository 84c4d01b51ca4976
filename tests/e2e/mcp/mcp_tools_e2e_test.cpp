// The MCP tool handlers against the stand-in's seeded data: the reading tools, and the routine
// changes sent to a scripted app listening on the data directory's socket.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db.h"
#include "schedule.h"
#include "mcp/mcp_session.h"
#include "support/fake_app.h"

namespace orvane::testing {
namespace {

using nlohmann::json;

// Calls the MCP tools through a real `orvane mcp` process and checks the JSON they return. One
// seeded directory serves a whole suite: it is adjusted once in SQL, and the tests then reach it
// through static members. A batch of calls goes through calls(), which runs one server and returns
// the results by position; value() or failure() then unwraps a result and checks its isError flag.
// The routine-change suite reuses all this and adds a listening socket whose recorded requests
// show what the server sent.
const std::string kTruncatedNote = "\n… [truncated, ";

// Seeding once per suite is enough because the tests' own code leaves the database alone after
// set-up. gtest calls SetUpTestSuite and TearDownTestSuite for each suite, so a derived fixture
// starts from a newly seeded directory.
class McpToolsE2e : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this function, so each step can rely on the ones before it.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<SeededDir>();
        // A to-do whose prompt is only white space.
        auto db = Db::open_readwrite(dir_->path / "orvane.db");
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("UPDATE todos SET prompt = ' \n\t ' WHERE text = 'Renew passport'"));
        // Blanks in front and a line break behind, which GetTodoPrompt expects to be gone from the
        // answer.
        ASSERT_TRUE(db->exec(
            "UPDATE todos SET prompt = '  Collect the notes.\n' WHERE text = 'Draft the weekly report'"));
        // Ten outputs for "Morning brief", so a limit that is not applied shows.
        ASSERT_TRUE(db->exec(
            "CREATE TEMP TABLE copies AS SELECT * FROM routine_outputs WHERE routine_id = "
            "(SELECT id FROM routines WHERE name = 'Morning brief'); "
            "UPDATE copies SET id = id || '-copy'; INSERT INTO routine_outputs SELECT * FROM copies;"));
        // The routine that owns the longest output, for the truncation cases.
        auto st = db->prepare("SELECT routine_id, length(content) FROM routine_outputs ORDER BY 2 DESC LIMIT 1");
        ASSERT_TRUE(st);
        // value_or(false) makes an error and an empty table both fail here, before the row is
        // read.
        ASSERT_TRUE(st->step().value_or(false));
        Row row(*st);
        long_output_routine_ = row.text(0);
        // SQLite's length() counts the characters of a text, not its bytes, so the number can be
        // compared with a note that counts characters.
        long_output_chars_ = row.integer(1);
        // The truncation cases subtract 2000 from this length, so a shorter output would leave
        // them nothing to test.
        ASSERT_GT(long_output_chars_, 2000);
    }
    static void TearDownTestSuite() { dir_.reset(); }

    // The results of calling each tool in turn, in one server run.
    static std::vector<json> calls(const std::vector<std::pair<std::string, json>>& list) {
        std::string input;
        // The request id is the position in the list, unique within one run, so the client can
        // tell which answer it is waiting for.
        for (std::size_t i = 0; i < list.size(); ++i) input += tool_call(static_cast<int>(i), list[i].first, list[i].second);
        McpRun run = dir_->mcp(input);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<json> results;
        // Pairs answers with calls by line order, which the client brings about by waiting for
        // each answer before it sends the next call. at("result") throws if the line is a JSON-RPC
        // error.
        for (std::size_t i = 0; i < run.lines.size(); ++i) results.push_back(run.answer(i).at("result"));
        EXPECT_EQ(results.size(), list.size());
        // Pads with empty objects after a short run, so that r[i] in a test stays in range;
        // value() and failure() both report such an object as a failure.
        results.resize(list.size(), json::object());
        return results;
    }
    static json call(const std::string& tool, const json& arguments) { return calls({{tool, arguments}}).at(0); }
    // The parsed value of a successful call.
    static json value(const json& result) {
        // The default is true here and false in failure(), so a result without the flag fails in
        // either helper.
        EXPECT_EQ(result.value("isError", true), false) << result.dump().substr(0, 300);
        // With exceptions off, text that is not JSON becomes a discarded value, and the caller's
        // next check deals with it.
        return json::parse(result.at("content").at(0).at("text").get<std::string>(), nullptr, false);
    }
    static std::string failure(const json& result) {
        EXPECT_EQ(result.value("isError", false), true) << result.dump().substr(0, 300);
        return result.at("content").at(0).at("text");
    }
    // Starts a server of its own, so the id is known before a test builds its batch.
    static std::string routine_id(const std::string& name) {
        return value(call("get_routine", {{"name_or_id", name}})).at("id");
    }

    static std::unique_ptr<SeededDir> dir_;
    static std::string long_output_routine_;
    static std::int64_t long_output_chars_;
};
std::unique_ptr<SeededDir> McpToolsE2e::dir_;
std::string McpToolsE2e::long_output_routine_;
std::int64_t McpToolsE2e::long_output_chars_ = 0;

TEST_F(McpToolsE2e, GetRoutineByIdOrNameIgnoringCase) {
    auto by_name = value(call("get_routine", {{"name_or_id", "release NOTES drafter"}}));
    EXPECT_EQ(by_name.at("name"), "Release notes drafter");
    auto by_id = value(call("get_routine", {{"name_or_id", by_name.at("id")}}));
    // The whole objects are compared, so the two ways of looking up must agree on every field.
    EXPECT_EQ(by_id, by_name);
    // The seed holds "Weekly review" and "weekly review": a name shared ignoring case.
    EXPECT_TRUE(failure(call("get_routine", {{"name_or_id", "WEEKLY review"}}))
                    .starts_with("multiple routines are named \"WEEKLY review\" — pick one by id:\n  "));
}

TEST_F(McpToolsE2e, GetOutputsLimitsAndTruncation) {
    const std::string& routine = long_output_routine_;
    // limit 100 asks for more outputs than the tests expect to exist, so the longest one is not
    // lost to the limit. The null for "full" must act like leaving it out.
    auto r = calls({
        {"get_outputs", {{"name_or_id", routine}, {"limit", 100}}},
        {"get_outputs", {{"name_or_id", routine}, {"limit", 100}, {"full", true}}},
        {"get_outputs", {{"name_or_id", routine}, {"limit", 100}, {"full", nullptr}}},
        {"get_outputs", {{"name_or_id", routine}, {"limit", 0}}},
        {"get_outputs", {{"name_or_id", "Morning brief"}, {"limit", 1}}},
        {"get_outputs", {{"name_or_id", "Morning brief"}, {"limit", -1}}},
        {"get_outputs", {{"name_or_id", "Morning brief"}, {"limit", 1.5}}},
        {"get_outputs", {{"name_or_id", "Morning brief"}, {"limit", 100}}},
    });
    // Skips content that is not a string and compares sizes in bytes; returns an empty string if
    // there is no text at all.
    auto longest = [](const json& outputs) {
        std::string best;
        for (const auto& o : outputs)
            if (o.at("content").is_string() && o.at("content").get<std::string>().size() > best.size())
                best = o.at("content");
        return best;
    };
    std::string cut = longest(value(r[0]));
    // For an output of 2500 characters the note must say "500 more characters".
    EXPECT_NE(cut.find(kTruncatedNote + std::to_string(long_output_chars_ - 2000) + " more characters — rerun with --full]"),
              std::string::npos)
        << cut;
    std::string whole = longest(value(r[1]));
    EXPECT_EQ(whole.find(kTruncatedNote), std::string::npos);
    // substr counts bytes, and a character takes at least one, so the first 2000 bytes lie within
    // the 2000 characters kept and the comparison stops before the note.
    EXPECT_EQ(whole.substr(0, 2000), cut.substr(0, 2000));
    EXPECT_EQ(longest(value(r[2])), cut);
    EXPECT_EQ(value(r[3]), json::array());
    EXPECT_EQ(value(r[4]).size(), 1u);
    // Negative and fractional limits are refused by the schema.
    EXPECT_EQ(value(r[7]).size(), 10u);
    EXPECT_EQ(failure(r[5]), "\"limit\" must be a non-negative integer; got the number -1");
    EXPECT_EQ(failure(r[6]), "\"limit\" must be a non-negative integer; got the number 1.5");
}

TEST_F(McpToolsE2e, Meetings) {
    auto list = value(call("list_meetings", json::object()));
    ASSERT_EQ(list.size(), 5u);
    std::string q3;
    for (const auto& m : list)
        if (m.at("meeting_title") == "Q3 planning sync") q3 = m.at("id");
    // q3 stays empty if no title matched; stopping here keeps the calls below from asking for an
    // empty id.
    ASSERT_FALSE(q3.empty());
    auto r = calls({
        {"list_meetings", {{"limit", 2}}},
        {"get_meeting", {{"id", q3}}},
        {"get_meeting", {{"id", q3}, {"full", true}}},
        {"get_meeting", {{"id", q3.substr(0, 8)}}},
    });
    EXPECT_EQ(value(r[0]).size(), 2u);
    std::string cut = value(r[1]).at("transcription");
    EXPECT_NE(cut.find(kTruncatedNote), std::string::npos);
    std::string whole = value(r[2]).at("transcription");
    EXPECT_EQ(whole.find(kTruncatedNote), std::string::npos);
    // Only the order of the sizes is checked, since the length of this transcription is not read
    // from the database.
    EXPECT_GT(whole.size(), cut.size());
    // Meetings are found by their exact id only.
    EXPECT_EQ(failure(r[3]), "no meeting found with id \"" + q3.substr(0, 8) +
                                 "\"\nRun `orvane meetings list` to see recorded meetings.");
}

TEST_F(McpToolsE2e, Library) {
    // The same words serve as a search and as a title: the search returns a hit, while the title
    // lookup refuses because more than one item matches.
    auto r = calls({
        {"search_library", {{"query", "local-first"}, {"limit", 1}}},
        {"get_library_item", {{"id_or_title", "local-first"}}},
        {"get_library_item", {{"id_or_title", "FTS5 tips"}}},
        {"get_library_item", {{"id_or_title", "nothing like this"}}},
    });
    auto hits = value(r[0]);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].at("title").get<std::string>().find("Local-first"), std::string::npos);
    EXPECT_TRUE(failure(r[1]).starts_with("multiple library items match \"local-first\" — pick one by id:\n  "));
    auto item = value(r[2]);
    // Part of the title was enough to find the item, as "FTS5 tips" matches just one.
    EXPECT_EQ(item.at("title"), "SQLite FTS5 tips");
    EXPECT_TRUE(item.contains("key_points"));
    EXPECT_EQ(failure(r[3]), "no library item found matching \"nothing like this\" (tried id prefix, then title)\nRun "
                             "`orvane library list` to see what exists.");
}

TEST_F(McpToolsE2e, ListTodosByScope) {
    const std::string today = local_today();
    auto r = calls({
        {"list_todos", json::object()},
        {"list_todos", {{"scope", ""}}},
        {"list_todos", {{"scope", "all"}}},
        {"list_todos", {{"scope", "today"}}},
        {"list_todos", {{"scope", "overdue"}}},
        {"list_todos", {{"scope", "Open"}}},
        {"list_todos", {{"limit", 0}}},
        {"list_todos", {{"limit", 2}}},
    });
    auto open = value(r[0]);
    // An empty list would let the loop below pass without checking anything; the lists for today
    // and overdue are guarded the same way.
    ASSERT_FALSE(open.empty());
    for (const auto& t : open) EXPECT_EQ(t.at("completed"), false);
    EXPECT_EQ(value(r[1]), open);
    auto all = value(r[2]);
    // Larger than the open list, so finished to-dos are included.
    EXPECT_GT(all.size(), open.size());
    auto due_today = value(r[3]);
    ASSERT_FALSE(due_today.empty());
    for (const auto& t : due_today) EXPECT_EQ(t.at("dueDate"), today);
    auto overdue = value(r[4]);
    ASSERT_FALSE(overdue.empty());
    for (const auto& t : overdue) {
        // Dates written as year, month, day with fixed widths sort as text in calendar order:
        // "2026-09-30" comes before "2026-10-01".
        EXPECT_LT(t.at("dueDate").get<std::string>(), today);
        EXPECT_EQ(t.at("completed"), false);
    }
    // Scope names are matched with their case, and a refused call does not stop the calls after
    // it.
    EXPECT_EQ(failure(r[5]), "\"scope\" must be one of \"open\", \"all\", \"today\" or \"overdue\"; got the string \"Open\"");
    EXPECT_EQ(value(r[6]), json::array());
    EXPECT_EQ(value(r[7]).size(), 2u);
}

TEST_F(McpToolsE2e, GetTodoPrompt) {
    auto r = calls({
        {"get_todo_prompt", {{"todo", "weekly report"}}},
        {"get_todo_prompt", {{"todo", "passport"}}},
        {"get_todo_prompt", {{"todo", "milk"}}},  // one open, one done: the open one
        {"get_todo_prompt", {{"todo", "zzz nothing"}}},
    });
    auto weekly = value(r[0]);
    EXPECT_EQ(weekly.at("text"), "Draft the weekly report");
    EXPECT_EQ(weekly.at("prompt"), "Collect the notes.");
    // Exactly three fields, so one added to the answer shows up here.
    EXPECT_EQ(weekly.size(), 3u);
    // The prompt set to white space at set-up has nothing left after trimming and is reported as
    // null, not as an empty string.
    EXPECT_TRUE(value(r[1]).at("prompt").is_null());
    EXPECT_EQ(value(r[2]).at("text"), "Buy milk");
    EXPECT_TRUE(failure(r[3]).starts_with("no to-do found matching \"zzz nothing\""));
}

// ---- routine changes, answered by a scripted app ---------------------------------------------

class McpRoutineChangesE2e : public McpToolsE2e {
protected:
    // A new listener for each test, so requests() holds that test's requests alone. The handler
    // echoes the command name and changes no data, so a routine "deleted" here is still in the
    // database.
    void SetUp() override {
        app_ = std::make_unique<FakeApp>(dir_->path / "cli.sock", [](const json& request) {
            return FakeApp::ok({{"echo", request.at("cmd")}});
        });
    }
    void TearDown() override { app_.reset(); }
    std::unique_ptr<FakeApp> app_;
};

TEST_F(McpRoutineChangesE2e, DeleteNeedsConfirmThenSendsTheResolvedId) {
    std::string id = routine_id("Standup prep");
    auto r = calls({
        {"delete_routine", {{"name_or_id", "standup prep"}, {"confirm", "no"}}},
        {"delete_routine", {{"name_or_id", "no such routine"}, {"confirm", true}}},
        {"delete_routine", {{"name_or_id", "standup prep"}, {"confirm", true}}},
    });
    EXPECT_TRUE(failure(r[0]).starts_with("delete_routine is destructive and confirm was not true."));
    EXPECT_TRUE(failure(r[1]).starts_with("no routine found matching \"no such routine\""));
    EXPECT_EQ(value(r[2]), (json{{"deleted", true}, {"id", id}, {"name", "Standup prep"}}));
    auto requests = app_->requests();
    // Of the three deletes only the confirmed one that found its routine got through. The lookup
    // in routine_id() ran while the app was listening too, and it sent nothing.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("cmd"), "delete_routine");
    EXPECT_EQ(requests[0].at("params"), (json{{"id", id}}));
}

TEST_F(McpRoutineChangesE2e, UpdateSendsOnlyTheGivenFields) {
    std::string id = routine_id("Morning brief");
    auto r = calls({
        {"update_routine", {{"name_or_id", "Morning brief"}, {"schedule", "every weekday at 7:30am"}, {"max_iterations", 3}}},
        {"update_routine", {{"name_or_id", "Morning brief"}, {"cron", "99 * * * *"}}},
        {"update_routine", {{"name_or_id", "Morning brief"}, {"name", " Early brief"}}},
    });
    // Unlike the delete answer, which is made of the routine's id and name, this is the app's own
    // reply passed on.
    EXPECT_EQ(value(r[0]), (json{{"echo", "update_routine"}}));
    // The schedule is checked after the lookup, with the command line's message and examples.
    auto bad_cron = validate_cron("99 * * * *");
    // error() may be read only if validation failed, and it does: 99 is outside the minutes 0 to
    // 59.
    ASSERT_FALSE(bad_cron);
    EXPECT_EQ(failure(r[1]), bad_cron.error().message() +
                                 "\nFor example: \"every weekday at 9am\", \"mondays at 8\", \"every 30 minutes\"");
    EXPECT_EQ(value(r[2]), (json{{"echo", "update_routine"}}));
    auto requests = app_->requests();
    // The call with the bad cron was refused before sending, so requests[1] belongs to the third
    // call.
    ASSERT_EQ(requests.size(), 2u);
    const json& first = requests[0].at("params");
    EXPECT_EQ(first.at("id"), id);
    // 7:30 on weekdays becomes minute 30, hour 7, days 1 to 5.
    EXPECT_EQ(first.at("cron_expr"), "30 7 * * 1-5");
    EXPECT_EQ(first.at("max_iterations"), 3);
    // Fields that were not given are sent as null, except max_iterations, which is left out
    // altogether, as the second request shows.
    EXPECT_TRUE(first.at("name").is_null());
    EXPECT_TRUE(first.at("system_prompt").is_null());
    const json& second = requests[1].at("params");
    EXPECT_EQ(second.at("name"), " Early brief");
    EXPECT_TRUE(second.at("cron_expr").is_null());
    EXPECT_FALSE(second.contains("max_iterations"));
}

TEST_F(McpRoutineChangesE2e, RunSendsTheEngineOverride) {
    std::string id = routine_id("Morning brief");
    auto r = calls({
        {"run_routine", {{"name_or_id", id}, {"engine", "api"}}},
        {"run_routine", {{"name_or_id", "morning brief"}}},
    });
    EXPECT_EQ(value(r[0]), (json{{"echo", "run_routine"}}));
    EXPECT_EQ(value(r[1]), (json{{"echo", "run_routine"}}));
    auto requests = app_->requests();
    ASSERT_EQ(requests.size(), 2u);
    // The engine is called "api" by the caller and "direct" in the request; with none given, the
    // request carries null.
    EXPECT_EQ(requests[0].at("params"), (json{{"id", id}, {"engine", "direct"}}));
    EXPECT_EQ(requests[1].at("params"), (json{{"id", id}, {"engine", nullptr}}));
}

}  // namespace
}  // namespace orvane::testing
