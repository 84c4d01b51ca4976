// The built program against hostile surroundings: a closed standard descriptor, stored rows
// nested deep or holding bytes that are not UTF-8, a database that is a named pipe, and inputs
// that never end.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db.h"
#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Result;
using nlohmann::json;

// Tail shared by the three refusals in the endless-input test. They are compared as whole strings,
// so any change to the program's wording must be made here too.
const std::string kCapReason = "it holds more than 16 MiB, the most orvane reads from a file or stdin";
// The three UTF-8 bytes of U+FFFD, for searching raw output.
const std::string kReplacement = "\xEF\xBF\xBD";

// A seeded data folder whose database a test may change first.
class HostileInput : public ::testing::Test {
protected:
    // GoogleTest builds a fresh fixture for each test, so damage done to one database never
    // reaches the next test.
    void SetUp() override { e2e::seed(dir_.path()); }
    // A failed ASSERT returns from this helper only; the calling test still runs on, already
    // marked as failed.
    void sql(const std::string& statement) {
        // A name before :: is looked up among namespaces and types only, so the member function
        // orvane does not hide the namespace.
        auto db = orvane::Db::open_readwrite(dir_.path() / "orvane.db");
        ASSERT_TRUE(db) << db.error().message;
        auto done = db->exec(statement);
        ASSERT_TRUE(done) << done.error().message << "\n" << statement;
    }
    Result orvane(const std::vector<std::string>& args, e2e::RunOptions opts = {}) {
        return e2e::orvane(dir_.path(), args, std::move(opts));
    }
    // One `orvane mcp` session of tool calls (ids from 1); the answer lines.
    std::vector<json> mcp(const std::vector<std::pair<std::string, json>>& calls) {
        std::string input;
        int id = 0;
        // dump() without an indent escapes newlines inside strings, so each request stays on one
        // line. No initialize request is sent, so two calls should give exactly two answers.
        for (const auto& [tool, args] : calls)
            input += json{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "tools/call"},
                          {"params", {{"name", tool}, {"arguments", args}}}}.dump() + "\n";
        e2e::RunOptions opts;
        opts.input = input;
        Result r = orvane({"mcp"}, opts);
        // EXPECT, because ASSERT's bare return does not compile in a function that returns a
        // value.
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<json> answers;
        std::size_t start = 0;
        // Only text ended by a newline counts as an answer. A line that is not JSON makes parse
        // throw, which fails the test.
        for (std::size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
            answers.push_back(json::parse(r.out.substr(start, nl - start)));
        return answers;
    }
    e2e::TempDir dir_;
};

// With descriptor 2 closed, the app's socket would take it and the running notice would go
// into the request stream.
TEST_F(HostileInput, AClosedStandardErrorIsNotTakenByTheSocket) {
    e2e::StandinApp app(dir_.path());
    ASSERT_TRUE(app.ready());
    // The flow and its step are made with descriptor 2 still open, so only the run below meets the
    // fault.
    ASSERT_EQ(orvane({"flows", "create", "--name", "Weekly"}).status, 0);
    ASSERT_EQ(orvane({"flows", "add-step", "Weekly", "Morning brief"}).status, 0);
    e2e::RunOptions closed;
    // POSIX hands out the lowest free number, so the next descriptor opened would become 2.
    closed.stderr_closed = true;
    Result r = orvane({"flows", "run", "Weekly"}, closed);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("Started \"Weekly\" (run: ")) << r.out;
}

