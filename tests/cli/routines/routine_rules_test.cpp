/*
 * Checks the limits on the retry cap and the prompt twice: by calling the rule functions directly,
 * and through the CLI11 checks attached to command-line options. The second route must give the
 * same wording with the option's name in front.
 */
#include <gtest/gtest.h>

#include "routines/routine_rules.h"

using namespace orvane;

TEST(RoutineRules, MaxIterationsOneToTwenty) {
    struct Case {
        // Empty when the typed text was no number; the message then quotes the text below instead.
        std::optional<std::uint64_t> n;
        const char* shown;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {1, "1", nullptr},
        {20, "20", nullptr},
        {0, "0", "must be a whole number between 1 and 20, got 0"},
        {21, "21", "must be a whole number between 1 and 20, got 21"},
        {100, "100", "must be a whole number between 1 and 20, got 100"},
        {std::nullopt, "\"five\"", "must be a whole number between 1 and 20, got \"five\""},
    };
    for (const auto& c : cases) {
        auto got = max_iterations_refusal(c.n, c.shown);
        if (c.refusal) {
            ASSERT_TRUE(got.has_value()) << c.shown;
            EXPECT_EQ(*got, c.refusal);
        } else {
            // The optional is read only if the check fails, and then it does hold a message.
            EXPECT_FALSE(got.has_value()) << *got;
        }
    }
}

TEST(RoutineRules, APromptMustSaySomething) {
    struct Case {
        const char* prompt;
        bool refused;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"\t\n", true},
        {"\u3000\u00a0", true},  // Unicode white space counts as blank, as for the MCP tools
        {"Summarise my inbox", false},
        {"  padded  ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(prompt_refusal(c.prompt).has_value(), c.refused) << c.prompt;
}

TEST(RoutineRules, ParserChecksUseTheSameRules) {
    // One parser serves all cases, because CLI11 clears the results of the previous parse when it
    // starts another.
    CLI::App app;
    std::optional<std::uint32_t> max;
    std::optional<std::string> prompt;
    // The check sees the raw text before it is converted, so "abc" gets the rule's message and not
    // a conversion error.
    app.add_option("--max-iterations", max)->check(max_iterations_check());
    app.add_option("--prompt", prompt)->check(prompt_check());
    struct Case {
        std::vector<std::string> args;  // in the order typed
        const char* error;              // nullptr: parses
    } cases[] = {
        {{"--max-iterations", "5"}, nullptr},
        {{"--max-iterations", "0"}, "--max-iterations: must be a whole number between 1 and 20, got 0"},
        {{"--max-iterations", "abc"}, "--max-iterations: must be a whole number between 1 and 20, got abc"},
        {{"--prompt", " "}, "--prompt: must not be empty — say what the routine should do"},
        {{"--prompt", "go"}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> reversed(c.args.rbegin(), c.args.rend());  // CLI11 reads from the back
        try {
            app.parse(reversed);
            // Reached only when parsing did not throw, so a case that names an error fails here.
            EXPECT_EQ(c.error, nullptr) << c.args[1] << " was accepted";
        } catch (const CLI::ParseError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}
