// The flow operations: which request each sends for typed values, and what they refuse before
// anything is sent.
#include "flows/flow_operations.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "timezone.h"
#include "cli/recording_app.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::RecordingApp;

using Operation = std::function<FlowResult<json>(AppPort&)>;

// Calls the flow operations directly with typed values, with no command line or socket involved,
// and inspects what reaches a RecordingApp. Each table row wraps its call in an Operation that
// takes the app port, so one loop can give every row a new recorder, run it and look at the
// result. Rows that succeed are checked for their request and deadline, rows that are refused for
// their error text and an empty record. The remaining tests tell the app's own refusal apart from
// a local one and pin down how on and off are read.
struct SentCase {
    const char* label;
    Operation run;
    json request;  // {"cmd", "params"} as the app receives it
};

// Works out the expected zone with the system lookup at run time, so the row holds on any machine.
// Where no zone can be found, null is what the request should carry.
json zone_or_null() {
    auto zone = system_timezone();
    return zone ? json(*zone) : json(nullptr);
}

TEST(FlowOperations, EachVerbSendsItsOneRequestWithTheQuickDeadline) {
    // Absence takes two forms. A missing schedule, run or hint is sent as null, while connect
    // leaves out check, on_fail and max_loops altogether: {"F", "A", "B"} yields only flow, from
    // and to.
    const std::vector<SentCase> cases = {
        {"list", [](AppPort& a) { return list_flows(a); }, {{"cmd", "flows_list"}, {"params", json::object()}}},
        {"show", [](AppPort& a) { return show_flow({"Morning"}, a); },
         {{"cmd", "flows_show"}, {"params", {{"flow", "Morning"}}}}},
        {"create with zone and cron",
         [](AppPort& a) { return create_flow({"Digest", "0 8 * * 1-5", "Europe/Paris"}, a); },
         {{"cmd", "flows_create"},
          {"params", {{"name", "Digest"}, {"schedule", "0 8 * * 1-5"}, {"timezone", "Europe/Paris"}}}}},
        {"create without schedule", [](AppPort& a) { return create_flow({"Digest", std::nullopt, "UTC"}, a); },
         {{"cmd", "flows_create"}, {"params", {{"name", "Digest"}, {"schedule", nullptr}, {"timezone", "UTC"}}}}},
        {"create without zone takes this machine's",
         [](AppPort& a) { return create_flow({"Digest", std::nullopt, std::nullopt}, a); },
         {{"cmd", "flows_create"},
          {"params", {{"name", "Digest"}, {"schedule", nullptr}, {"timezone", zone_or_null()}}}}},
        {"delete", [](AppPort& a) { return delete_flow({"Old"}, a); },
         {{"cmd", "flows_delete"}, {"params", {{"flow", "Old"}}}}},
        {"rename", [](AppPort& a) { return rename_flow({"Old", "New"}, a); },
         {{"cmd", "flows_rename"}, {"params", {{"flow", "Old"}, {"name", "New"}}}}},
        {"add step", [](AppPort& a) { return add_flow_step({"F", "Inbox"}, a); },
         {{"cmd", "flows_add_step"}, {"params", {{"flow", "F"}, {"routine", "Inbox"}}}}},
        {"remove step", [](AppPort& a) { return remove_flow_step({"F", "Inbox"}, a); },
         {{"cmd", "flows_remove_step"}, {"params", {{"flow", "F"}, {"step", "Inbox"}}}}},
        {"connect, bare", [](AppPort& a) { return connect_flow_steps({"F", "A", "B"}, a); },
         {{"cmd", "flows_connect"}, {"params", {{"flow", "F"}, {"from", "A"}, {"to", "B"}}}}},
        {"connect with check, retry and loops",
         [](AppPort& a) { return connect_flow_steps({"F", "A", "B", "it passed", "retry", 3u}, a); },
         {{"cmd", "flows_connect"},
          {"params",
           {{"flow", "F"}, {"from", "A"}, {"to", "B"}, {"check", "it passed"}, {"on_fail", "retry"}, {"max_loops", 3}}}}},
        {"disconnect", [](AppPort& a) { return disconnect_flow_steps({"F", "A", "B"}, a); },
         {{"cmd", "flows_disconnect"}, {"params", {{"flow", "F"}, {"from", "A"}, {"to", "B"}}}}},
        {"set input on with hint", [](AppPort& a) { return set_flow_input({"F", "on", "a topic"}, a); },
         {{"cmd", "flows_set_input"}, {"params", {{"flow", "F"}, {"ask", true}, {"hint", "a topic"}}}}},
        {"set input off", [](AppPort& a) { return set_flow_input({"F", "off", std::nullopt}, a); },
         {{"cmd", "flows_set_input"}, {"params", {{"flow", "F"}, {"ask", false}, {"hint", nullptr}}}}},
        {"trace, latest run", [](AppPort& a) { return trace_flow({"F", std::nullopt}, a); },
         {{"cmd", "flows_trace"}, {"params", {{"flow", "F"}, {"run", nullptr}}}}},
        {"trace one run", [](AppPort& a) { return trace_flow({"F", "r-1"}, a); },
         {{"cmd", "flows_trace"}, {"params", {{"flow", "F"}, {"run", "r-1"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row gets the same marked reply, so the comparison below shows that an operation
        // hands the app's answer back unaltered.
        RecordingApp app([](const json&) { return json{{"seen", true}}; });
        auto answer = c.run(app);
        // Must stop on failure, because the next line dereferences the result, which is undefined
        // when it holds an error.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, (json{{"seen", true}}));
        ASSERT_EQ(app.sent.size(), 1u);
        // Compares the whole request, so an unexpected extra member fails as surely as a missing
        // one.
        EXPECT_EQ(app.sent[0], c.request);
        EXPECT_EQ(app.deadlines[0], kQuickDeadlineSecs);
    }
}

// text owns its characters because the unknown-zone row builds its message at run time.
struct RefusedCase {
    const char* label;
    Operation run;
    std::string text;
};

TEST(FlowOperations, RefusalsSendNothing) {
    // The ask value must match exactly: "On" and an empty string are refused just as "yes" is, and
    // the message quotes the value as it was given.
    const std::vector<RefusedCase> cases = {
        {"unknown zone", [](AppPort& a) { return create_flow({"Digest", std::nullopt, "Moonbase"}, a); },
         unknown_timezone_message("Moonbase")},
        {"ask is neither on nor off", [](AppPort& a) { return set_flow_input({"F", "yes", std::nullopt}, a); },
         "ask must be \"on\" or \"off\", got \"yes\""},
        {"ask is case-sensitive", [](AppPort& a) { return set_flow_input({"F", "On", std::nullopt}, a); },
         "ask must be \"on\" or \"off\", got \"On\""},
        {"ask left blank", [](AppPort& a) { return set_flow_input({"F", "", std::nullopt}, a); },
         "ask must be \"on\" or \"off\", got \"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingApp app;
        auto answer = c.run(app);
        ASSERT_FALSE(answer.has_value());
        // ActionError is how the app's refusals come back, as the next test shows, so a refusal
        // made locally has to use another alternative of the variant.
        EXPECT_FALSE(std::holds_alternative<ActionError>(answer.error()));
        EXPECT_EQ(flow_error_text(answer.error()), c.text);
        EXPECT_TRUE(app.sent.empty());
    }
}

TEST(FlowOperations, TheAppsRefusalComesBackAsItsOwnText) {
    // The return type is spelled out because the only return statement would otherwise make it
    // std::unexpected, not a result that could also hold JSON.
    RecordingApp app([](const json&) -> std::expected<json, ClientError> {
        return std::unexpected(ClientError{ClientError::App{"no flow named \"Nope\""}});
    });
    auto answer = show_flow({"Nope"}, app);
    ASSERT_FALSE(answer.has_value());
    ASSERT_TRUE(std::holds_alternative<ActionError>(answer.error()));
    // The expected text is the client error's own message, which shows that flow_error_text adds
    // nothing to it.
    EXPECT_EQ(flow_error_text(answer.error()), ClientError{ClientError::App{"no flow named \"Nope\""}}.message());
}

TEST(FlowOperations, RunGoesOnTheCallersConnectionWithTheRunsDeadline) {
    RecordingApp app([](const json&) { return json{{"run_id", "r-1"}}; });
    auto connection = app.connect();
    ASSERT_TRUE(connection.has_value());
    app.events.push_back("the caller acts");
    auto with_input = run_flow({"Pipeline", "Focus on Q3"}, **connection);
    auto bare = run_flow({"Pipeline", std::nullopt}, **connection);
    ASSERT_TRUE(with_input.has_value());
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(*with_input, (json{{"run_id", "r-1"}}));
    EXPECT_EQ(app.events,
              (std::vector<std::string>{"connected", "the caller acts", "sent flows_run", "sent flows_run"}));
    EXPECT_EQ(app.sent, (std::vector<json>{
                            {{"cmd", "flows_run"}, {"params", {{"flow", "Pipeline"}, {"input", "Focus on Q3"}}}},
                            {{"cmd", "flows_run"}, {"params", {{"flow", "Pipeline"}}}},
                        }));
    EXPECT_EQ(app.deadlines, (std::vector<std::uint64_t>{FlowsRunParams::deadline_secs, FlowsRunParams::deadline_secs}));
    EXPECT_GT(FlowsRunParams::deadline_secs, kQuickDeadlineSecs);
}

TEST(FlowOperations, AskBeforeRunningReadsOnlyOnAndOff) {
    // Comparing a result with a plain bool is true only if it holds a value and that value is
    // equal, so an error would fail here too.
    EXPECT_EQ(ask_before_running("on"), true);
    EXPECT_EQ(ask_before_running("off"), false);
    // Nothing is trimmed or folded to one case, so " on" and "OFF" are errors.
    for (const char* other : {"true", " on", "off ", "OFF", "1"}) {
        auto judged = ask_before_running(other);
        ASSERT_FALSE(judged.has_value()) << other;
        // The error keeps the rejected text exactly, spaces included, so that a message can quote
        // it.
        EXPECT_EQ(judged.error().given, other);
    }
}

}  // namespace
}  // namespace orvane
