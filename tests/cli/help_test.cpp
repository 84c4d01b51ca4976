// What --help, `orvane help` and a bare group print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_in_memory.h"

using orvane::testing::run_orvane;

namespace {

TEST(GroupHelp, EveryGroupAloneIsItsHelpAsEveryWayOfAskingIs) {
    const std::vector<std::vector<std::string>> groups = {
        {"flows"}, {"snippets"}, {"memory"}, {"meetings"}, {"library"}, {"tools"},
        {"email"}, {"calendar"}, {"slack"},  {"claude"},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.front());
        auto bare = run_orvane(group);
        EXPECT_EQ(bare.status, 0);
        EXPECT_EQ(bare.err, "");
        auto flag = run_orvane({group.front(), "--help"});
        auto asked = run_orvane({"help", group.front()});
        EXPECT_EQ(flag.status, 0);
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out, flag.out);
        EXPECT_EQ(bare.out, flag.out);
        EXPECT_NE(flag.out.find("\nUsage: orvane " + group.front() + " "), std::string::npos) << flag.out;
    }
}

TEST(GroupHelp, EveryUsageLineNamesTheProgramHoweverTheHelpWasAskedFor) {
    const std::vector<std::vector<std::string>> asks = {
        {"help", "flows", "run"}, {"flows", "run", "--help"}, {"help", "todos", "add"},
        {"help", "email", "search"}, {"help", "list"}, {"help"},
    };
    for (const auto& ask : asks) {
        auto r = run_orvane(ask);
        EXPECT_EQ(r.status, 0) << ask.back();
        auto usage = r.out.find("Usage: ");
        ASSERT_NE(usage, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(usage, 14), "Usage: orvane ") << r.out;
    }
}

}  // namespace
