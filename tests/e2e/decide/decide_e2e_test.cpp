// `orvane decide` and the MCP decide tool against the stand-in app, whose classifier weighs each
// answer by the words its description shares with the state, so the answers can be worked out:
//   state words: invoice overdue payment order 4411 failed twice please refund today (12 pieces)
//   urgent  yes 1+2 (today, overdue) against no 2+0            -> 3/5 = 0.60, yes
//   urgency levels 1, 1, 1+2 (overdue, today) of 5             -> level 2, score 0.2 + 2*0.6 = 1.40
//   team    billing 1+2 (payment, refund), sales 1, support 1  -> billing 0.60
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e_support.h"
#include "mcp/mcp_session.h"

using e2e::Result;
using nlohmann::json;

namespace {

const std::string kState = "Invoice overdue: the payment for order 4411 failed twice, please refund today.";

// Flags are tied to their question by the name before the equals sign, with the option after a
// colon. Levels are numbered from 0 in the order given, so "Overdue, handle today" is level 2. The
// sales option has an empty description, shares no words and stays at the base weight of 1.
const std::vector<std::string> kQuestions = {
    "--yes-no", "urgent=Does this need a reply today?",
    "--yes-no-true", "urgent=today deadline overdue",
    "--yes-no-false", "urgent=newsletter announcement",
    "--score", "urgency=How urgent is it?",
    "--level", "urgency=Can wait for the next release",
    "--level", "urgency=Should be handled this week",
    "--level", "urgency=Overdue, handle today",
    "--choice", "team=Which team should own this?",
    "--option", "team:billing=Payments, invoicing, refunds",
    "--option", "team:support=Login problems and bugs",
    "--option", "team:sales=",
};

class DecideE2e : public ::testing::Test {
protected:
    void SetUp() override { e2e::seed(dir_.path()); }
    // The extra flags follow the full set of questions, so a test can add output or model options
    // without repeating them.
    Result decide(std::vector<std::string> extra) {
        std::vector<std::string> args{"decide", kState};
        args.insert(args.end(), kQuestions.begin(), kQuestions.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return e2e::orvane(dir_.path(), args);
    }
    e2e::TempDir dir_;
};

TEST_F(DecideE2e, PrintsTheStandinsAnswersInCommandLineOrder) {
    e2e::StandinApp app(dir_.path());
    Result r = decide({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The urgency number is the mean level, 0 * 0.2 + 1 * 0.2 + 2 * 0.6 = 1.40, out of a top level
    // of 2. Billing gets 3 of 5 parts, 0.60. Questions keep their order from the command line, but
    // the tied options show sales before support, although support was given first.
    EXPECT_EQ(r.out,
              "QUESTION  ANSWER                 NUMBER     CONFIDENCE  ALSO\n"
              "urgent    yes                    0.60       n/a         at or above 0.5\n"
              "urgency   Overdue, handle today  1.40 of 2  0.60        level 2\n"
              "team      billing                0.60       0.60        sales 0.20, support 0.20\n"
              "\n"
              "Answered by overlap-1 via the stand-in. 12 input tokens, $0.000002.\n");
}

TEST_F(DecideE2e, JsonPrintsTheDecisionWithEveryProbability) {
    e2e::StandinApp app(dir_.path());
    Result r = decide({"--json", "--model", " tiny "});
    ASSERT_EQ(r.status, 0) << r.err;
    json d = json::parse(r.out);
    // The probabilities are quotients, so they are compared with a small tolerance rather than bit
    // for bit.
    EXPECT_DOUBLE_EQ(d["answers"]["urgent"]["probability"].get<double>(), 0.6);
    EXPECT_EQ(d["answers"]["urgent"]["is_true"], true);
    EXPECT_DOUBLE_EQ(d["answers"]["team"]["probabilities"]["support"].get<double>(), 0.2);
    // The legend has one entry for each of the three levels.
    EXPECT_EQ(d["answers"]["urgency"]["legend"].size(), 3u);
    EXPECT_EQ(d["meta"]["model"], "tiny");  // sent trimmed
    EXPECT_EQ(d["usage"]["input_tokens"], 12);
}

TEST_F(DecideE2e, BadFlagsFailBeforeTheAppIsNeeded) {
    // No app is running: a request would fail with the client's message instead.
    Result r = e2e::orvane(dir_.path(), {"decide", kState, "--choice", "team=Who?", "--option", "team:billing=", "--json"});
    EXPECT_EQ(r.status, 1);
    const std::string message =
        "Question \"team\" is a choice, so it needs at least two options. Add another option with --option "
        "team:<name>=\"...\", or ask it as a yes/no question instead.";
    EXPECT_EQ(r.err, "Error: " + message + "\n");
    EXPECT_EQ(json::parse(r.out), json({{"error", message}}));
}

TEST_F(DecideE2e, McpToolAsksTheSameClassifier) {
    e2e::StandinApp app(dir_.path());
    json call = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                 {"params", {{"name", "decide"},
                             {"arguments", {{"state", kState},
                                            {"questions", {{"urgent", {{"type", "noul"},
                                                                       {"instructions", "Reply today?"},
                                                                       {"true", "today deadline overdue"},
                                                                       {"false", "newsletter"}}},
                                                           {"lonely", {{"type", "choice"},
                                                                       {"instructions", "Which?"},
                                                                       {"criteria", {{"only", nullptr}}}}}}}}}}}};
    // The stand-in refuses a choice with one option, as the app does.
    json bad = call;
    call["params"]["arguments"]["questions"].erase("lonely");
    bad["id"] = 2;
    orvane::testing::McpRun r = orvane::testing::McpClient::run(dir_.path(), call.dump() + "\n" + bad.dump() + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 2u) << r.err;
    json first = r.answer(0);
    json second = r.answer(1);
    ASSERT_EQ(first["result"]["isError"], false) << first.dump();
    json decision = json::parse(first["result"]["content"][0]["text"].get<std::string>());
    EXPECT_DOUBLE_EQ(decision["answers"]["urgent"]["probability"].get<double>(), 0.6);
    EXPECT_EQ(second["result"]["isError"], true);
    EXPECT_EQ(second["result"]["content"][0]["text"], "decide: the choice \"lonely\" needs at least two options in \"criteria\"");
}

}  // namespace
