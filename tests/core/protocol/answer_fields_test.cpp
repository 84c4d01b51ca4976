/*
 * Checks the typed readers that take one member out of a JSON object by key and hand it back only
 * when it has the wanted type. The text, number and boolean readers answer with an optional, the
 * object and array readers with a pointer that is null on a mismatch. A missing key and a wrong
 * type give the caller the same answer. The two trim functions are tested on their own at the end.
 */
#include "answer_fields.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using nlohmann::json;

TEST(AnswerFields, TextIsTrimmedAndEmptyOrWrongTypeIsAbsent) {
    // The nbsp value wraps x in U+00A0 (C2 A0) and U+3000 (E3 80 80), so trimming has to recognise
    // whole UTF-8 sequences.
    json a = {{"name", "  Morning brief \n"},
              {"blank", " \t\r\n"},
              {"empty", ""},
              {"number", 5},
              {"null", nullptr},
              {"nbsp", "\xC2\xA0x\xE3\x80\x80"},
              {"inner", "a  b"}};
    EXPECT_EQ(str_field(a, "name"), "Morning brief");
    EXPECT_EQ(str_field(a, "blank"), std::nullopt);
    EXPECT_EQ(str_field(a, "empty"), std::nullopt);
    EXPECT_EQ(str_field(a, "number"), std::nullopt);
    EXPECT_EQ(str_field(a, "null"), std::nullopt);
    EXPECT_EQ(str_field(a, "missing"), std::nullopt);
    EXPECT_EQ(str_field(a, "nbsp"), "x");  // Unicode spaces trim like blanks
    EXPECT_EQ(str_field(a, "inner"), "a  b");
    // Not an object at all.
    EXPECT_EQ(str_field(json::array({"name"}), "name"), std::nullopt);
    EXPECT_EQ(str_field(json(nullptr), "name"), std::nullopt);
    EXPECT_EQ(str_field(json("name"), "name"), std::nullopt);
}

TEST(AnswerFields, WorksOnOrderedJsonToo) {
    nlohmann::ordered_json a = {{"id", " r1 "}, {"ok", true}};
    EXPECT_EQ(str_field(a, "id"), "r1");
    EXPECT_EQ(bool_field(a, "ok"), true);
}

TEST(AnswerFields, NumbersAndBooleansByType) {
    json a = json::parse(R"({"n":3,"neg":-2,"f":2.5,"big":18446744073709551615,"s":"3","b":true,"zero":0})");
    EXPECT_EQ(int_field(a, "n"), 3);
    EXPECT_EQ(int_field(a, "neg"), -2);
    EXPECT_EQ(int_field(a, "f"), std::nullopt);
    EXPECT_EQ(int_field(a, "big"), std::nullopt);  // out of range
    EXPECT_EQ(int_field(a, "s"), std::nullopt);
    EXPECT_EQ(int_field(a, "b"), std::nullopt);

    EXPECT_EQ(uint_field(a, "n"), 3u);
    EXPECT_EQ(uint_field(a, "zero"), 0u);
    EXPECT_EQ(uint_field(a, "neg"), std::nullopt);
    // The value is 2^64 - 1: it fits an unsigned 64-bit integer but not a signed one, so int_field
    // refuses what uint_field returns in full.
    EXPECT_EQ(uint_field(a, "big"), 18446744073709551615ull);
    EXPECT_EQ(uint_field(a, "f"), std::nullopt);

    EXPECT_EQ(number_field(a, "f"), 2.5);
    EXPECT_EQ(number_field(a, "neg"), -2.0);
    EXPECT_EQ(number_field(a, "s"), std::nullopt);
    EXPECT_EQ(number_field(a, "b"), std::nullopt);

    EXPECT_EQ(bool_field(a, "b"), true);
    EXPECT_EQ(bool_field(a, "zero"), std::nullopt);
    EXPECT_EQ(bool_field(a, "missing"), std::nullopt);

    // Values built in code rather than parsed.
    json built = {{"i", -7}, {"u", 7u}};
    EXPECT_EQ(uint_field(built, "u"), 7u);
    EXPECT_EQ(uint_field(built, "i"), std::nullopt);
    EXPECT_EQ(int_field(built, "i"), -7);
}

TEST(AnswerFields, ObjectsAndArraysByType) {
    json a = {{"o", {{"k", 1}}}, {"arr", {1, 2}}, {"s", "x"}};
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(object_field(a, "o"), nullptr);
    EXPECT_EQ((*object_field(a, "o"))["k"], 1);
    EXPECT_EQ(object_field(a, "arr"), nullptr);
    ASSERT_NE(array_field(a, "arr"), nullptr);
    EXPECT_EQ(array_field(a, "arr")->size(), 2u);
    EXPECT_EQ(array_field(a, "o"), nullptr);
    EXPECT_EQ(array_field(a, "s"), nullptr);
    EXPECT_EQ(object_field(a, "missing"), nullptr);
}

TEST(AnswerFields, TrimHelpers) {
    EXPECT_EQ(trim_whitespace("\r\n x y \t"), "x y");
    EXPECT_EQ(trim_whitespace(""), "");
    // E2 80 A8 is U+2028, the line separator; it counts as white space, so nothing is left.
    EXPECT_EQ(trim_whitespace(" \xE2\x80\xA8 "), "");
    EXPECT_EQ(trim_end_whitespace("  {\"a\":1}\r\n"), "  {\"a\":1}");
    // A lone continuation byte is not white space and stays.
    EXPECT_EQ(trim_whitespace("\xA0x\xA0"), "\xA0x\xA0");
}

}  // namespace
}  // namespace orvane
