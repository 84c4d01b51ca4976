// A typed "" is a text given empty, for every option that takes a text: it reaches the app's
// request as "", or the command's own rule for an empty text answers it. It is never taken for
// the option left out (which would send a default, or answer "nothing to change").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"
#include "support/todo_rows.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::FakeApp;

// One routine and the to-dos, so that edits find what they change.
constexpr const char* kEmptyTextRoutine = R"(
INSERT INTO routines (id, name, system_prompt, description, cron_expr, created_at, updated_at) VALUES
  ('r-brief', 'Morning brief', 'Summarise my day', 'Weekdays', '0 9 * * 1-5', '2026-07-01T09:00:00Z', '2026-07-01T09:00:00Z');
)";

class EmptyTextOptions : public testing::DataDirTest {
protected:
    void SetUp() override {
        // gtest calls only the most derived SetUp, so the base class's part has to be called by
        // hand, and before the database is seeded.
        DataDirTest::SetUp();
        // A fixed zone, so that nothing a command works out from local time depends on the
        // machine.
        env_.set("TZ", "Europe/Berlin");
        seed_database(testing::kTodoSchema + kEmptyTextRoutine);
    }
};

// Used in failure messages only. The quotes make an empty argument visible: orvane 'edit' 'Morning
// brief' '--name' ''.
std::string shown(const std::vector<std::string>& args) {
    std::string line = "orvane";
    for (const auto& a : args) line += " '" + a + "'";
    return line;
}

TEST_F(EmptyTextOptions, ReachTheAppAsEmptyText) {
    // One command line with a single empty text in it, and the JSON pointer to the place where
    // that text must arrive.
    struct Case {
        std::vector<std::string> args;
        std::string pointer;  // where the text sits in the request
    };
    // Each line also gives what else its command asks for, so that the empty text is the only odd
    // thing about it. Names such as "S" and "F" need not exist, because the app here agrees to
    // everything. Email and calendar requests carry their values one level deeper, under
    // arguments, and with keys of their own: --account arrives as account_email, --pattern as
    // filename_pattern.
    const std::vector<Case> cases = {
        {{"edit", "Morning brief", "--description", ""}, "/params/description"},
        {{"edit", "Morning brief", "--name", ""}, "/params/name"},
        {{"snippets", "add", "--name", "N", "--content", "C", "--keyword", ""}, "/params/keyword"},
        {{"snippets", "edit", "S", "--name", ""}, "/params/name"},
        {{"snippets", "edit", "S", "--keyword", ""}, "/params/keyword"},
        {{"snippets", "edit", "S", "--content", ""}, "/params/content"},
        {{"flows", "connect", "F", "a", "b", "--check", ""}, "/params/check"},
        {{"flows", "set-input", "F", "--ask", "on", "--hint", ""}, "/params/hint"},
        {{"flows", "run", "F", "--input", ""}, "/params/input"},
        {{"flows", "trace", "F", "--run", ""}, "/params/run"},
        {{"email", "search", ""}, "/params/arguments/query"},
        {{"email", "search", "q", "--account", ""}, "/params/arguments/account_email"},
        {{"email", "send", "--to", "a@b.c", "--subject", "s", "--body", "b", "--account", ""},
         "/params/arguments/account_email"},
        {{"email", "attachment", "--message-id", "", "--attachment-id", "a", "--output", "/tmp"},
         "/params/arguments/message_id"},
        {{"email", "attachment", "--message-id", "m", "--attachment-id", "", "--output", "/tmp"},
         "/params/arguments/attachment_id"},
        {{"email", "attachment", "--query", "", "--pattern", "p", "--output", "/tmp"}, "/params/arguments/query"},
        {{"email", "attachment", "--query", "q", "--pattern", "", "--output", "/tmp"},
         "/params/arguments/filename_pattern"},
        {{"email", "attachment", "--message-id", "m", "--attachment-id", "a", "--output", ""},
         "/params/arguments/output_folder"},
        {{"calendar", "today", "--account", ""}, "/params/arguments/account_email"},
        {{"claude", "terminal", ""}, "/params/prompt"},
        {{"claude", "terminal", "P", "--dir", ""}, "/params/dir"},
        {{"claude", "browser", "P", "--url", ""}, "/params/url"},
        {{"goal", "G", "--dir", ""}, "/params/dir"},
    };
    for (const auto& c : cases) {
        // A new app for each case, listening before the command starts, so that its list of
        // requests holds this case's alone. It is gone at the end of the round, before the next
        // one takes the same socket path.
        FakeApp app(dir_ / "cli.sock", [](const json&) { return FakeApp::ok(json::object()); });
        auto r = testing::run_orvane(c.args);
        EXPECT_EQ(r.status, 0) << shown(c.args) << ": " << r.err;
        auto sent = app.requests();
        // Stops the test when nothing was sent, since the lines below read sent[0].
        ASSERT_EQ(sent.size(), 1u) << shown(c.args);
        const json::json_pointer at(c.pointer);
        // Asked before the value is read: indexing by a pointer would add a missing key as null,
        // and an option left out could no longer be told from one sent as null.
        ASSERT_TRUE(sent[0].contains(at)) << shown(c.args) << " sent " << sent[0].dump();
        // Null is not enough here; the value has to be the empty string.
        EXPECT_EQ(sent[0][at], "") << shown(c.args) << " sent " << sent[0].dump();
    }
}

