/*
 * Checks the path from typed text to an ordered list of memory hits. Query text is cut into search
 * terms, the terms become a quoted SQLite FTS5 match expression, and hits are reranked by a value
 * built from path, database score, matching terms, age and source type. The match expressions are
 * run against a small in-memory FTS5 table, so their syntax is judged by SQLite itself and not
 * only compared as strings. The reranking tests share one fixed "now", which keeps the age bands
 * independent of the day the tests run.
 */
#include "fts_query.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <date/date.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace orvane;
using Terms = std::vector<std::string>;

namespace {

// The range is half open and each word is followed by a space, so the result can be put straight
// in front of or behind other query text: ("w", 0, 3) gives "w0 w1 w2 ".
std::string join_words(const std::string& prefix, int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += prefix + std::to_string(i) + " ";
    return out;
}

// The list counterpart of join_words over the same half-open range, used as the expected terms for
// its text.
Terms numbered(const std::string& prefix, int from, int to) {
    Terms out;
    for (int i = from; i < to; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// ---------------------------------------------------------------- query terms

TEST(QueryTerms, SplitTrimLowerFilter) {
    struct Case {
        std::string query;
        Terms expected;
    };
    // Pieces are trimmed of outer "_" and "-" before their length is judged: "___x" shrinks to "x"
    // and is dropped as a single character, while "roll-out" keeps its inner hyphen. An apostrophe
    // separates, so "q3's" leaves "q3" and a lone "s" that is too short. Repeats are found after
    // lower-casing, which is why "Plan PLAN plan" gives one term.
    const std::vector<Case> cases = {
        {"What's the plan for Q3 roll-out, and the plan for ___x?", {"plan", "q3", "roll-out"}},
        {"is it a", {}},
        {"", {}},
        {"NEAR(foo bar)", {"near", "foo", "bar"}},
        {"foo_bar foo-bar --foo--", {"foo_bar", "foo-bar", "foo"}},
        {"_-_ a- -b- __", {}},
        {"title:foo* AND ^bar OR \"baz qux\" NOT {x}", {"title", "foo", "bar", "baz", "qux"}},
        {"Plan PLAN plan", {"plan"}},
        {"Straße", {"straße"}},
        {"ÉCOLE Ökonomie", {"École", "Ökonomie"}},  // only ASCII letters are lower-cased
        {"foo—bar“baz”", {"foo", "bar", "baz"}},     // dashes and curly quotes separate
        {"日本語のテキスト", {"日本語のテキスト"}},
        {"é x 日本", {"日本"}},                       // length counts characters, not bytes
        {"٣٤ ١", {"٣٤"}},                             // digits of other scripts are digits
        {"हिन्दी पाठ", {"हिन्दी", "पाठ"}},                // vowel signs keep a word whole
        {"🙂smile🙂", {"smile"}},
        {"\xff\xfe" "foo\xc3" "bar\x80", {"foo", "bar"}},  // broken UTF-8 separates
        {"q3's", {"q3"}},
        {"x_y", {"x_y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(query_terms(c.query), c.expected) << "query: " << c.query;
}

TEST(QueryTerms, EveryStopWordIsDroppedAndLookalikesAreKept) {
    const Terms stop_words = {
        "about", "after", "again", "all", "also", "an", "and", "any", "are", "arent", "as", "at", "based",
        "be", "been", "before", "being", "both", "but", "by", "can", "cant", "could", "couldnt", "did",
        "didnt", "do", "does", "doesnt", "dont", "each", "else", "every", "for", "from", "further", "had",
        "has", "hasnt", "have", "havent", "he", "her", "here", "heres", "him", "his", "how", "id", "ie",
        "if", "ill", "im", "in", "into", "is", "isnt", "it", "its", "ive", "just", "less", "lets", "may",
        "me", "might", "mine", "more", "most", "must", "my", "never", "no", "not", "of", "on", "once",
        "only", "onto", "or", "our", "ours", "own", "please", "same", "shall", "she", "should", "shouldnt",
        "so", "some", "such", "sure", "than", "that", "thats", "the", "their", "them", "then", "there",
        "theres", "these", "they", "theyre", "this", "those", "to", "too", "very", "was", "wasnt", "we",
        "were", "werent", "what", "whats", "when", "where", "which", "while", "who", "whom", "why", "will",
        "with", "without", "wont", "would", "wouldnt", "yes", "you", "your", "youre", "yours", "youve",
    };
    // Guards the list above against a word lost or added while editing; a change to the stop words
    // has to be made here as well.
    ASSERT_EQ(stop_words.size(), 136u);
    std::string all;
    for (const auto& w : stop_words) {
        EXPECT_TRUE(is_stop_word(w)) << w;
        all += w + " ";
    }
    // Far more words than the 48-term limit go in, yet a single one that slipped through would
    // show up, because dropped words do not count towards the limit.
    EXPECT_EQ(query_terms(all), Terms{});
    EXPECT_EQ(query_terms("THE And Your"), Terms{});  // compared after lower-casing

    // Common stop words of other lists that are not on this one stay search terms.
    const Terms kept = {"us", "am", "nor", "off", "out", "over", "up", "down", "itself", "having", "yet", "abouts"};
    // Twelve words stay below the term limit, so the whole list must come back in its order.
    // "abouts" shows that a stop word has to match the whole term, not just its beginning.
    std::string query;
    for (const auto& w : kept) query += w + " ";
    EXPECT_EQ(query_terms(query), kept);
}

TEST(QueryTerms, KeepsTheFirst48DistinctTerms) {
    // Words w0 to w59 go in and w0 to w47 come out: the earliest terms win. The next check sits
    // exactly on the limit, where nothing may be cut.
    EXPECT_EQ(query_terms(join_words("w", 0, 60)), numbered("w", 0, 48));
    EXPECT_EQ(query_terms(join_words("w", 0, 48)), numbered("w", 0, 48));

    // Repeats and dropped pieces do not use up the allowance.
    Terms expected = {"dup"};
    // "dup" takes one place and w0 to w46 the other 47. "the" is a stop word, "a" is too short and
    // "DUP" folds into "dup", so none of them costs a place.
    for (auto& t : numbered("w", 0, 47)) expected.push_back(t);
    EXPECT_EQ(query_terms("dup the a DUP dup " + join_words("w", 0, 60)), expected);
}

// ---------------------------------------------------------------- match expression

TEST(BuildFtsMatchQuery, QuotesEachTermAndJoinsWithOr) {
    EXPECT_EQ(build_fts_match_query({"plan", "q3", "roll-out"}), "\"plan\" OR \"q3\" OR \"roll-out\"");
    EXPECT_EQ(build_fts_match_query({"solo"}), "\"solo\"");
    EXPECT_EQ(build_fts_match_query({}), "");
    // Quotes inside a term are removed, since one left in would end the quoted string early. A
    // term made only of quotes stays as an empty string, which keeps the OR chain well formed.
    EXPECT_EQ(build_fts_match_query({"a\"b\"", "\"\"", "c"}), "\"ab\" OR \"\" OR \"c\"");
}

// An in-memory FTS5 table standing in for the app's index.
class FtsFixture : public ::testing::Test {
protected:
    // The rows get ids 1 to 6 in the order of the list, and the expected rows in the tests rely on
    // that, so new bodies belong at the end. Bodies are pasted into the SQL as they are and must
    // not contain a single quote.
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        exec("CREATE VIRTUAL TABLE docs USING fts5(body)");
        for (const char* body : {"foo alpha", "bar beta", "near the river", "roll out plan q3", "straße café",
                                 "日本語のテキスト"})
            exec(std::string("INSERT INTO docs(body) VALUES('") + body + "')");
    }
    // GoogleTest calls this even when SetUp failed; closing a null handle does nothing in SQLite.
    void TearDown() override { sqlite3_close(db_); }

    // A failed ASSERT leaves only this function, not its caller; the test is still marked as
    // failed.
    void exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }

    // The matching rowids, or nullopt when SQLite rejects the expression.
    std::optional<std::vector<int>> match(const std::string& expression) {
        sqlite3_stmt* stmt = nullptr;
        // On failure SQLite leaves the statement null, so there is nothing to finalize on this
        // early return.
        if (sqlite3_prepare_v2(db_, "SELECT rowid FROM docs WHERE docs MATCH ?1 ORDER BY rowid", -1, &stmt, nullptr) !=
            SQLITE_OK)
            return std::nullopt;
        sqlite3_bind_text(stmt, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<int> rows;
        // Kept outside the loop because the last code tells a finished result from an error. The
        // expression is a bound value, so FTS5 parses it while stepping, and a syntax error
        // appears there and not at prepare.
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows.push_back(sqlite3_column_int(stmt, 0));
        // Finalized before the code is checked, so the error path releases the statement too; an
        // open statement would keep sqlite3_close from closing the database.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return std::nullopt;
        return rows;
    }

    sqlite3* db_ = nullptr;
};

TEST_F(FtsFixture, HostileQueriesBecomePlainTermsThatRun) {
    struct Case {
        std::string query;
        std::vector<int> rows;
    };
    // Operators typed by the user lose their meaning and the terms are joined with OR: "foo AND
    // NOT bar" drops two stop words and finds rows 1 and 2. "roll-out" becomes a quoted phrase
    // that the tokenizer splits in two, so it matches "roll out" in row 4. "CAFÉ" keeps its
    // capital É as a term and still finds row 5, because the FTS5 tokenizer folds case itself.
    const std::vector<Case> cases = {
        {"NEAR(foo bar)", {1, 2, 3}},
        {"NEAR(foo bar", {1, 2, 3}},
        {"foo AND NOT bar", {1, 2}},
        {"\"foo", {1}},
        {"foo\" OR \"", {1}},
        {"title:foo*", {1}},
        {"body:alp*", {}},  // no prefix search: "alp" is a whole term
        {"^alpha OR -beta", {1, 2}},
        {"{body}: (beta)", {2}},
        {"roll-out", {4}},
        {"NEAR", {3}},
        {"CAFÉ Straße", {5}},
        {"日本語のテキスト", {6}},
        {"foo " + join_words("w", 0, 60), {1}},
        {join_words("w", 0, 60) + " foo", {}},  // foo is the 61st term and is cut off
    };
    // The whole expression must be quoted strings joined by " OR ", so no typed character can
    // stand outside the quotes.
    const std::regex quoted_terms_only(R"re("[^"]*"( OR "[^"]*")*)re");
    for (const auto& c : cases) {
        const Terms terms = query_terms(c.query);
        ASSERT_FALSE(terms.empty()) << c.query;
        const std::string expression = build_fts_match_query(terms);
        EXPECT_TRUE(std::regex_match(expression, quoted_terms_only)) << expression;
        auto rows = match(expression);
        ASSERT_TRUE(rows.has_value()) << c.query << " -> " << expression << ": " << sqlite3_errmsg(db_);
        EXPECT_EQ(*rows, c.rows) << c.query << " -> " << expression;
    }
}

// Each text breaks in its own way: an unclosed NEAR group, an unclosed string, a column the table
// does not have, and an AND without a right side.
TEST_F(FtsFixture, RawQueriesWouldHaveFailed) {
    // Shows the fixture catches operator leaks: these typed texts are FTS5 errors when passed through.
    for (const char* raw : {"NEAR(foo bar", "\"foo", "title:foo*", "foo AND"}) EXPECT_FALSE(match(raw).has_value()) << raw;
}

// The terms become "" OR "foo". The empty phrase matches nothing, and row 1 is found through the
// other term.
TEST_F(FtsFixture, QuoteOnlyAndEmptyTermsStillRun) {
    auto rows = match(build_fts_match_query({"\"\"", "fo\"o"}));
    ASSERT_TRUE(rows.has_value()) << sqlite3_errmsg(db_);
    EXPECT_EQ(*rows, std::vector<int>{1});
}

// "AND", "OR" and "NOT" disappear as stop words; the punctuation separates or is trimmed away.
TEST(QueryTerms, OperatorOnlyQueriesGiveNoTerms) {
    for (const char* q : {"AND OR NOT", "* : ^ + - ( ) { } \"\"", "is it a", "   ", "-- __ -_-"})
        EXPECT_EQ(query_terms(q), Terms{}) << q;
}

// ---------------------------------------------------------------- reranking

using std::chrono::system_clock;
using namespace date::literals;

// Noon UTC, Wednesday 2026-07-15.
const system_clock::time_point kNow = date::sys_days{2026_y / date::July / 15} + std::chrono::hours{12};

// The defaults add as little as possible: no heading, empty text and an empty date, which earns no
// recency. Hits made this way differ in rank only by what a test passes in.
MemoryChunkHit hit(std::string id, std::string path, double score, std::string type = "memory",
                   std::string modified_at = "") {
    return MemoryChunkHit{std::move(id), std::move(path), std::move(type), std::nullopt, "", score,
                          std::move(modified_at)};
}

std::vector<std::string> ids(const std::vector<MemoryChunkHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.memory_chunk_id);
    return out;
}

TEST(MemoryRank, WorkedValue) {
    // The path gives 10 for its folder and 6 for "about-me", and the score counts with its sign
    // turned, 4.2. "plan" in the heading gives 1, the path holds neither term, the text holds both
    // for 2, an age of two days gives 6 and the "memory" type 1.
    MemoryChunkHit h{"c1", "01_personal/about-me.md", "memory", "Plan for the week", "The plan for Q3 is set",
                     -4.2, "2026-07-13T12:00:00Z"};
    // 10 + 6 + 4.2 + 1 + 0 + 2 + 6 + 1
    EXPECT_DOUBLE_EQ(memory_rank(h, {"plan", "q3"}, kNow), 30.2);

    // Two single points go: the one for the source type and the one for "plan" in the heading, so
    // 30.2 becomes 28.2.
    h.source_type = "workspace_markdown";
    h.heading.reset();
    EXPECT_DOUBLE_EQ(memory_rank(h, {"plan", "q3"}, kNow), 28.2);
}

TEST(PathBoost, Table) {
    // Parts add up and case is ignored: 10 for the leading folder, 12 for "preferences", 9 for
    // "conversation-memory", and 6 for "about-me" or "profile". The largest case is 10 + 12 + 6 =
    // 28.
    const std::vector<std::pair<std::string, double>> cases = {
        {"01_personal/notes.md", 10},
        {"01_Personal/Preferences.md", 22},
        {"team/conversation-memory.md", 9},
        {"people/about-me.md", 6},
        {"people/profile.md", 6},
        {"about-me/profile.md", 6},  // once, even with both
        {"01_personal/about-me-preferences.md", 28},
        {"archive/01_personal/x.md", 0},  // must begin with the folder
        {"notes/daily.md", 0},
        {"", 0},
    };
    for (const auto& [path, expected] : cases) EXPECT_DOUBLE_EQ(path_boost(path), expected) << path;
}

TEST(TermBoost, CountsTermsFoundAsSubstrings) {
    EXPECT_DOUBLE_EQ(term_boost("Planning the Q3 launch", {"plan", "q3", "budget"}), 2);
    EXPECT_DOUBLE_EQ(term_boost("PLAN plan plan", {"plan"}), 1);  // per term, not per occurrence
    // Only ASCII letters are folded, so "STRAßE" becomes "straße" and matches, while "STRASSE" in
    // the next check becomes "strasse" and does not.
    EXPECT_DOUBLE_EQ(term_boost("STRAßE", {"straße"}), 1);
    EXPECT_DOUBLE_EQ(term_boost("STRASSE", {"straße"}), 0);
    EXPECT_DOUBLE_EQ(term_boost("anything", {}), 0);
    EXPECT_DOUBLE_EQ(term_boost("", {"plan"}), 0);
}

TEST(RecencyBoost, AgeBands) {
    // An age under 4 days gives 6, under 15 days 3, under 46 days 1.5, and from there 0. The lower
    // end of a band belongs to the smaller boost: noon on 11 July is exactly 345600 seconds back
    // and gets 3, one second later gets 6.
    const std::vector<std::pair<std::string, double>> cases = {
        {"2026-07-13T12:00:00Z", 6},
        {"2026-07-11T12:00:01Z", 6},      // 4 days less a second
        {"2026-07-11T12:00:00.5Z", 6},    // 345599.5 s counts as 345599
        {"2026-07-11T12:00:00Z", 3},      // exactly 4 days
        {"2026-07-11T14:00:00+02:00", 3}, // the same instant written with an offset
        {"2026-07-11T10:00:00-02:00", 3},
        {"2026-07-11T14:00:01+02:00", 6},
        {"2026-08-01T00:00:00Z", 6},      // in the future
        {"2026-06-30T12:00:01Z", 3},
        {"2026-06-30T12:00:00Z", 1.5},    // exactly 15 days
        {"2026-05-30T12:00:01Z", 1.5},
        {"2026-05-30T12:00:00Z", 0},      // exactly 46 days
        {"2020-01-01T00:00:00Z", 0},
        {"2026-07-13t12:00:00z", 6},
        {"2026-07-13 12:00:00Z", 6},
        {"2026-07-13T12:00:00.123456789123+00:00", 6},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(recency_boost(text, kNow), expected) << text;
}

TEST(RecencyBoost, NotRfc3339GivesNothing) {
    // A date alone or a time without an offset names no exact instant, so it earns nothing, just
    // like impossible dates, short offsets and trailing text.
    for (const char* text : {"", "yesterday", "2026-07-13", "2026-07-13T12:00:00", "2026-07-13 12:00:00",
                             "2026-02-30T12:00:00Z", "2026-07-13T25:00:00Z", "2026-07-13T12:60:00Z",
                             "2026-07-13T12:00:00+2:00", "2026-07-13T12:00:00+02", "2026-07-13T12:00:00Z junk",
                             "2026-07-13T12:00:00.Z", "2026-07-13T12:00Z", "1752408000"})
        EXPECT_DOUBLE_EQ(recency_boost(text, kNow), 0) << text;
}

TEST(RerankMemoryHits, PreferencesOutrankASlightlyBetterWorkspaceMatch) {
    // The preferences path adds 12 and the type 1 to 4.5, which makes 17.5 against a bare 5.0.
    auto ranked = rerank_memory_hits(
        {hit("workspace", "notes/todo.md", -5.0, "workspace_markdown"), hit("prefs", "prefs/preferences.md", -4.5)}, {},
        kNow);
    EXPECT_EQ(ids(ranked), (std::vector<std::string>{"prefs", "workspace"}));
    // The database's score is kept as it was.
    EXPECT_DOUBLE_EQ(ranked[0].score, -4.5);
    EXPECT_DOUBLE_EQ(ranked[1].score, -5.0);
}

TEST(RerankMemoryHits, BetterScoreRecencyAndTermsEachMoveAHitUp) {
    // In all three checks the winner's path sorts after the loser's, so the order cannot come from
    // the tie-break on path. Here the ranks are 3 + 1 against 1 + 1.
    EXPECT_EQ(ids(rerank_memory_hits({hit("weak", "a.md", -1.0), hit("strong", "b.md", -3.0)}, {}, kNow)),
              (std::vector<std::string>{"strong", "weak"}));
    EXPECT_EQ(ids(rerank_memory_hits({hit("old", "a.md", -1.0, "memory", "2026-01-01T00:00:00Z"),
                                      hit("new", "b.md", -1.0, "memory", "2026-07-14T00:00:00Z")},
                                     {}, kNow)),
              (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(ids(rerank_memory_hits({hit("other", "a.md", -1.0), hit("named", "budget/plan.md", -1.0)}, {"plan"}, kNow)),
              (std::vector<std::string>{"named", "other"}));
}

TEST(RerankMemoryHits, TiesGoByPathThenKeepDatabaseOrder) {
    // Four hits share one rank and are ordered by path; b1 and b2 share the path too and must keep
    // their input order, so the sort has to be stable. "top" comes first despite the last path.
    auto ranked = rerank_memory_hits({hit("b1", "b.md", -2.0), hit("c", "c.md", -2.0), hit("a", "a.md", -2.0),
                                      hit("b2", "b.md", -2.0), hit("top", "z.md", -9.0)},
                                     {}, kNow);
    EXPECT_EQ(ids(ranked), (std::vector<std::string>{"top", "a", "b1", "b2", "c"}));
}

TEST(RerankMemoryHits, NotANumberRankTiesWithEverything) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // "n" ties with both others and is placed by path: after a.md and before z.md. "y" precedes
    // "x" by score, so the three pairs agree on one order.
    auto ranked = rerank_memory_hits({hit("x", "z.md", -5.0), hit("n", "m.md", nan), hit("y", "a.md", -9.0)}, {}, kNow);
    EXPECT_EQ(ids(ranked), (std::vector<std::string>{"y", "n", "x"}));
    EXPECT_TRUE(std::isnan(ranked[1].score));

    // Many not-a-number ranks mixed in: nothing lost, nothing duplicated.
    std::vector<MemoryChunkHit> many;
    // Every third hit has no usable rank and only five paths are shared out, so ties are frequent.
    // Such ties can contradict the ranks, so only the set of ids is checked, not the order; both
    // lists are sorted before comparing.
    for (int i = 0; i < 37; ++i) many.push_back(hit(std::to_string(i), fmt::format("p{}", i % 5), i % 3 ? -i : nan));
    auto sorted = ids(rerank_memory_hits(many, {}, kNow));
    std::sort(sorted.begin(), sorted.end());
    auto original = ids(many);
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sorted, original);
}

TEST(RerankMemoryHits, EmptyInput) { EXPECT_TRUE(rerank_memory_hits({}, {"plan"}, kNow).empty()); }

TEST(MemoryChunkHitJson, MembersInOrderWithNullHeading) {
    MemoryChunkHit h{"c1", "notes/a.md", "workspace_markdown", std::nullopt, "text", -1.5, "2026-07-13T12:00:00Z"};
    // ordered_json keeps members in the order they were added, so comparing the dumped text also
    // fixes their order. A missing heading must be written as null, not left out.
    EXPECT_EQ(nlohmann::ordered_json(h).dump(),
              R"({"memoryChunkId":"c1","sourcePath":"notes/a.md","sourceType":"workspace_markdown","heading":null,)"
              R"("chunkText":"text","score":-1.5,"modifiedAt":"2026-07-13T12:00:00Z"})");
    h.heading = "Intro";
    EXPECT_EQ(nlohmann::ordered_json(h)["heading"], "Intro");
}

}  // namespace
