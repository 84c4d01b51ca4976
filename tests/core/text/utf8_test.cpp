#include <gtest/gtest.h>

#include "utf8.h"

using namespace orvane;

TEST(IsValidUtf8, AcceptsWellFormedRejectsTheRest) {
    struct Case {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii, long enough to take the eight-byte path", true},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\xA5", true},
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {"abcdefgh\xFF", false},              // bad byte after an ASCII run
        {"\xC0\xAF", false},                  // overlong "/"
        {"\xE0\x80\xAF", false},              // overlong, three bytes
        {"\xED\xA0\x80", false},              // surrogate
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
        {"\x80", false},                      // stray continuation
        {"\xE2\x80", false},                  // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

TEST(IsValidUtf8, FindsOneBadOrWideByteAtAnyPlace) {
    // ASCII is settled four words then a word at a time, the last word overlapping the one
    // before: a byte from 0x80 up anywhere, at every length around a word and around two blocks
    // of four, must still reach the full check.
    for (std::size_t len = 1; len <= 80; ++len) {
        for (std::size_t at = 0; at < len; ++at) {
            std::string text(len, 'a');
            text[at] = '\xFF';
            ASSERT_FALSE(is_valid_utf8(text)) << "length " << len << ", at " << at;
            text.replace(at, 1, "\xC3\xA9");
            ASSERT_TRUE(is_valid_utf8(text)) << "length " << len << ", at " << at;
            text.erase(at + 1, 1);  // the lead byte alone
            ASSERT_FALSE(is_valid_utf8(text)) << "length " << len << ", at " << at;
        }
    }
}

TEST(CharCount, CountsScalarValuesAndPrefixesByThem) {
    std::string_view s = "a\xC3\xA9\xE2\x80\x94\xF0\x9F\x93\xA5z";  // a é — 📥 z
    EXPECT_EQ(char_count(s), 5u);
    // The characters take 1, 2, 3, 4 and 1 bytes, 11 in total, so two end at byte 3 and four at
    // byte 10. Asking for more than there are gives the full length.
    EXPECT_EQ(byte_prefix(s, 0), 0u);
    EXPECT_EQ(byte_prefix(s, 2), 3u);
    EXPECT_EQ(byte_prefix(s, 4), 10u);
    EXPECT_EQ(byte_prefix(s, 99), s.size());
}

TEST(CheckText, FindsWhatIsNotPlainAtAnyPlace) {
    // Plain is ASCII from the space up, DEL included, without quotes or backslashes; text is
    // looked at sixteen bytes, then eight, then one at a time, the last look overlapping.
    auto plain_byte = [](unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; };
    const std::string bytes[] = {"\"", "\\", "\x1f", "\n", std::string(1, '\0'), "\x7f", "\xFF", "\xC3\xA9"};
    for (std::size_t len = 0; len <= 40; ++len) {
        const std::string base(len, 'a');
        EXPECT_TRUE(check_text(base).plain && check_text(base).valid) << "length " << len;
        for (std::size_t at = 0; at < len; ++at) {
            for (const std::string& b : bytes) {
                std::string text = base;
                text.replace(at, 1, b);
                bool want_plain = true;
                for (unsigned char c : text) want_plain = want_plain && plain_byte(c);
                const TextCheck got = check_text(text);
                ASSERT_EQ(got.plain, want_plain) << ::testing::PrintToString(text);
                ASSERT_EQ(is_plain_text(text), want_plain) << ::testing::PrintToString(text);
                ASSERT_EQ(got.valid, is_valid_utf8(text)) << ::testing::PrintToString(text);
            }
        }
    }
}
