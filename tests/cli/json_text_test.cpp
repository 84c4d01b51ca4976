#include <gtest/gtest.h>

#include "json_text.h"

using namespace orvane;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Invalid UTF-8 becomes U+FFFD. With the library's default handler, dump would throw on the broken
// strings below.
constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;

template <class J>
std::string ours(const J& j, int indent, int current = 0) {
    std::string out;
    append_json(out, j, indent, current);
    return out;
}

// Values whose text the library's own dump defines: the writer must match it byte for byte.
std::vector<ordered_json> tricky_values() {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
    controls += "\x7f\"\\/";
    return {
        nullptr,
        true,
        false,
        0,
        -9223372036854775807LL - 1,
        18446744073709551615ULL,
        1.5,
        -0.0,
        1e300,
        0.1,
        "",
        controls,
        "Café — 日本語 🎉",
        std::string("bad \xff byte"),
        std::string("cut \xe2\x82"),
        std::string("overlong \xc0\xaf and surrogate \xed\xa0\x80"),
        ordered_json::object(),
        ordered_json::array(),
        ordered_json::parse(R"({"z":1,"a":[1,[],{},{"k":"v"},[2,[3]]],"m":{"e":{},"n":null}})"),
        ordered_json::binary({1, 2, 3}),
    };
}

}  // namespace

TEST(JsonText, MatchesTheLibraryDumpInEveryLayout) {
    for (const auto& value : tricky_values()) {
        ordered_json keyed = ordered_json::object();
        // A string value also serves as its own key, so key escaping is covered too.
        keyed[value.is_string() ? value.get<std::string>() : "k"] = value;
        ordered_json wrapped = ordered_json::array({value, keyed});
        for (const auto& j : {value, keyed, wrapped}) {
            for (int indent : {-1, 0, 2, 4}) {
                SCOPED_TRACE(j.dump(-1, ' ', true, kReplace) + " indent " + std::to_string(indent));
                EXPECT_EQ(ours(j, indent), j.dump(indent, ' ', false, kReplace));
                // Converting to json sorts the keys, so z, a, m come out as a, m, z, and the
                // writer is exercised for both types.
                json unordered = j;
                EXPECT_EQ(ours(unordered, indent), unordered.dump(indent, ' ', false, kReplace));
            }
        }
    }
}

// The escaper looks at eight bytes at a time and checks the UTF-8 as it goes: a byte to escape,
// a character of several bytes, or bytes that are no UTF-8 at every place in and across those
// words, with multibyte text around them.
TEST(JsonText, EscapesMatchTheLibraryAtEveryPlaceInAWord) {
    const std::vector<std::string> specials = {"\"", "\\", "\n", "\x01", "\x1f", "\"\"", "\\\n", "é", "🎉",
                                               "\xff", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf"};
    for (const auto& special : specials) {
        for (std::size_t len = 0; len <= 20; ++len) {
            for (std::size_t at = 0; at <= len; ++at) {
                std::string text(len, 'a');
                text.insert(at, special);
                for (const std::string& s : {text, text + text, "日" + text + "\x7f"}) {
                    std::string out;
                    append_json_string(out, s);
                    EXPECT_EQ(out, json(s).dump(-1, ' ', false, kReplace)) << "length " << len << " at " << at;
                }
            }
        }
    }
    // A pretty JSON text inside another, as a tool's result goes inside its envelope.
    ordered_json inner = ordered_json::parse(R"([{"a":"x\"y\\z\n","b":[1,{"c":"\u0001"}]}])");
    std::string pretty;
    append_json(pretty, inner, 2);
    std::string out;
    append_json_string(out, pretty);
    EXPECT_EQ(out, json(pretty).dump());
}

TEST(JsonText, StartsInsideAnEnclosingIndent) {
    ordered_json j = ordered_json::parse(R"({"a":[1,{"b":2}],"c":{}})");
    // With current 2 and indent 2, members sit at four spaces and the closing brace at two. The
    // opening brace gets no indent, since the caller has already placed it.
    EXPECT_EQ(ours(j, 2, 2), "{\n    \"a\": [\n      1,\n      {\n        \"b\": 2\n      }\n    ],\n    \"c\": {}\n  }");
}

TEST(JsonText, StringsAloneAreQuotedAndEscaped) {
    std::string out;
    append_json_string(out, "a\"b\\c\nd\x01");
    EXPECT_EQ(out, R"("a\"b\\c\nd\u0001")");
    out.clear();
    append_json_string(out, std::string("x\xffy"));
    EXPECT_EQ(out, "\"x\xef\xbf\xbdy\"");
}

TEST(JsonText, EveryByteIsEscapedWhereverItFallsInTheText) {
    // Text is passed eight bytes at a time where none needs escaping: each byte that may, at
    // each place in and around such a run, must still come out as the library writes it.
    std::vector<std::string> pieces;
    for (int c = 1; c < 0x80; ++c) pieces.emplace_back(1, static_cast<char>(c));
    pieces.emplace_back("é");
    pieces.emplace_back("🎉");
    for (const auto& piece : pieces) {
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string text(24, 'a');
            text.insert(at, piece);
            text.insert(text.size() - at % 3, piece);
            std::string out;
            append_json_string(out, text);
            ASSERT_EQ(out, json(text).dump()) << "byte " << static_cast<int>(piece[0]) << " at " << at;
        }
    }
}

TEST(JsonText, ShortValuesAndGrowingTextKeepWhatCameBefore) {
    // Values shorter than a word, and every length around one, each byte that may need escaping
    // at each place; the text they are appended to grows from nothing, so it is moved as it goes.
    std::vector<std::string> pieces = {"\"", "\\", "\n", "\x01", "\x7f", "é", std::string("\xff")};
    std::string ours, want;
    for (std::size_t len = 0; len <= 17; ++len) {
        for (const auto& piece : pieces) {
            for (std::size_t at = 0; at <= len; ++at) {
                std::string text(len, 'k');
                if (len > 0) text.insert(at, piece);
                append_json_string(ours, text);
                ours += ',';
                want += json(text).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) + ",";
                ASSERT_EQ(ours, want) << "length " << len << ", byte " << static_cast<int>(piece[0]) << " at " << at;
            }
        }
    }
}

TEST(JsonText, LongTextAcrossTheWritersBufferMatchesTheLibrary) {
    // Escaped text is put together a kilobyte at a time: escapes of every width and multi-byte
    // characters must come out whole on each side of every seam.
    const std::vector<std::string> pieces = {"abcdefghijk", "\"", "\\n", "\x01", "é", "🎉", "plain run of text "};
    for (std::size_t shift = 0; shift < 12; ++shift) {
        std::string text(shift, 'x');
        for (std::size_t i = 0; text.size() < 5000; ++i) text += pieces[(i * 7 + shift) % pieces.size()];
        std::string ours;
        append_json_string(ours, text);
        ASSERT_EQ(ours, json(text).dump()) << "shift " << shift;
    }
    // The widest turns at every place before a seam: seven plain bytes, then a six-byte escape
    // or a four-byte character; and text that ends exactly at one.
    for (const std::string unit : {"abcdefg\x01", "abcdefg🎉", "abcdefgh"}) {
        for (std::size_t shift = 0; shift < 64; ++shift) {
            std::string text(shift, 'x');
            while (text.size() < 3000) text += unit;
            std::string ours;
            append_json_string(ours, text);
            ASSERT_EQ(ours, json(text).dump()) << "shift " << shift;
        }
    }
}
