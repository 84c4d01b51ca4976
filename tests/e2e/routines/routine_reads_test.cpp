// list, show and outputs against a seeded data directory, and the ways reading can fail.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>

#include "db.h"
#include "e2e_support.h"

using e2e::Result;
using nlohmann::ordered_json;

namespace {

// One seeded directory serves the whole suite, since these tests only read through the program. A
// test that changed a row would alter what the later ones see, so such a test belongs on a
// directory of its own.
class RoutineReads : public ::testing::Test {
protected:
    // gtest calls this once, before the suite's first test and without a fixture object, hence the
    // static pointer. TearDownTestSuite deletes the directory there and then, rather than leaving
    // it to static destruction at exit.
    static void SetUpTestSuite() {
        dir_ = new e2e::TempDir();
        e2e::seed(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static Result orvane(const std::vector<std::string>& args) { return e2e::orvane(dir_->path(), args); }
    // ordered_json keeps keys as the program wrote them; plain json would sort them, and the key
    // order check in ListTableAndJson would prove nothing. Output that is not JSON makes parse
    // throw, which fails the test.
    static ordered_json json_of(const Result& r) { return ordered_json::parse(r.out); }
    // The id of the routine with that exact name, from `list --json`.
    static std::string id_of(const std::string& name) {
        // The comparison heeds case, so "Weekly review" and "weekly review" lead to two different
        // ids.
        for (const auto& r : json_of(orvane({"list", "--json"})))
            if (r["name"] == name) return r["id"];
        // No match gives an empty string and no failure here; it surfaces only in what the caller
        // checks next.
        return {};
    }
    static e2e::TempDir* dir_;
};
e2e::TempDir* RoutineReads::dir_ = nullptr;

}  // namespace

TEST(Spine, NoArgumentsPrintsHelpWithCommandsInOrder) {
    Result r = e2e::run(ORVANE_BIN, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The newline, two spaces and trailing space tie the match to a row of the command table, so a
    // command name inside a sentence or a longer word does not count.
    auto pos = [&](const char* cmd) { return r.out.find(std::string("\n  ") + cmd + " "); };
    const char* order[] = {"list", "show", "outputs", "create", "edit", "delete", "enable", "disable", "run"};
    // Checking each neighbouring pair settles the whole order. With nine names i stops at 7, so
    // order[i + 1] stays inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        ASSERT_NE(pos(order[i]), std::string::npos) << order[i];
        EXPECT_LT(pos(order[i]), pos(order[i + 1])) << order[i];
    }
    EXPECT_NE(r.out.find("Companion CLI for the Orvane macOS app"), std::string::npos);
}

TEST(Spine, VersionOnProgramAndSubcommands) {
    // Only the first entry spells out its type: the element type is deduced from it, and the bare
    // braces after it are converted to that type.
    for (auto args : {std::vector<std::string>{"--version"}, {"list", "--version"}, {"outputs", "--version"}}) {
        Result r = e2e::run(ORVANE_BIN, args);
        EXPECT_EQ(r.status, 0) << args[0];
        // The number is written out here, so a version bump has to change this line too.
        EXPECT_NE(r.out.find("1.6.1"), std::string::npos) << args[0];
    }
}

TEST(Spine, UsageErrorsExitTwo) {
    // Five kinds of misuse: an unknown option, a missing argument, an unknown command, a negative
    // limit, and a create given only a name and a prompt. All must exit with 2, which keeps them
    // apart from the 1 of a well-formed command that fails.
    for (auto args : {std::vector<std::string>{"list", "--bogus"}, {"show"}, {"nosuchcommand"},
                      {"outputs", "x", "--limit", "-3"}, {"create", "--name", "a", "--prompt", "b"}}) {
        Result r = e2e::run(ORVANE_BIN, args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err, "") << args[0];
    }
}

TEST_F(RoutineReads, ListTableAndJson) {
    Result text = orvane({"list"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The header and the row below are compared with their padding, so a change in column width
    // fails here even when the words stay the same.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "NAME                   STATUS  SCHEDULE                 ID");
    EXPECT_NE(text.out.find("Morning brief          active  Weekdays at 8:00 AM      "), std::string::npos);
    EXPECT_NE(text.out.find("on after routine"), std::string::npos);

    Result js = orvane({"list", "--json"});
    ASSERT_EQ(js.status, 0) << js.err;
    auto all = json_of(js);
    // The count is that of a seed run without options; adding a routine to the seed means changing
    // it.
    ASSERT_EQ(all.size(), 11u);
    // The eight characters are a bracket, a newline, two spaces, a brace, a newline and two
    // spaces, which shows that the array is indented and not printed on one line.
    EXPECT_EQ(js.out.substr(0, 8), "[\n  {\n  ");
    EXPECT_EQ(js.out.back(), '\n');
    std::vector<std::string> keys;
    for (auto& [k, v] : all[0].items()) keys.push_back(k);
    // Names and order are both pinned, so a field added, dropped or moved fails the test. Counting
    // from 0, system_prompt stands at 7, the same index the unreadable-row tests further down
    // expect in their messages.
    std::vector<std::string> want{"id", "name", "description", "intelligence", "status", "source", "recipe_slug",
                                  "system_prompt", "connectors", "shared_memory_ids", "cron_expr", "timezone",
                                  "trigger_type", "trigger_routine_id", "trigger_app_id", "trigger_config",
                                  "allow_computer_control", "engine", "mode", "success_criteria", "max_iterations",
                                  "iteration_budget_tokens", "write_mode", "output_format", "verify_output", "lessons",
                                  "accent_color", "emoji", "created_at", "updated_at"};
    EXPECT_EQ(keys, want);
    // Strictly smaller means ascending and also free of duplicate ids.
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1]["id"], all[i]["id"]);
    for (const auto& r : all) {
        EXPECT_TRUE(r["status"] == "active" || r["status"] == "paused");
        EXPECT_EQ(r["created_at"].get<std::string>().back(), 'Z');
    }
}

TEST_F(RoutineReads, ListAndShowAgreeOnConnectorsExceptLinkedOrder) {
    // show reads linked connectors in database order; list puts the first linked one first,
    // then built-in and provider entries, then the remaining linked ones.
    for (const auto& r : json_of(orvane({"list", "--json"}))) {
        // Looked up by id, because two seeded names differ only in case and a name could be
        // ambiguous. Only the number of connectors is compared, as their order may differ.
        auto shown = json_of(orvane({"show", r["id"], "--json"}));
        EXPECT_EQ(shown["connectors"].size(), r["connectors"].size()) << r["name"];
        EXPECT_EQ(shown["id"], r["id"]);
    }
    auto brief = json_of(orvane({"show", "Morning brief", "--json"}));
    // Without this flag the loop would pass just as well if the routine had no built-in connector
    // at all.
    bool seen_builtin = false;
    for (const auto& c : brief["connectors"]) {
        std::string uuid = c["uuid"];
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (uuid.rfind("builtin:", 0) == 0) {
            seen_builtin = true;
            EXPECT_EQ(uuid, "builtin:" + c["provider"].get<std::string>());
        }
    }
    EXPECT_TRUE(seen_builtin);
}

TEST_F(RoutineReads, ShowTextForCronAndManualRoutines) {
    Result cron = orvane({"show", "Morning brief"});
    ASSERT_EQ(cron.status, 0) << cron.err;
    EXPECT_EQ(cron.out.substr(0, cron.out.find('\n')), "Morning brief");
    // The cron expression reads as minute 0, hour 8, Monday to Friday, which is what the words
    // before it say. The Timezone row must follow at once, but its value is left open.
    EXPECT_NE(cron.out.find("\n  Schedule       Weekdays at 8:00 AM (cron: 0 8 * * 1-5)\n  Timezone       "),
              std::string::npos);
    EXPECT_NE(cron.out.find("\n\nPrompt:\n"), std::string::npos);

    // Another routine has this name with a capital W, so the id is used to be certain which one is
    // shown.
    std::string manual_id = id_of("weekly review");
    Result manual = orvane({"show", manual_id});
    ASSERT_EQ(manual.status, 0) << manual.err;
    EXPECT_NE(manual.out.find("\n  Trigger        on manual\n"), std::string::npos);
    // A manual routine has no clock time, so the row must be gone altogether, not printed empty.
    EXPECT_EQ(manual.out.find("Timezone"), std::string::npos);
}

TEST_F(RoutineReads, LookupFailuresReportOnce) {
    std::string a = id_of("Weekly review"), b = id_of("weekly review");
    // This spelling equals neither name exactly but matches both when case is ignored, so the
    // command must refuse instead of picking one. Without --json the error goes to stderr alone.
    Result amb = orvane({"show", "WEEKLY review"});
    EXPECT_EQ(amb.status, 1);
    EXPECT_EQ(amb.out, "");
    // Older first: the seed made "Weekly review" long before "weekly review".
    EXPECT_EQ(amb.err, "Error: multiple routines are named \"WEEKLY review\" — pick one by id:\n  " + a +
                           "  Weekly review\n  " + b + "  weekly review\n");

    // With --json the same message appears on both streams. Its line break is a real one on stderr
    // but an escaped \n inside the JSON string, so stdout still holds a single line.
    Result missing = orvane({"show", "nope", "--json"});
    EXPECT_EQ(missing.status, 1);
    std::string msg = "no routine found matching \"nope\" (tried id, then name, then id prefix)\nRun `orvane list` to see what exists.";
    EXPECT_EQ(missing.err, "Error: " + msg + "\n");
    EXPECT_EQ(missing.out, "{\"error\":\"no routine found matching \\\"nope\\\" (tried id, then name, then id prefix)\\nRun `orvane "
                           "list` to see what exists.\"}\n");
}

TEST_F(RoutineReads, OutputsTruncationLastAndJson) {
    // Find the routine holding the long output.
    std::string long_routine;
    for (const auto& r : json_of(orvane({"list", "--json"}))) {
        // --full is needed for the length test, because a shortened text would hide how long the
        // original is. The is_string check comes first since get throws on any other type, such as
        // null.
        for (const auto& o : json_of(orvane({"outputs", r["id"], "--limit", "50", "--json", "--full"})))
            if (o["content"].is_string() && o["content"].get<std::string>().size() > 2100) long_routine = r["id"];
    }
    // Stops here if the seed holds no long output; the checks below would otherwise run with an
    // empty id.
    ASSERT_FALSE(long_routine.empty());
    auto cut = json_of(orvane({"outputs", long_routine, "--limit", "50", "--json"}));
    bool marked = false;
    for (const auto& o : cut)
        if (o["content"].is_string() &&
            o["content"].get<std::string>().find("more characters — rerun with --full]") != std::string::npos)
            marked = true;
    EXPECT_TRUE(marked);
    Result text = orvane({"outputs", long_routine, "--limit", "50"});
    EXPECT_NE(text.out.find("more characters — rerun with --full]"), std::string::npos);

    auto all = json_of(orvane({"outputs", long_routine, "--limit", "50", "--json", "--full"}));
    // Asked for without --full, so being equal to the first entry of the uncut list covers the
    // content as well as the order.
    auto last = json_of(orvane({"outputs", long_routine, "--last", "--json"}));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], all[0]);  // newest first, never cut
    // Greater or equal, so two runs that started at the same moment are accepted.
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1]["started_at"], all[i]["started_at"]);
    EXPECT_EQ(json_of(orvane({"outputs", long_routine, "--limit", "1", "--json", "--full"})).size(), 1u);
}

