// Reading a decision: every row kind, every missing or mistyped member, the footer, the cost,
// and what counts as a decision at all.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decide/decide_printers.h"
#include "decide/decide_request.h"

namespace orvane::decide {
namespace {

using nlohmann::json;
using Row = std::array<std::string, 5>;

// A row's five cells follow the table header: question, answer, number, confidence and also. A
// member that is missing or has the wrong type never fails the row; its cell falls back to
// "unknown" or stays blank.
TEST(DecideRows, EachAnswerKindReadsItsMembers) {
    struct Case {
        std::string answer;
        Row row;
    };
    // The 0.5 test uses the raw probability, not the printed one: 0.4999 prints as 0.50 yet reads
    // "no". A member of the wrong type counts as absent, so "is_true":"no" is passed over and
    // probability 1 gives "yes". For a score, a legend of three gives a top level of 2, hence
    // "1.60 of 2", while a legend of one entry or a legend that is not an array drops the "of"
    // part. Without a label, a whole-number level moves into the answer cell and the last cell
    // stays blank.
    const std::vector<Case> cases = {
        // Yes/no: is_true decides when it is a boolean, else the probability against 0.5.
        {R"({"type":"noul","probability":0.5})", {"q", "yes", "0.50", "n/a", "at or above 0.5"}},
        {R"({"type":"noul","probability":0.9,"is_true":false})", {"q", "no", "0.90", "n/a", "below 0.5"}},
        {R"({"type":"noul","probability":0.4999})", {"q", "no", "0.50", "n/a", "below 0.5"}},
        {R"({"type":"noul","probability":1,"is_true":"no"})", {"q", "yes", "1.00", "n/a", "at or above 0.5"}},
        {R"({"type":"noul","is_true":true})", {"q", "yes", "unknown", "n/a", "at or above 0.5"}},
        {R"({"type":" noul ","probability":"0.7"})", {"q", "unknown", "unknown", "n/a", ""}},
        {R"({"type":"noul"})", {"q", "unknown", "unknown", "n/a", ""}},
        // Choice: the chosen option's probability, the others by probability then name.
        {R"({"type":"choice","choice":"billing","confidence":0.7,
             "probabilities":{"billing":0.7,"support":0.1,"sales":0.1,"legal":0.05,"spam":"0.05","other":null}})",
         {"q", "billing", "0.70", "0.70", "sales 0.10, support 0.10, legal 0.05"}},
        {R"({"type":"choice","choice":"  billing ","probabilities":{"billing":0.6,"sales":0.4},"confidence":"high"})",
         {"q", "billing", "0.60", "unknown", "sales 0.40"}},
        {R"({"type":"choice","choice":"legal","probabilities":{"billing":0.6,"sales":0.4}})",
         {"q", "legal", "unknown", "unknown", "billing 0.60, sales 0.40"}},
        {R"({"type":"choice","probabilities":{"b":0.5,"a":0.5}})", {"q", "unknown", "unknown", "unknown", "a 0.50, b 0.50"}},
        {R"({"type":"choice","choice":"a","probabilities":[0.5,0.5]})", {"q", "a", "unknown", "unknown", ""}},
        // Score: label, else the level; the scale's top from the legend's length.
        {R"({"type":"score","score":1.6,"legend":["calm","cross","very angry"],"label":"Very angry","level":2,"confidence":0.81})",
         {"q", "Very angry", "1.60 of 2", "0.81", "level 2"}},
        {R"({"type":"score","score":1,"level":1,"legend":["only"]})", {"q", "level 1", "1.00", "unknown", ""}},
        {R"({"type":"score","score":0.25,"label":"low","level":2.5,"legend":"abc"})", {"q", "low", "0.25", "unknown", ""}},
        {R"({"type":"score","label":"  ","level":"2","legend":[1,2,3]})", {"q", "unknown", "unknown", "unknown", ""}},
        // Anything else is shown as unreadable.
        {R"({"type":"rank","score":3})",
         {"q", "unreadable", "", "", "answer type \"rank\" is newer than this CLI; read it with --json"}},
        {R"({"type":7})", {"q", "unreadable", "", "", "answer type \"none\" is newer than this CLI; read it with --json"}},
        {R"("yes")", {"q", "unreadable", "", "", "answer type \"none\" is newer than this CLI; read it with --json"}},
    };
    // The cases share one assertion, so the answer's JSON is streamed to show which one failed.
    for (const auto& c : cases) EXPECT_EQ(answer_row("q", json::parse(c.answer)), c.row) << c.answer;
}

