// Request lines read by the server's own short reader must give exactly the value the library's
// parser gives (number kinds included); text it does not read is left to the parser.
#include "mcp/request_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orvane::mcp {
namespace {

using nlohmann::json;

// Equal values with the same kind at every level: 1 as an unsigned and as a signed integer
// compare equal, but they are not the same value to the server.
bool same(const json& a, const json& b) {
    if (a.type() != b.type() || a != b) return false;
    if (a.is_object())
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!same(it.value(), b.at(it.key()))) return false;
    if (a.is_array())
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
    return true;
}

// Read by the short reader, `text` must give the parser's value; left to the parser, it must be
// text the short reader has no business with: not JSON to the parser, or outside its shapes.
// Returns whether the short reader read it.
bool expect_as_parser(const std::string& text) {
    const auto got = read_common_request(text, 512);
    json want;
    try {
        want = json::parse(text);
    } catch (const json::exception&) {
        EXPECT_FALSE(got.has_value()) << "read what is not JSON: " << text;
        return got.has_value();
    }
    if (got) {
        EXPECT_TRUE(same(*got, want)) << text << "\n got " << got->dump() << "\nwant " << want.dump();
    }
    return got.has_value();
}

TEST(RequestReader, ReadsAsTheLibrarysParser) {
    const char* lines[] = {
        R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "list_meetings", "arguments": {"limit": 5}}})",
        R"({"jsonrpc":"2.0","id":-7,"method":"ping"})",
        R"({"id":0,"a":-0,"b":999999999999999999,"c":-999999999999999999,"d":1000000000000000000,"e":18446744073709551616})",
        R"({"id":1.50,"x":1e3,"y":1E+2,"z":-0.0,"w":0.5})",
        R"({"a":1,"a":{"b":2},"a":[3]})",  // the last of equal keys wins
        R"({"s":"é 日本 😀","t":"","u":"a\"b","v":"\u00e9","w":"tab\there"})",
        "{\"raw\":\"a\tb\"}",  // a raw control inside a string is no JSON
        " \t\r\n{ \"a\" : [ 1 , true , false , null , [ ] , { } ] } \n",
        R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"n"}])",
        "[]", "{}", "null", "true", "\"x\"", "5", "-",
        R"({"a":01})", R"({"a":1.})", R"({"a":-})", R"({"a":tru})", R"({"a":nulls})", R"({"a":1,})", R"({"a" 1})",
        R"({"a":1}x)", R"({"a":1} {"b":2})", R"({"a":[1,2)", R"({"a":"open)", R"({"a)", "{", "[", "", "   ",
        "\xEF\xBB\xBF{\"bom\":1}",  // the parser skips a byte-order mark
    };
    for (const char* line : lines) expect_as_parser(line);
    // The common shapes are read, not left to the parser.
    EXPECT_TRUE(expect_as_parser(lines[0]));
    EXPECT_TRUE(expect_as_parser(" [ {} , [ ] ] "));
    EXPECT_FALSE(expect_as_parser(R"({"id":1.5})"));
    EXPECT_FALSE(expect_as_parser(R"({"a":"\n"})"));
}

TEST(RequestReader, LeavesWhatIsNestedTooDeepToTheCaller) {
    auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_TRUE(read_common_request(nested(512), 512).has_value());
    EXPECT_FALSE(read_common_request(nested(513), 512).has_value());
    // Levels closed again make room for as many more.
    EXPECT_TRUE(read_common_request("[" + nested(3) + "," + nested(3) + "]", 4).has_value());
    EXPECT_FALSE(read_common_request("[" + nested(3) + "," + nested(4) + "]", 4).has_value());
}

// Values of every kind, written by the library with and without spacing, read back.
json random_value(std::mt19937& rng, int depth) {
    const int kind = static_cast<int>(rng() % (depth > 3 ? 6 : 8));
    switch (kind) {
        case 0: return nullptr;
        case 1: return rng() % 2 == 0;
        case 2: return static_cast<std::int64_t>(rng()) - static_cast<std::int64_t>(rng());
        case 3: return static_cast<std::uint64_t>(rng()) * static_cast<std::uint64_t>(rng()) * (rng() % 8);
        case 4: return static_cast<double>(rng()) / 7.0;
        case 5: {
            static const char* kPieces[] = {"a", "é", "\"", "\\", "\n", "\x01", " ", "/", "日", "tools/call", "\x7f"};
            std::string s;
            for (int i = static_cast<int>(rng() % 5); i > 0; --i) s += kPieces[rng() % std::size(kPieces)];
            return s;
        }
        case 6: {
            json a = json::array();
            for (int i = static_cast<int>(rng() % 4); i > 0; --i) a.push_back(random_value(rng, depth + 1));
            return a;
        }
        default: {
            json o = json::object();
            for (int i = static_cast<int>(rng() % 4); i > 0; --i)
                o[std::string(1, static_cast<char>('a' + rng() % 4))] = random_value(rng, depth + 1);
            return o;
        }
    }
}

TEST(RequestReader, ReadsWrittenValuesAsTheParser) {
    std::mt19937 rng(31);
    for (int i = 0; i < 2000; ++i) {
        const json v = random_value(rng, 0);
        expect_as_parser(v.dump());
        expect_as_parser(v.dump(1, '\t'));
    }
}

}  // namespace
}  // namespace orvane::mcp
