// How --content "-" reads standard input, the refusals that end a verb before anything is sent,
// and what each verb prints of the app's answers. Which request a verb sends is the operations'
// test.
#include "snippets/snippet_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client.h"
#include "output.h"
#include "protocol.h"
#include "snippets/read_content.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

// A pipe whose read end holds `bytes`, closed for writing.
struct PipeIn {
    // The read end, owned by this object and closed by its destructor. It starts at -1, a value no
    // open descriptor has.
    int fd = -1;
    // The bytes are written before anybody reads, so they must fit the pipe's buffer or the write
    // would block for good. The tests pass at most a few bytes. Closing the write end afterwards
    // is what lets the reader reach end of file instead of waiting for more.
    explicit PipeIn(const std::string& bytes) {
        int p[2];
        if (::pipe(p) != 0) throw std::runtime_error("pipe");
        // A short write counts as a failure too, since the test would then run on other bytes than
        // it names. For an empty string, write returns 0 and matches the size.
        if (::write(p[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("write");
        ::close(p[1]);
        fd = p[0];
    }
    // read_content gets the bare number, so the object must outlive the call. A copy would close
    // the same descriptor twice, so keep it as a named local.
    ~PipeIn() { ::close(fd); }
};

// End of file before the first byte is a successful read of "", not an error.
TEST(SnippetContent, EmptyStdinIsEmptyText) {
    PipeIn empty("");
    auto blank = read_content("-", empty.fd);
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, "");  // the app decides about empty text
}

TEST(SnippetContent, BadStdinEndsBeforeSending) {
    const std::string utf8 = "the text on stdin is not valid UTF-8. Pipe text, or pass it with --content \"...\".";
    // Four ways to break UTF-8: \xe9 opens a three-byte sequence but a newline follows, \xff can
    // start nothing, \xc3 is cut off by the end of input, and \xed\xa0\x80 encodes the surrogate
    // U+D800. std::string keeps the raw bytes.
    for (std::string bytes : {std::string("caf\xe9\n"), std::string("\xff"), std::string("ok\xc3"),
                              std::string("\xed\xa0\x80")}) {
        PipeIn in(bytes);
        auto r = read_content("-", in.fd);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), utf8);
    }
    // A directory cannot be read as a stream: the system's reason is named.
    int dir = ::open("/", O_RDONLY);
    // Opening a directory read-only succeeds, so the error under test comes from the later read.
    ASSERT_GE(dir, 0);
    auto r = read_content("-", dir);
    ::close(dir);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message().starts_with("could not read the snippet text from stdin: ")) << r.error().message();
    // Being longer than the prefix proves that a reason follows, without tying the test to the
    // system's wording.
    EXPECT_GT(r.error().message().size(), std::string("could not read the snippet text from stdin: ").size());
}

// /dev/zero has no end, so this returns only because the reader gives up by itself. Zero bytes are
// valid UTF-8, which leaves the size as the one ground for refusal.
TEST(SnippetContent, EndlessStdinStopsAtTheCap) {
    int zero = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    auto r = read_content("-", zero);
    ::close(zero);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "could not read the snippet text from stdin: it holds more than 16 MiB, the most orvane reads from a "
              "file or stdin");
}

// ---- verbs against a scripted app ---------------------------------------------------------

class SnippetVerbs : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so any setup added here
        // belongs after this check.
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        DataDirTest::TearDown();
    }
    struct Run {
        int status;
        std::string out, err;
    };
    // Runs the verb in memory; standard input is no terminal.
    Run run(SnippetsCommand command, const SnippetsArgs& args, const ::orvane::testing::RunInput& input = {}) {
        // Calls run_snippets directly with filled-in arguments, so no command line is parsed. The
        // references captured by the lambda hold because it runs within this call.
        auto r = ::orvane::testing::run_with_io([&] { return run_snippets(command, args); }, input);
        return {r.status, r.out, r.err};
    }
    // Where a test places its FakeApp. A test that builds none leaves nothing listening here,
    // which is how the app counts as not running.
    fs::path socket() const { return dir_ / "cli.sock"; }
};

// With json set, the failure is told twice: as a sentence on stderr and as an error object on
// stdout, so a script reading stdout still gets valid JSON.
TEST_F(SnippetVerbs, AppNotRunningIsReportedOnce) {
    SnippetsArgs a;
    a.json = true;
    Run r = run(SnippetsCommand::List, a);
    EXPECT_EQ(r.status, 1);
    // Taken from ClientError itself, so the test checks where the message goes and not how it is
    // worded.
    std::string message = ClientError{ClientError::NotRunning{}}.message();
    EXPECT_EQ(r.err, "Error: " + message + "\n");
    EXPECT_EQ(r.out, dump_compact(json{{"error", message}}) + "\n");
}

TEST_F(SnippetVerbs, AppRefusalsPassThroughUnchanged) {
    // The command passes the keyword "sig" while the refusal says ";sig", so the expected text can
    // only be the app's own.
    FakeApp app(socket(), [](const json&) { return FakeApp::refuse("The keyword \";sig\" is already used by \"Sig\"."); });
    SnippetsArgs a;
    a.name = "n";
    a.keyword = "sig";
    a.content = "x";
    Run r = run(SnippetsCommand::Add, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: The keyword \";sig\" is already used by \"Sig\".\n");
    // Without json, stdout stays empty on failure.
    EXPECT_EQ(r.out, "");
}