// A stored trigger config nested 100,000 deep is shown as none; every read of it goes on.
TEST_F(HostileInput, ADeepTriggerConfigIsShownAsNoneAndNothingCrashes) {
    // The brackets balance, so these 200,000 characters are well-formed JSON and only the depth is
    // unusual.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    sql("UPDATE routines SET trigger_config = '" + deep + "' WHERE name = 'Inbox triage'");
    Result shown = orvane({"show", "Inbox triage", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(json::parse(shown.out)["trigger_config"].is_null());
    Result listed = orvane({"list", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Stays false if the routine is missing from the list as well as if its config is not null.
    bool found = false;
    for (const auto& r : json::parse(listed.out))
        if (r["name"] == "Inbox triage") found = r["trigger_config"].is_null();
    EXPECT_TRUE(found);

    // json::object() sends {} as the arguments; a default json value would send null.
    auto answers = mcp({{"get_routine", {{"name_or_id", "Inbox triage"}}}, {"list_routines", json::object()}});
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& a : answers) EXPECT_FALSE(a["result"]["isError"].get<bool>()) << a.dump().substr(0, 300);
    // The tool's result is JSON text inside a JSON string, hence the second parse.
    EXPECT_TRUE(json::parse(answers[0]["result"]["content"][0]["text"].get<std::string>())["trigger_config"].is_null());
}

// One name or text holding a byte that is not UTF-8 shows U+FFFD in its place, in text and in
// JSON, and the rest of the list is there.
TEST_F(HostileInput, ABadByteIsShownAsAReplacementAndTheListGoesOn) {
    // The cast keeps the blob's bytes as they are: 4D 6F 72 6E is "Morn", and FF can never occur
    // in UTF-8.
    sql("UPDATE routines SET name = CAST(X'4D6F726EFF' AS TEXT) WHERE name = 'Inbox triage'");
    // Here the bad byte sits mid-word: 42 75, FF, then "y milk".
    sql("UPDATE todos SET text = CAST(X'4275FF79206D696C6B' AS TEXT) WHERE text = 'Buy milk'");
    Result text = orvane({"list"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Morn" + kReplacement), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Morning brief"), std::string::npos);
    Result listed = orvane({"list", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // parse rejects invalid UTF-8, so getting past this line also shows that the bad byte did not
    // reach the JSON.
    auto routines = json::parse(listed.out);
    EXPECT_EQ(routines.size(), 11u);
    Result todos = orvane({"todos", "--json"});
    ASSERT_EQ(todos.status, 0) << todos.err;
    EXPECT_NE(todos.out.find("Bu" + kReplacement + "y milk"), std::string::npos) << todos.out;
    auto answers = mcp({{"list_routines", json::object()}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]["result"]["isError"].get<bool>());
    EXPECT_EQ(json::parse(answers[0]["result"]["content"][0]["text"].get<std::string>()).size(), 11u);
}

TEST_F(HostileInput, ADatabaseThatIsANamedPipeIsRefusedAtOnce) {
    const fs::path db = dir_.path() / "orvane.db";
    // mkfifo fails if the path already exists.
    fs::remove(db);
    ASSERT_EQ(::mkfifo(db.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang.
    Result r = orvane({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: database error: " + db.string() + " is a named pipe (FIFO), not a database file\n");
}

TEST_F(HostileInput, EndlessInputEndsAtTheCapWithAClearError) {
    // /dev/zero never reports an end, so reading to the end would not return.
    Result state = orvane({"decide", "--state-file", "/dev/zero", "--yes-no", "a=Is it?"});
    EXPECT_EQ(state.status, 1);
    EXPECT_EQ(state.err, "Error: Could not read the state file /dev/zero: " + kCapReason + "\n");
    e2e::RunOptions piped;
    // 16,777,217 bytes, one more than the cap: the smallest input that must be refused.
    piped.input = std::string((std::size_t{16} << 20) + 1, 'z');
    // piped is copied into each call, so the run after this one gets the full input again.
    Result content = orvane({"snippets", "add", "--name", "Z", "--keyword", "zz", "--content", "-"}, piped);
    EXPECT_EQ(content.status, 1);
    EXPECT_EQ(content.err, "Error: could not read the snippet text from stdin: " + kCapReason + "\n");
    Result stdin_state = orvane({"decide", "--state-file", "-", "--yes-no", "a=Is it?"}, piped);
    EXPECT_EQ(stdin_state.status, 1);
    EXPECT_EQ(stdin_state.err, "Error: Could not read the state from stdin: " + kCapReason + "\n");
}

TEST_F(HostileInput, StateFileDashIsReadFromStandardInput) {
    e2e::StandinApp app(dir_.path());
    ASSERT_TRUE(app.ready());
    e2e::RunOptions piped;
    piped.input = "The invoice bounced twice; the customer is angry.\n";
    Result r = orvane({"decide", "--state-file", "-", "--yes-no", "urgent=Does this need a reply today?", "--json"},
                      piped);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(json::parse(r.out).contains("answers")) << r.out;
}

}  // namespace
