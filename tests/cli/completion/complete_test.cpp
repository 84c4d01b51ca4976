// What the completion entry point offers at the cursor, against the program's own tree with
// names from stand-in sources.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "completion/complete.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace orvane::completion;
using orvane::docgen::CommandDoc;

namespace {

// The tree is described once and shared by the tests as a constant, so the references handed to
// complete() stay valid for the whole run.
const CommandDoc& program() {
    static const CommandDoc root = orvane::docgen::describe_program();
    return root;
}

// Counts how often the name lists are fetched, so a test can tell a completion that needed no
// names from one that fetched them and threw them away.
struct Asked {
    int routines = 0, flows = 0, snippets = 0;
};

// The lambdas hold a reference to `asked`, so it must outlive the returned sources. "Morning
// brief" and "Moon" share the prefix "Mo" while "Inbox triage" stands apart, which lets a prefix
// test expect two names, one or none.
NameSources sources(Asked& asked) {
    return {
        [&] { ++asked.routines; return std::vector<std::string>{"Morning brief", "Inbox triage", "Moon"}; },
        [&] { ++asked.flows; return std::vector<std::string>{"Weekly newsletter"}; },
        [&] { ++asked.snippets; return std::vector<std::string>{"Signature", "Reply opener"}; },
    };
}

using Words = std::vector<std::string>;

}  // namespace

TEST(Complete, OffersWhatStandsAtTheCursor) {
    const Words routines = {"Morning brief", "Inbox triage", "Moon"};
    // The last word of a case is the one being completed, and an empty last word means the cursor
    // follows a space. In {"run", "--engine", "api", ""} the word "api" is used up by --engine, so
    // the routine is still open and its names are offered. In {"show", "Morning brief", ""} the
    // one routine is already given, so nothing is. Results keep the order of their source: "high",
    // "medium", "low" is not alphabetical.
    const std::vector<std::pair<Words, Words>> cases = {
        {{"fl"}, {"flows"}},
        {{"flows", "add-s"}, {"add-step"}},
        {{"list", "--js"}, {"--json"}},
        {{"show", ""}, routines},
        {{"show", "Mo"}, {"Morning brief", "Moon"}},
        {{"show", "Morning brief", ""}, {}},  // one routine only
        {{"run", "--engine", ""}, {"api", "claude"}},
        {{"run", "--engine", "api", ""}, routines},  // an option's value is not the routine
        {{"run", "--engine=api", "I"}, {"Inbox triage"}},
        {{"todos", "add", "Buy", "milk", "--priority", ""}, {"high", "medium", "low"}},
        {{"todos", "edit", "x", "--priority", "m"}, {"medium"}},
        {{"notify", "--kind", "r"}, {"routine_output"}},
        {{"flows", "show", ""}, {"Weekly newsletter"}},
        {{"flows", "add-step", "Weekly newsletter", "I"}, {"Inbox triage"}},
        {{"flows", "connect", "Weekly newsletter", ""}, {}},  // steps are not named here
        {{"snippets", "delete", "S"}, {"Signature"}},
        {{"create", "--name", ""}, {}},              // a free value
        {{"decide", "--state-file", ""}, {}},        // a path: the shell offers files
        {{"todos", "add", ""}, {}},                  // free text
        {{"help", "flows", "add"}, {"add-step"}},
        {{"help", "nope", ""}, {}},
        {{"help", "help", ""}, {}},
    };
    for (const auto& [words, want] : cases) {
        Asked asked;
        std::string typed;
        // Brackets make an empty last word visible in a failure, as in [run][--engine][].
        for (const auto& w : words) typed += "[" + w + "]";
        EXPECT_EQ(complete(program(), words, sources(asked)), want) << typed;
    }
}

TEST(Complete, EveryRoutineCommandOffersRoutineNames) {
    // A fresh counter for each command makes the count of 1 mean one fetch per completion, not one
    // over the whole loop.
    for (const char* cmd : {"show", "outputs", "edit", "delete", "enable", "disable", "run"}) {
        Asked asked;
        EXPECT_EQ(complete(program(), {cmd, "In"}, sources(asked)), Words{"Inbox triage"}) << cmd;
        EXPECT_EQ(asked.routines, 1) << cmd;
    }
}

TEST(Complete, HelpOffersTheCommandsButItself) {
    Asked asked;
    auto names = complete(program(), {"help", ""}, sources(asked));
    // Asserted, not just expected, so that front() below is not reached with a list of the wrong
    // size. The one name missing is "help" itself.
    ASSERT_EQ(names.size(), program().subcommands.size() - 1);
    EXPECT_EQ(names.front(), "list");
    EXPECT_EQ(std::find(names.begin(), names.end(), "help"), names.end());
    // Command names come from the tree, so completing them must not fetch any user names.
    EXPECT_EQ(asked.routines + asked.flows + asked.snippets, 0);
}

// One counter runs through the three calls. The free value after --name fetches nothing, "flows
// show" fetches flows and "show" fetches routines, which leaves one, one and zero.
TEST(Complete, AsksOnlyTheSourceItNeeds) {
    Asked asked;
    complete(program(), {"create", "--name", ""}, sources(asked));
    complete(program(), {"flows", "show", ""}, sources(asked));
    complete(program(), {"show", ""}, sources(asked));
    EXPECT_EQ(asked.flows, 1);
    EXPECT_EQ(asked.routines, 1);
    EXPECT_EQ(asked.snippets, 0);
}

TEST(Complete, NamesWithLineBreaksAreLeftOutAndDuplicatesOnce) {
    // "Two\nlines" also starts with "Tw", so it is the line break that drops it and not the
    // prefix.
    NameSources odd{[] { return Words{"Two\nlines", "Twin", "Twin"}; }, {}, {}};
    EXPECT_EQ(complete(program(), {"show", "Tw"}, odd), Words{"Twin"});
    EXPECT_EQ(complete(program(), {"flows", "show", ""}, odd), Words{});  // no source: nothing
}

// An app that takes the connection and never answers must not hold the TAB up.
TEST(Complete, AnAppThatDoesNotAnswerGivesNothingQuickly) {
    ::orvane::testing::TempDir temp("orvane-complete");
    const auto& dir = temp.path();
    // A bare socket plays the app here, because the test needs one that connects and then stays
    // silent.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = (dir / "cli.sock").string();
    // Strictly less, so that at least one zero byte of the cleared address remains after the
    // copied path to end it.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::copy(path.begin(), path.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // There is no accept() call: the kernel completes connections into the backlog by itself. The
    // client therefore connects without error and is left waiting for a reply.
    ASSERT_EQ(::listen(fd, 4), 0);
    ::orvane::testing::ScopedEnv env("ORVANE_DATA_DIR", dir.string());
    // The steady clock is not moved by changes to the system time, so the bounds below measure
    // real waiting.
    auto start = std::chrono::steady_clock::now();
    auto names = program_sources().flows();
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(names.empty());
    EXPECT_LT(waited, std::chrono::milliseconds(800));
    EXPECT_GE(waited, std::chrono::milliseconds(250));  // it did wait for an answer
    ::close(fd);
}
