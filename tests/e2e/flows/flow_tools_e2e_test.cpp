// The MCP flow tools through `orvane mcp` against the stand-in app: one session builds a flow
// with a retrying check, runs it and reads the trace; a delete needs confirm "yes".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "mcp/mcp_session.h"

namespace orvane::testing {
namespace {

using nlohmann::json;

// The value a successful call returned, or the failure text with a marker.
json value_of(const json& result) {
    // A tool's answer is JSON text inside the first content item, so it is parsed a second time
    // here. A missing "isError" counts as success, and a refusal becomes {"failed": text}, so the
    // test can check for it without parsing plain words as JSON.
    std::string text = result.at("content").at(0).at("text");
    if (result.value("isError", false)) return json{{"failed", text}};
    return json::parse(text);
}

// All eleven calls are sent in one input and their answers are checked afterwards, so v[i] belongs
// to calls[i]. Inserting a call shifts the indexes in the checks below.
TEST(FlowToolsE2e, BuildRunAndTraceInOneSession) {
    SeededDir dir;
    // Declared after `dir`, so the app is stopped before the folder goes.
    e2e::StandinApp app(dir.path);
    ASSERT_TRUE(app.ready());
    const std::string check = "The brief names the customer Northwind";
    std::string input;
    // Some arguments are deliberately loose: `max_loops` is the text " 2 " and must come back as
    // the number 2, "retry" is stored as "retry_source", and "agent LOOP" must find the flow
    // despite its capitals. The second connection runs backwards and must be refused.
    std::vector<std::pair<std::string, json>> calls = {
        {"create_flow", {{"name", "Agent loop"}, {"schedule", "0 8 * * 1-5"}, {"timezone", "UTC"}}},
        {"add_flow_step", {{"flow", "Agent loop"}, {"routine", "Morning brief"}}},
        {"add_flow_step", {{"flow", "Agent loop"}, {"routine", "Inbox triage"}}},
        {"connect_flow_steps",
         {{"flow", "Agent loop"}, {"from", "Morning brief"}, {"to", "Inbox triage"}, {"check", check},
          {"on_fail", "retry"}, {"max_loops", " 2 "}}},
        {"connect_flow_steps", {{"flow", "Agent loop"}, {"from", "Inbox triage"}, {"to", "Morning brief"}}},
        {"run_flow", {{"flow", "Agent loop"}}},
        {"get_flow_trace", {{"flow", "Agent loop"}}},
        {"get_flow", {{"flow", "agent LOOP"}}},
        {"delete_flow", {{"flow", "Agent loop"}, {"confirm", "no"}}},
        {"delete_flow", {{"flow", "Agent loop"}, {"confirm", "yes"}}},
        {"list_flows", json::object()},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) input += tool_call(static_cast<int>(i), calls[i].first, calls[i].second);
    McpRun run = dir.mcp(input);
    ASSERT_EQ(run.status, 0) << run.err;
    // One answer line per call, checked before any answer is looked up by index.
    ASSERT_EQ(run.lines.size(), calls.size()) << run.err;
    std::vector<json> v;
    for (std::size_t i = 0; i < calls.size(); ++i) v.push_back(value_of(run.answer(i).at("result")));

    EXPECT_EQ(v[0]["name"], "Agent loop");
    EXPECT_EQ(v[0]["cron_expr"], "0 8 * * 1-5");
    EXPECT_EQ(v[0]["timezone"], "UTC");
    EXPECT_EQ(v[2]["routine_name"], "Inbox triage");
    EXPECT_EQ(v[3]["edge"]["on_fail"], "retry_source");
    EXPECT_EQ(v[3]["edge"]["max_loops"], 2);
    ASSERT_TRUE(v[4].contains("failed"));
    // Morning brief already leads to Inbox triage, so the reverse edge would make a cycle.
    EXPECT_NE(v[4]["failed"].get<std::string>().find("would close a loop"), std::string::npos);

    EXPECT_EQ(v[5]["flow_name"], "Agent loop");
    const json& trace = v[6]["trace"];
    EXPECT_EQ(trace["run"]["id"], v[5]["run_id"]);
    // Two steps give three entries because the check fails once: the first step runs, runs again
    // as iteration 1 with the feedback, and then the second step runs. One retry stays within the
    // limit of 2.
    ASSERT_EQ(trace["nodes"].size(), 3u);
    EXPECT_EQ(trace["nodes"][1]["iteration"], 1);
    EXPECT_EQ(trace["nodes"][1]["retry_feedback"], "The output does not mention \"northwind\".");
    // The step behind the check keeps both verdicts in order, the failure that caused the retry
    // and then the pass that let it start.
    const json& gates = trace["nodes"][2]["inbound_gates"];
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_EQ(gates[0]["verdict"], "fail");
    EXPECT_EQ(gates[1]["verdict"], "pass");

    // This counts the flow's steps, not the three entries of its run.
    EXPECT_EQ(v[7]["nodes"].size(), 2u);
    EXPECT_EQ(v[7]["latest_run"]["status"], "completed");
    EXPECT_EQ(v[7]["validation"]["ok"], true);

    ASSERT_TRUE(v[8].contains("failed"));
    EXPECT_TRUE(v[8]["failed"].get<std::string>().starts_with("delete_flow removes the flow"));
    // That this deletion still finds the flow also shows that the refused one before it left the
    // flow in place.
    EXPECT_EQ(v[9]["name"], "Agent loop");
    // Other flows may be listed, so the check is for this name being gone and not for an empty
    // list.
    for (const json& f : v[10]["flows"]) EXPECT_NE(f["name"], "Agent loop");
}

}  // namespace
}  // namespace orvane::testing
