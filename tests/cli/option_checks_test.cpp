/*
 * Checks how typed whole numbers are judged, first by calling whole_number_refusal directly and
 * then through a CLI11 option that uses whole_number_capped. Both refuse text that is not a whole
 * number with the same wording, but a number too large to hold is brought down to a limit instead
 * of being refused.
 */
#include <gtest/gtest.h>

#include "option_checks.h"

using namespace orvane;

TEST(WholeNumberRefusal, SaysWhatIsNeededAndWhatWasGiven) {
    struct Case {
        std::string typed;
        std::uint64_t min;
        std::optional<std::uint64_t> max;
        const char* refusal;  // nullptr: accepted
        const char* read_as;
    } cases[] = {
        {"abc", 0, std::nullopt, "needs a whole number of 0 or more, got \"abc\"", nullptr},
        {"-1", 0, std::nullopt, "needs a whole number of 0 or more, got \"-1\"", nullptr},
        {"2.5", 0, std::nullopt, "needs a whole number of 0 or more, got \"2.5\"", nullptr},
        {"", 0, std::nullopt, "needs a whole number of 0 or more, got \"\"", nullptr},
        {"0", 1, 20, "needs a whole number from 1 to 20, got \"0\"", nullptr},
        {"21", 1, 20, "needs a whole number from 1 to 20, got \"21\"", nullptr},
        {"7", 0, std::nullopt, nullptr, "7"},
        {"007", 0, std::nullopt, nullptr, "7"},
        {"99999999999999999999999", 0, std::nullopt, nullptr, "18446744073709551615"},
    };
    // Taken by value because the check may rewrite c.typed in place. Accepted text comes back in
    // plain form, so "007" is read as "7", and a number beyond 64 bits becomes the largest
    // std::uint64_t.
    for (auto c : cases) {
        auto refusal = whole_number_refusal(c.typed, c.min, c.max);
        if (c.refusal) {
            ASSERT_TRUE(refusal.has_value()) << c.typed;
            EXPECT_EQ(*refusal, c.refusal);
        } else {
            EXPECT_FALSE(refusal.has_value()) << *refusal;
            EXPECT_EQ(c.typed, c.read_as);
        }
    }
}

TEST(WholeNumberCapped, ClampsLargeNumbersInsteadOfFailing) {
    CLI::App app;
    std::uint64_t limit = 5;
    // A transform changes the text before CLI11 converts it, so 300 reaches limit as 255 and the
    // 23-digit number never overflows the conversion.
    app.add_option("--limit", limit)->transform(whole_number_capped(255));
    struct Case {
        const char* typed;
        std::uint64_t want;
    } cases[] = {{"3", 3}, {"300", 255}, {"99999999999999999999999", 255}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {c.typed, "--limit"};  // CLI11 reads the vector backwards
        app.parse(args);
        EXPECT_EQ(limit, c.want) << c.typed;
    }
    std::vector<std::string> bad = {"abc", "--limit"};
    try {
        app.parse(bad);
        // Reached only if parse did not throw; without it, accepting "abc" would pass unnoticed.
        ADD_FAILURE() << "abc was accepted";
    } catch (const CLI::ValidationError& e) {
        EXPECT_EQ(std::string(e.what()), "--limit: needs a whole number of 0 or more, got \"abc\"");
    }
}