// Where a command has a rule for an empty text, "" meets that rule: the answer names what was
// typed, and nothing is sent.
TEST_F(EmptyTextOptions, MeetTheCommandsRuleForEmptyText) {
    // The error is a piece of the expected message, not the whole of it.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The rest of each line is valid, so the empty text alone can cause the refusal. The time zone
    // case of `create`, for one, has a good cron expression beside it.
    const std::vector<Case> cases = {
        {{"create", "--name", "N", "--prompt", "P", "--schedule", ""}, "could not understand schedule \"\""},
        {{"create", "--name", "N", "--prompt", "P", "--cron", ""}, "invalid cron expression \"\""},
        {{"create", "--name", "N", "--prompt", "P", "--cron", "0 9 * * *", "--timezone", ""}, "unknown time zone \"\""},
        {{"edit", "Morning brief", "--prompt", ""}, "--prompt: must not be empty"},
        {{"edit", "Morning brief", "--schedule", ""}, "could not understand schedule \"\""},
        {{"edit", "Morning brief", "--cron", ""}, "invalid cron expression \"\""},
        {{"edit", "Morning brief", "--timezone", ""}, "unknown time zone \"\""},
        {{"todos", "add", "Buy", "--due", ""}, "a due date is required"},
        {{"todos", "add", "Buy", "--priority", ""}, "got \"\""},
        {{"todos", "edit", testing::kMilk, "--text", ""}, "the new to-do text is empty"},
        {{"todos", "edit", testing::kMilk, "--due", ""}, "a due date is required"},
        {{"todos", "edit", testing::kMilk, "--priority", ""}, "got \"\""},
        {{"flows", "create", "--name", "N", "--schedule", "0 8 * * *", "--timezone", ""}, "unknown time zone \"\""},
        {{"notify", "B", "--link", ""}, "--link must be"},
        {{"tools", "call", "x", "--args", ""}, "--args is not valid JSON"},
    };
    for (const auto& c : cases) {
        // The app is up and would say yes to anything, so a failure has to come from the command
        // itself and not from a missing app.
        FakeApp app(dir_ / "cli.sock", [](const json&) { return FakeApp::ok(json::object()); });
        auto r = testing::run_orvane(c.args);
        // Any status but 0 will do; the message shows which rule answered.
        EXPECT_NE(r.status, 0) << shown(c.args);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << shown(c.args) << ": " << r.err;
        EXPECT_TRUE(app.requests().empty()) << shown(c.args);
    }
}

}  // namespace
}  // namespace orvane
