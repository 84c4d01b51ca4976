// The hidden completion entry point as the shell scripts call it: routine names from a seeded
// database, flow and snippet names from the running app, nothing (and no error) otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "e2e_support.h"
#include "support/text_files.h"

using e2e::Result;

namespace {

using orvane::testing::lines_of;

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(CompleteE2e, RoutineNamesComeFromTheDatabase) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    Result all = e2e::orvane(dir.path(), {"__complete", "show", ""});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    auto names = lines_of(all.out);
    EXPECT_TRUE(has(names, "Morning brief")) << all.out;
    EXPECT_TRUE(has(names, "Inbox triage")) << all.out;
    Result some = e2e::orvane(dir.path(), {"__complete", "run", "--engine", "api", "Morning b"});
    EXPECT_EQ(some.out, "Morning brief\n");
    // No app running: flow names are not offered, and nothing is reported.
    Result flows = e2e::orvane(dir.path(), {"__complete", "flows", "show", ""});
    EXPECT_EQ(flows.status, 0);
    EXPECT_EQ(flows.out, "");
    EXPECT_EQ(flows.err, "");
}

TEST(CompleteE2e, FlowAndSnippetNamesComeFromTheApp) {
    e2e::TempDir dir;
    e2e::seed(dir.path());
    e2e::StandinApp app(dir.path());
    ASSERT_TRUE(app.ready());
    ASSERT_EQ(e2e::orvane(dir.path(), {"flows", "create", "--name", "Weekly newsletter"}).status, 0);
    Result flows = e2e::orvane(dir.path(), {"__complete", "flows", "run", "Week"});
    EXPECT_EQ(flows.out, "Weekly newsletter\n") << flows.err;
    ASSERT_EQ(e2e::orvane(dir.path(), {"snippets", "add", "--name", "Sign off", "--keyword", ";so", "--content", "Best"})
                  .status,
              0);
    Result snippets = e2e::orvane(dir.path(), {"__complete", "snippets", "delete", "Sign o"});
    EXPECT_EQ(snippets.out, "Sign off\n") << snippets.err;
}

TEST(CompleteE2e, NoDataNoNamesNoError) {
    e2e::TempDir dir;
    Result r = e2e::orvane(dir.path(), {"__complete", "show", ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Not a command: help lists no such thing.
    Result help = e2e::orvane(dir.path(), {"--help"});
    EXPECT_EQ(help.out.find("__complete"), std::string::npos);
}