// The sign and size of the amount pick the wording, and the cases sit on both sides of each
// boundary.
TEST(DecideCost, FormatsDollars) {
    struct Case {
        double dollars;
        std::string text;
    };
    // Zero and negative amounts both read as no charge. A positive amount below a millionth cannot
    // be shown in six decimals, so 0.0000005 gets words, while exactly 0.000001 is already printed
    // as a number.
    const std::vector<Case> cases = {{0, "no charge"},
                                     {-0.5, "no charge"},
                                     {0.0000005, "under $0.000001"},
                                     {0.000001, "$0.000001"},
                                     {0.000013, "$0.000013"},
                                     {1.5, "$1.500000"}};
    for (const auto& c : cases) EXPECT_EQ(format_cost(c.dollars), c.text) << c.dollars;
}

// Asked names keep the order they were given in, here urgent, anger, team. Answers nobody asked
// for follow by name, so alpha comes before zeta.
TEST(DecideTable, AskedQuestionsFirstThenTheRestByName) {
    // nlohmann::json keeps object keys sorted, so the order written here is lost on parsing. The
    // asked order can therefore come only from the separate list of names. The alpha row has blank
    // number and confidence cells, which are still padded so that its last cell lines up.
    json decision = json::parse(R"({
        "answers": {
            "zeta": {"type": "noul", "probability": 0.2},
            "urgent": {"type": "noul", "probability": 0.93, "is_true": true},
            "anger": {"type": "score", "score": 1.6, "legend": ["a","b","c"], "label": "Very angry", "level": 2, "confidence": 0.8},
            "team": {"type": "choice", "choice": "billing", "probabilities": {"billing": 0.72, "support": 0.28}, "confidence": 0.72},
            "alpha": {"type": "mood"}
        },
        "meta": {"model": "vesk-1.13.0", "provider": "Corvel"},
        "usage": {"input_tokens": 312, "cost_usd": 0.000013}
    })");
    // "missing" was asked but not answered: it has no row.
    EXPECT_EQ(render_decision(decision, {"urgent", "anger", "missing", "team"}),
              "QUESTION  ANSWER      NUMBER     CONFIDENCE  ALSO\n"
              "urgent    yes         0.93       n/a         at or above 0.5\n"
              "anger     Very angry  1.60 of 2  0.80        level 2\n"
              "team      billing     0.72       0.72        support 0.28\n"
              "alpha     unreadable                         answer type \"mood\" is newer than this CLI; read it with --json\n"
              "zeta      no          0.20       n/a         below 0.5\n"
              "\n"
              "Answered by vesk-1.13.0 via Corvel. 312 input tokens, $0.000013.");
}

// "größe" has 5 characters but 7 bytes in UTF-8. Its column is 8 wide plus a gap of 2, so it needs
// 5 spaces after it; counting bytes would give 3 and shift the rest of the row.
TEST(DecideTable, WidthsCountCharactersNotBytes) {
    json decision = json::parse(R"({"answers":{"größe":{"type":"choice","choice":"très","probabilities":{"très":1}}}})");
    // With an empty list of asked names the answer still gets its row, as one of the rest. Its
    // last cell is blank, and the line ends at "unknown" with no trailing spaces.
    EXPECT_EQ(render_decision(decision, {}),
              "QUESTION  ANSWER  NUMBER  CONFIDENCE  ALSO\n"
              "größe     très    1.00    unknown\n"
              "\n"
              "Answered by an unnamed model.");
}