TEST_F(SnippetVerbs, ShowJsonPrintsTheSnippetMemberOrNull) {
    json reply = {{"snippet", {{"name", "A"}, {"content", "x"}}}, {"extra", 1}};
    // reply is captured by reference, so the assignments below change what the same running app
    // answers next.
    FakeApp app(socket(), [&](const json&) { return FakeApp::ok(reply); });
    SnippetsArgs a;
    a.snippet = "A";
    a.json = true;
    // The sibling member "extra" must not appear: just the snippet is printed, not the whole
    // answer.
    EXPECT_EQ(run(SnippetsCommand::Show, a).out, dump_pretty(reply["snippet"]) + "\n");
    reply = {{"other", true}};
    EXPECT_EQ(run(SnippetsCommand::Show, a).out, "null\n");
    a.json = false;
    // An array has no members to look up. The plain view then falls back to a placeholder name and
    // still exits 0.
    reply = json::array();
    Run odd = run(SnippetsCommand::Show, a);
    EXPECT_EQ(odd.status, 0);
    EXPECT_TRUE(odd.out.starts_with("(unnamed)\n")) << odd.out;
}

TEST_F(SnippetVerbs, OffPrintsWhatTheAppSays) {
    // The answer contradicts the request on purpose: the verb asks for off and the app says on.
    // The printed sentence must follow the answer.
    FakeApp app(socket(), [](const json&) { return FakeApp::ok({{"snippets_enabled", true}}); });
    Run r = run(SnippetsCommand::Off, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Snippets are on. Type a keyword anywhere and the app pastes the text.\n");
    ASSERT_EQ(app.requests().size(), 1u);
    EXPECT_EQ(app.requests()[0].at("params"), (json{{"enabled", false}}));
}

TEST_F(SnippetVerbs, ForcedDeleteShowsThenDeletesOnOneConnection) {
    FakeApp app(socket(), [](const json& request) {
        // One handler serves both steps of a delete: the show gets a record, anything else gets
        // the delete's answer.
        if (request.at("cmd") == "snippets_show") return FakeApp::ok({{"snippet", {{"name", "Sig"}, {"keyword", ";sig"}}}});
        return FakeApp::ok({{"name", "Sig"}, {"deleted", "id-1"}});
    });
    SnippetsArgs a;
    a.snippet = "sig";
    a.force = true;
    Run r = run(SnippetsCommand::Delete, a);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Deleted \"Sig\" (id: id-1)\n");
    EXPECT_EQ(r.err, "");
    // The count covers both requests below, so a second connection for the delete would fail here.
    EXPECT_EQ(app.connections(), 1);
    auto requests = app.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].at("cmd"), "snippets_show");
    EXPECT_EQ(requests[1].at("cmd"), "snippets_delete");
    // The delete repeats "sig" as typed; it does not switch to the name "Sig" that the show
    // returned.
    EXPECT_EQ(requests[1].at("params"), (json{{"snippet", "sig"}}));
}

// Without force and without a terminal there is nobody to ask. The show is still sent, because the
// error names the snippet as "Signature" where the user typed "sig", and the delete is held back.
TEST_F(SnippetVerbs, DeleteWithoutTerminalRefusesWithTheResolvedName) {
    FakeApp app(socket(), [](const json&) { return FakeApp::ok({{"snippet", {{"name", "Signature"}, {"keyword", ";sig"}}}}); });
    SnippetsArgs a;
    a.snippet = "sig";
    Run r = run(SnippetsCommand::Delete, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: deleting the snippet \"Signature\" needs confirmation, rerun with --force\n");
    ASSERT_EQ(app.requests().size(), 1u);
    EXPECT_EQ(app.requests()[0].at("cmd"), "snippets_show");
}

TEST_F(SnippetVerbs, ContentDashReadsTheCommandsStandardInputByteForByte) {
    FakeApp app(socket(), [](const json&) { return FakeApp::ok({{"snippet", {{"name", "n"}, {"keyword", ";k"}}}}); });
    ::orvane::testing::RunInput input;
    // Leading spaces, CRLF, a tab, a blank line, non-ASCII letters and a final newline: trimming,
    // newline conversion or re-encoding would each alter this text.
    input.stdin_text = "  Best,\r\n\tAlex\n\nmore \u2014 \u00fcn\u00efcode\n";
    for (SnippetsCommand command : {SnippetsCommand::Add, SnippetsCommand::Edit}) {
        SnippetsArgs a;
        a.snippet = "s";
        a.name = "n";
        a.keyword = "k";
        a.content = "-";
        // The app keeps its requests across both rounds, so the check is relative: the count goes
        // from 0 to 1 for the add, then from 1 to 2 for the edit.
        std::size_t before = app.requests().size();
        Run r = run(command, a, input);
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(app.requests().size(), before + 1);
        EXPECT_EQ(app.requests().back().at("params").at("content"), input.stdin_text);
    }
}

TEST_F(SnippetVerbs, AnEditThatChangesNothingIsRefusedBeforeTheApp) {
    // This app would accept an edit, so the refusal below has to come from the command.
    FakeApp app(socket(), [](const json&) { return FakeApp::ok(json::object()); });
    SnippetsArgs a;
    a.snippet = ";sig";
    Run r = run(SnippetsCommand::Edit, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Nothing to change. Pass --name, --keyword or --content.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(SnippetVerbs, AmbiguousDeleteFailsBeforeAnyPrompt) {
    const std::string refusal = "several snippets match \"Greeting\", pick one by id:\n  a1  Greeting\n  b2  Greeting";
    FakeApp app(socket(), [&](const json&) { return FakeApp::refuse(refusal); });
    SnippetsArgs a;
    a.snippet = "Greeting";
    // Force skips the confirmation but not the show, and the show is what the app refuses. The
    // single request proves that no delete followed.
    a.force = true;
    Run r = run(SnippetsCommand::Delete, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + refusal + "\n");
    EXPECT_EQ(app.requests().size(), 1u);
}

}  // namespace
}  // namespace orvane
