// The string lists stored as JSON text: the plain form is read without the parser, and every
// other text must come out as the parser reads it.
#include <gtest/gtest.h>

#include "models.h"

namespace orvane {
namespace {

using Strings = std::vector<std::string>;

TEST(StringArray, ReadsEachFormAsTheParserDoes) {
    struct Case {
        const char* text;
        Strings want;
    } cases[] = {
        {"[]", {}},
        {" [ ] ", {}},
        {R"(["a"])", {"a"}},
        {R"([ "a" , "b c" ,"" ])", {"a", "b c", ""}},
        {"[\n\t\"a\",\r\n\"b\"\n]", {"a", "b"}},
        {R"(["a\"b", "c\\d", "\u00e9"])", {"a\"b", "c\\d", "é"}},  // escapes: the parser's work
        {"[\"caf\xC3\xA9\"]", {"café"}},
        {R"(["a", 1])", {}},       // not all strings: empty
        {R"(["a", null])", {}},
        {R"(["a", ["b"]])", {}},
        {R"(["a",])", {}},         // not JSON
        {R"(["a"] x)", {}},
        {R"(["a")", {}},
        {R"("a")", {}},            // JSON, not a list
        {R"({"a": "b"})", {}},
        {"", {}},
        {"[\"a\tb\"]", {}},        // a raw control inside a string is not JSON
        // Decided without the parser, whatever follows what settles it.
        {R"([1, "a"])", {}},
        {R"(["a", 1, "\u00e9"])", {}},
        {R"(["a"] ["b"])", {}},
        {R"(["Marco Rossi", "Alex Kim")", {}},
        {R"(["a", "b)", {}},
        {"   ", {}},
        // Left to the parser once a string needs it, so what follows is still its to judge.
        {R"(["\u00e9", 1])", {}},
        {R"(["a", "\u00e9",])", {}},
        {"[\"a\", \"caf\xC3\xA9\", \"b\"]", {"a", "café", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_string_array(c.text), c.want) << c.text;
        // Read into a list that held more, longer strings: nothing of them is left.
        Strings reused = {"left over from before, long enough to be on the heap", "x", "y", "z", "w"};
        parse_string_array_into(c.text, reused);
        EXPECT_EQ(reused, c.want) << c.text;
    }
}

}  // namespace
}  // namespace orvane