TEST_F(RoutineReads, HtmlReportIsExtractedOrRefused) {
    Result html = orvane({"outputs", "Morning brief", "--html"});
    ASSERT_EQ(html.status, 0) << html.err;
    // Together with the check of the last eight characters this shows that the bare document is
    // printed, with no heading before it or text after it.
    EXPECT_EQ(html.out.substr(0, 15), "<!doctype html>");
    EXPECT_EQ(html.out.substr(html.out.size() - 8), "</html>\n");

    Result none = orvane({"outputs", id_of("Standup prep"), "--html", "--json"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Error: no visual (html) output found in this run\n");
    EXPECT_EQ(none.out, "{\"error\":\"no visual (html) output found in this run\"}\n");
}

TEST_F(RoutineReads, StdoutClosedEarlyEndsQuietly) {
    // The shared seed is too small for this: 3000 rows exceed what a pipe usually holds, so the
    // program is still writing when its reader goes away.
    e2e::TempDir big;
    e2e::seed(big.path(), {"--routines", "3000", "--outputs", "10"});
    e2e::RunOptions opts;
    opts.close_stdout_early = true;
    Result r = e2e::orvane(big.path(), {"list"}, opts);
    // Two endings are fine: the program notices the failed write and exits with 0, or the signal
    // ends it, reported as 128 + 13 = 141.
    EXPECT_TRUE(r.status == 0 || r.status == 128 + SIGPIPE) << r.status;
    EXPECT_EQ(r.err, "");
}

// ---- opening the database ----

TEST(OpenDb, MissingDataOrHomeOrNotADatabase) {
    // The directory exists but is left unseeded, so the only thing absent is orvane.db itself.
    e2e::TempDir dir;
    Result r = e2e::orvane(dir.path(), {"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: no Orvane data found at " + (dir.path() / "orvane.db").string() +
                         "\nInstall the Orvane app and launch it once, then try again.\n");

    // Both variables must go, since either one would be enough to find a data directory.
    e2e::RunOptions no_home;
    no_home.unset = {"HOME", "ORVANE_DATA_DIR"};
    r = e2e::run(ORVANE_BIN, {"list", "--json"}, no_home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: could not resolve the home directory (HOME is not set)\n");
    EXPECT_EQ(r.out, "{\"error\":\"could not resolve the home directory (HOME is not set)\"}\n");

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(dir.path() / "orvane.db") << "this is not a database, just text that is long enough\n";
    r = e2e::orvane(dir.path(), {"list", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: database error: file is not a database\n");
    EXPECT_EQ(r.out, "{\"error\":\"database error: file is not a database\"}\n");
}

TEST(OpenDb, EmptyDataDirVariableFallsBackToHome) {
    e2e::TempDir home;
    e2e::RunOptions opts;
    // An empty value must count as unset and not as an empty path. HOME points to an empty folder,
    // so the run cannot pick up the data of whoever runs the test.
    opts.env = {{"ORVANE_DATA_DIR", ""}, {"HOME", home.path().string()}};
    Result r = e2e::run(ORVANE_BIN, {"list"}, opts);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(home.path().string() + "/Library/Application Support/"), std::string::npos) << r.err;
}

namespace {

// Runs `sql` on the seeded database in `dir` once its routines' system_prompt may be NULL: the
// seed declares the column NOT NULL, so it is rebuilt without the constraint the way an app
// with a looser schema would have it.
void spoil_a_row(const std::filesystem::path& dir, const char* sql) {
    {
        // The block closes this connection before the next one opens. SQLite parses the schema
        // when a connection first needs it, so an edit made through writable_schema takes effect
        // for a fresh connection.
        auto db = orvane::Db::open_readwrite(dir / "orvane.db");
        ASSERT_TRUE(db);
        // replace matches the declaration letter by letter. Should the seed space it differently,
        // nothing changes here, and an update to NULL is then stopped by the constraint and
        // reported by the last assertion.
        ASSERT_TRUE(db->exec("PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = replace(sql, "
                             "'system_prompt TEXT NOT NULL', 'system_prompt TEXT') WHERE name = 'routines';"
                             "PRAGMA writable_schema=OFF;"));
    }
    auto db = orvane::Db::open_readwrite(dir / "orvane.db");
    ASSERT_TRUE(db);
    auto done = db->exec(sql);
    ASSERT_TRUE(done) << sql << ": " << done.error().message;
}

}  // namespace

TEST(OpenDb, BadRowsEndInTheErrorReportNotAPartialDocument) {
    // Both cases damage the same column in different ways. zeroblob(2) is a two-byte blob, and a
    // TEXT column stores a blob as it is, so the reader meets the wrong type and not a short
    // string.
    struct Case {
        const char* name;
        const char* sql;
        const char* error_part;
    } cases[] = {
        // The row is named by its id, so the one to mend can be found.
        {"NULL required", "UPDATE routines SET system_prompt = NULL WHERE name = 'Inbox triage'",
         "could not be read: unexpected NULL value at index: 7, name: system_prompt"},
        {"bytes for text", "UPDATE routines SET system_prompt = zeroblob(2) WHERE name = 'Inbox triage'",
         "could not be read: invalid column type (expected text) at index: 7, name: system_prompt"},
    };
    for (const auto& c : cases) {
        e2e::TempDir dir;
        e2e::seed(dir.path());
        // An ASSERT inside the helper leaves only the helper; this wrapper makes the test stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(spoil_a_row(dir.path(), c.sql));
        std::string id;
        {
            // The id comes straight from the database, as list cannot report it any more. The
            // scope closes the connection before the program opens the file.
            auto db = orvane::Db::open_readwrite(dir.path() / "orvane.db");
            ASSERT_TRUE(db);
            auto ids = orvane::query_rows(*db, "SELECT id FROM routines WHERE name = 'Inbox triage'",
                                          [](orvane::Row& row) { return row.text(0); });
            ASSERT_TRUE(ids && ids->size() == 1u);
            id = ids->front();
        }
        Result r = e2e::orvane(dir.path(), {"list", "--json"});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err.rfind("Error: database error: the row with id \"" + id + "\" ", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.error_part), std::string::npos) << c.name << ": " << r.err;
        // stdout starts with the error object and holds exactly one newline, so no row of this
        // short list was printed before the bad one was met.
        EXPECT_EQ(r.out.rfind("{\"error\":", 0), 0u) << c.name;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.name;
    }
}

TEST(OpenDb, ABadRowAfterPartOfALongListWentOutEndsItsLineThenTheError) {
    // A long list goes out as it is read; a row that cannot be read after part of it went out
    // leaves the array unclosed, ends its line, and the error follows on a line of its own.
    e2e::TempDir dir;
    e2e::seed(dir.path(), {"--routines", "3000", "--outputs", "10"});
    // list goes by ascending id, so the row with the highest id comes last and the rows before it
    // have been read by the time it fails.
    ASSERT_NO_FATAL_FAILURE(
        spoil_a_row(dir.path(), "UPDATE routines SET system_prompt = NULL WHERE id = (SELECT MAX(id) FROM routines)"));
    Result r = e2e::orvane(dir.path(), {"list", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unexpected NULL value at index: 7, name: system_prompt"), std::string::npos) << r.err;
    // More than 65536 bytes cannot be the error line alone, so part of the list did go out.
    ASSERT_GT(r.out.size(), 1u << 16);
    EXPECT_TRUE(r.out.starts_with("[\n  {\n")) << r.out.substr(0, 40);
    // Starting at size - 2 skips the final newline and finds the one before the last line. In
    // "ab\ncd\n", of size 6, the search starts at 4 and stops at 2, and the text from 3 on is
    // "cd\n".
    const std::size_t last_line = r.out.rfind('\n', r.out.size() - 2);
    ASSERT_NE(last_line, std::string::npos);
    EXPECT_TRUE(r.out.substr(last_line + 1).starts_with("{\"error\":\"database error: the row with id"))
        << r.out.substr(last_line + 1);
    EXPECT_FALSE(r.out.substr(0, last_line).ends_with("]")) << "the partial list must stay unclosed";
}
