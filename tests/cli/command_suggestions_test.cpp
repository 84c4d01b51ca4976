/*
 * Pins how close two words count as being and how an unknown command is answered. The first test
 * fixes the distances, the second the full message, including its wording for one suggestion, two,
 * or none.
 */
#include <gtest/gtest.h>

#include "command_suggestions.h"

using namespace orvane;

// Swapping two neighbours costs one step, not two: "shwo" to "show" is 1. "flows" to "slack" is 4
// because just the "l" in second place stays.
TEST(EditDistance, CountsInsertsDeletesReplacesAndSwaps) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t want;
    } cases[] = {
        {"lst", "list", 1}, {"mcpp", "mcp", 1}, {"lsit", "list", 1}, {"shwo", "show", 1},
        {"list", "list", 0}, {"", "abc", 3},    {"flows", "slack", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(edit_distance(c.a, c.b), c.want) << c.a << " " << c.b;
}

// Distance alone does not decide. "me" is two steps from "mcp" but four from "memory", yet the
// names that begin with "me" are the ones offered.
TEST(UnknownCommandMessage, SuggestsTheNearestNames) {
    const std::vector<std::string> top = {"list", "show", "outputs", "create", "edit", "delete", "mcp", "memory",
                                          "meetings", "todos", "tools", "library", "skill", "slack"};
    const std::vector<std::string> todos = {"list", "today", "overdue", "show", "add", "done", "prompt"};
    struct Case {
        const char* typed;
        const char* parent;
        const std::vector<std::string>* names;
        const char* want;
    } cases[] = {
        {"lst", "orvane", &top, "unknown command \"lst\" for \"orvane\" — did you mean \"list\"?"},
        {"mcpp", "orvane", &top, "unknown command \"mcpp\" for \"orvane\" — did you mean \"mcp\"?"},
        {"lst", "orvane todos", &todos, "unknown command \"lst\" for \"orvane todos\" — did you mean \"list\"?"},
        {"todo", "orvane", &top, "unknown command \"todo\" for \"orvane\" — did you mean \"todos\"?"},
        {"me", "orvane", &top, "unknown command \"me\" for \"orvane\" — did you mean \"memory\" or \"meetings\"?"},
        {"zzzzzz", "orvane", &top, "unknown command \"zzzzzz\" for \"orvane\"\nRun `orvane --help` to see its commands."},
    };
    for (const auto& c : cases) EXPECT_EQ(unknown_command_message(c.typed, c.parent, *c.names), c.want) << c.typed;
}