TEST(DecideFooter, NamesWhatIsKnown) {
    const std::string row = "QUESTION  ANSWER  NUMBER  CONFIDENCE  ALSO\nq         yes     0.90    n/a         at or above 0.5\n\n";
    struct Case {
        std::string meta_and_usage;
        std::string footer;
    };
    const std::vector<Case> cases = {
        {"", "Answered by an unnamed model."},
        {R"(,"meta":{"model":"m1"})", "Answered by m1."},
        {R"(,"meta":{"model":"  ","provider":"OpenRouter"})", "Answered by an unnamed model via OpenRouter."},
        {R"(,"meta":"m1","usage":{"input_tokens":40})", "Answered by an unnamed model. 40 input tokens."},
        {R"(,"usage":{"cost_usd":0})", "Answered by an unnamed model. no charge."},
        {R"(,"usage":{"input_tokens":-3,"cost_usd":0.0000005})", "Answered by an unnamed model. under $0.000001."},
        {R"(,"usage":{"input_tokens":2.5,"cost_usd":"0.1"})", "Answered by an unnamed model."},
        {R"(,"meta":{"model":"m","provider":"p"},"usage":{"input_tokens":0,"cost_usd":0.25})",
         "Answered by m via p. 0 input tokens, $0.250000."},
        {R"(,"usage":{"input_tokens":1})", "Answered by an unnamed model. 1 input token."},
        {R"(,"usage":{"input_tokens":1,"cost_usd":0})", "Answered by an unnamed model. 1 input token, no charge."},
    };
    for (const auto& c : cases) {
        json decision = json::parse(R"({"answers":{"q":{"type":"noul","probability":0.9}})" + c.meta_and_usage + "}");
        EXPECT_EQ(render_decision(decision, {"q"}), row + c.footer) << c.meta_and_usage;
    }
}

// Rows need an object of named answers. An array is refused even when it holds an answer, since
// there is no name to show for it. A known model does not bring back the footer when there are no
// rows.
TEST(DecideTable, NoRowsMeansNoTable) {
    for (const char* decision : {R"({"answers":{}})", R"({"answers":[{"type":"noul"}]})", R"({"meta":{"model":"m"}})",
                                 "[]", "42", R"("text")"})
        EXPECT_EQ(render_decision(json::parse(decision), {"q"}), "No answers came back.") << decision;
}

// Text in "result" that parses as JSON is handed on as it is, even "[1,2]"; its shape is not
// judged here, and render_decision deals with a value that has no answers. Text that does not
// parse is trimmed and quoted in the error. When "result" is not a string, the whole object serves
// as the decision if it has "answers".
TEST(DecidePayload, FindsTheDecisionOrSaysWhyNot) {
    struct Case {
        std::string answer;
        std::string decision;  // compact JSON, or the error message
    };
    const std::vector<Case> cases = {
        {R"({"result":"{\"answers\":{\"q\":{\"type\":\"noul\"}}}","arguments":{}})", R"({"answers":{"q":{"type":"noul"}}})"},
        {R"({"result":"[1,2]"})", "[1,2]"},
        {R"({"answers":{},"usage":{"input_tokens":1}})", R"({"answers":{},"usage":{"input_tokens":1}})"},
        {R"({"result":5,"answers":{}})", R"({"answers":{},"result":5})"},
        {R"({"result":"  No provider key is set up.\n"})",
         "The app did not return a decision. It said: No provider key is set up."},
        {R"({"result":""})", "The app did not return a decision. It said: "},
        {R"({"result":5})", "The app returned no decision."},
        {"{}", "The app returned no decision."},
        {"null", "The app returned no decision."},
    };
    for (const auto& c : cases) {
        // The parsed value and the error share one expected column. Compact dumps sort their keys,
        // which is why "answers" precedes "result" in the expected text although the input has
        // them the other way round.
        auto d = decision_payload(json::parse(c.answer));
        EXPECT_EQ(d ? d->dump() : d.error().message(), c.decision) << c.answer;
    }
}

}  // namespace
}  // namespace orvane::decide
