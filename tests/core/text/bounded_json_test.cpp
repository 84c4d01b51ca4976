// JSON text read with the nesting bound: deep text is refused before any parse, and the
// reason says which fault it was.
#include "bounded_json.h"

#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BoundedJson, ReadsUpToTheLimitAndRefusesDeeper) {
    struct Case {
        std::string text;
        bool ok;
        bool too_deep;
    };
    const std::vector<Case> cases = {
        {nested(kMaxJsonNesting), true, false},
        {nested(kMaxJsonNesting + 1), false, true},
        {nested(100'000), false, true},
        // Brackets inside strings are text, not nesting.
        {"[\"" + std::string(100'000, '[') + "\"]", true, false},
        {"{\"a\": [1, 2", false, false},
        {"", false, false},
        {"[\"a\"] x", false, false},
        {"[\"\\q\"]", false, false},
        {" [\"\\u00e9\", 1e400] ", false, false},
        {" [\"\\u00e9\\n\", 2.5, null] ", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto plain = read_json(c.text);
        auto ordered = read_ordered_json(c.text);
        EXPECT_EQ(plain.has_value(), c.ok);
        EXPECT_EQ(ordered.has_value(), c.ok);
        // The quiet reader accepts exactly what read_json does, as the same value.
        auto quiet = read_json_quietly(c.text);
        ASSERT_EQ(quiet.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*quiet, *plain);
        }
        if (!c.ok) {
            EXPECT_EQ(plain.error().too_deep, c.too_deep);
            EXPECT_FALSE(plain.error().message.empty());
        }
    }
    EXPECT_EQ(read_json(nested(kMaxJsonNesting + 1)).error().message, "arrays and objects nested deeper than 512 levels");
}

}  // namespace
}  // namespace orvane
