// The MCP flow tools against a scripted app: argument errors fail before anything is sent,
// good arguments become the request the app is sent, and its data comes back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client.h"
#include "mcp/tools.h"
#include "support/fake_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::mcp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

// Every test runs against its own temporary data directory. SetUp points ORVANE_DATA_DIR at it,
// and app() puts the fake app's cli.sock in that same directory, which is how the tools under test
// reach it. A test that never starts a fake app therefore sees an app that is not running. temp_
// is declared first so that it is destroyed last, after the members that depend on its path.
class FlowTools : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.path();
        env_.set("ORVANE_DATA_DIR", dir_.string());
        // create_flow fills in a timezone when the caller gives none, and the expected request
        // names Europe/Berlin. Without a fixed TZ that case would depend on the machine running
        // the test.
        env_.set("TZ", "Europe/Berlin");
    }
    // Takes the arguments as JSON text so the case tables stay readable. The final at("result")
    // throws if the reply has no result, so a protocol-level error fails the test instead of
    // passing for a tool failure.
    json call(const std::string& tool, const std::string& arguments) {
        json params = {{"name", tool}, {"arguments", json::parse(arguments)}};
        return handle_tools_call(1, &params).at("result");
    }
    // Returns the text of a call that is expected to fail. A missing isError flag counts as
    // success and so fails the expectation. The check is an EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    std::string failure(const std::string& tool, const std::string& arguments) {
        json r = call(tool, arguments);
        EXPECT_EQ(r.value("isError", false), true) << tool << " " << arguments << ": " << r.dump();
        return r.at("content").at(0).at("text");
    }
    // The caller must hold the returned pointer for as long as calls should be answered. The
    // handler copies data because the parameter is gone by the time a request arrives.
    std::unique_ptr<FakeApp> app(json data = json{{"answered", true}}) {
        return std::make_unique<FakeApp>(dir_ / "cli.sock", [data](const json&) { return FakeApp::ok(data); });
    }

    testing::TempDir temp_{"orvane-ft"};
    fs::path dir_;
    testing::ScopedEnv env_;
};

// The same sentence is expected whether the argument is absent, blank or of the wrong type:
// {"flow":7} reads as a missing flow.
std::string missing(const std::string& name) { return "missing required parameter \"" + name + "\""; }

TEST_F(FlowTools, ArgumentErrorsSendNothing) {
    auto running = app();
    const std::string delete_refusal =
        "delete_flow removes the flow and every record of its runs, and confirm was not \"yes\". Ask the user to "
        "confirm deleting \"{}\", then call again with confirm: \"yes\". The routines the flow runs are not deleted.";
    auto refusal_for = [&](const std::string& flow) {
        std::string t = delete_refusal;
        return t.replace(t.find("{}"), 2, flow);
    };
    auto loops = [](const std::string& sent) { return "max_loops must be a whole number, got \"" + sent + "\""; };
    struct Case {
        std::string tool, arguments, message;
    };
    const std::vector<Case> cases = {
        {"get_flow", "{}", missing("flow")},
        {"get_flow", R"({"flow":7})", "\"flow\" must be a string; got the number 7"},
        {"create_flow", R"({"name":"  ","schedule":"0 8 * * *"})", missing("name")},
        {"delete_flow", R"({"confirm":"yes"})", missing("flow")},
        {"delete_flow", R"({"flow":"F","confirm":false})", refusal_for("F")},
        {"delete_flow", R"({"flow":" F","confirm":"Yes"})", refusal_for(" F")},
        {"delete_flow", R"({"flow":"F","confirm":" yes"})", refusal_for("F")},
        {"delete_flow", R"({"flow":"F"})", refusal_for("F")},
        {"rename_flow", R"({"flow":"F"})", missing("name")},
        {"rename_flow", R"({"name":"N"})", missing("flow")},
        {"add_flow_step", R"({"routine":"R"})", missing("flow")},
        {"add_flow_step", R"({"flow":"F"})", missing("routine")},
        {"remove_flow_step", R"({"flow":"F","step":""})", missing("step")},
        {"connect_flow_steps", R"({"flow":"F","to":"b"})", missing("from")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","max_loops":"x"})", missing("to")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":"-1"})", loops("-1")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":"three"})", loops("three")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":"4294967296"})", loops("4294967296")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":" + "})", loops(" + ")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":"++3"})", loops("++3")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":"1 2"})", loops("1 2")},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":"2.0"})", loops("2.0")},
        {"disconnect_flow_steps", R"({"flow":"F","from":"a"})", missing("to")},
        {"set_flow_input", R"({"flow":"F","ask":"On"})", "\"ask\" must be \"on\" or \"off\"; got the string \"On\""},
        {"set_flow_input", R"({"ask":" on"})", "\"ask\" must be \"on\" or \"off\"; got the string \" on\""},
        {"set_flow_input", "{}", missing("ask")},
        {"set_flow_input", R"({"flow":"F","ask":true})", "\"ask\" must be \"on\" or \"off\"; got true"},
        {"set_flow_input", R"({"ask":"off"})", missing("flow")},
        {"run_flow", R"({"input":"x"})", missing("flow")},
        {"get_flow_trace", R"({"run":"r"})", missing("flow")},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.tool, c.arguments), c.message) << c.tool << " " << c.arguments;
    EXPECT_TRUE(running->requests().empty());
}

TEST_F(FlowTools, ArgumentsBecomeTheRequest) {
    struct Case {
        std::string tool, arguments, cmd, params;
    };
    const std::vector<Case> cases = {
        {"list_flows", "{}", "flows_list", "{}"},
        {"get_flow", R"({"flow":" Pipe "})", "flows_show", R"({"flow":" Pipe "})"},
        {"create_flow", R"({"name":"N","schedule":"every weekday at 8am"})", "flows_create",
         R"({"name":"N","schedule":"every weekday at 8am","timezone":"Europe/Berlin"})"},
        {"create_flow", R"({"name":"N","schedule":" ","timezone":"UTC"})", "flows_create",
         R"({"name":"N","schedule":null,"timezone":"UTC"})"},
        {"delete_flow", R"({"flow":"F","confirm":"yes"})", "flows_delete", R"({"flow":"F"})"},
        {"rename_flow", R"({"flow":"F","name":" N "})", "flows_rename", R"({"flow":"F","name":" N "})"},
        {"add_flow_step", R"({"flow":"F","routine":"R"})", "flows_add_step", R"({"flow":"F","routine":"R"})"},
        {"remove_flow_step", R"({"flow":"F","step":"S"})", "flows_remove_step", R"({"flow":"F","step":"S"})"},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","check":" c ","on_fail":"halt","max_loops":"3"})",
         "flows_connect", R"({"flow":"F","from":"a","to":"b","check":" c ","on_fail":"halt","max_loops":3})"},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":" 3 "})", "flows_connect",
         R"({"flow":"F","from":"a","to":"b","max_loops":3})"},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":"+4294967295"})", "flows_connect",
         R"({"flow":"F","from":"a","to":"b","max_loops":4294967295})"},
        {"connect_flow_steps", R"({"flow":"F","from":"a","to":"b","max_loops":null,"check":""})", "flows_connect",
         R"({"flow":"F","from":"a","to":"b"})"},
        {"disconnect_flow_steps", R"({"flow":"F","from":"a","to":"b"})", "flows_disconnect",
         R"({"flow":"F","from":"a","to":"b"})"},
        {"set_flow_input", R"({"flow":"F","ask":"on","hint":" e.g. "})", "flows_set_input",
         R"({"flow":"F","ask":true,"hint":" e.g. "})"},
        {"set_flow_input", R"({"flow":"F","ask":"off","hint":"  "})", "flows_set_input",
         R"({"flow":"F","ask":false,"hint":null})"},
        {"run_flow", R"({"flow":"F","input":"x"})", "flows_run", R"({"flow":"F","input":"x"})"},
        {"run_flow", R"({"flow":"F","input":null})", "flows_run", R"({"flow":"F"})"},
        {"get_flow_trace", R"({"flow":"F"})", "flows_trace", R"({"flow":"F","run":null})"},
        {"get_flow_trace", R"({"flow":"F","run":"ab"})", "flows_trace", R"({"flow":"F","run":"ab"})"},
    };
    const json data = json::parse(R"({"answer":[1,"two",null]})");
    for (const auto& c : cases) {
        auto running = app(data);
        json r = call(c.tool, c.arguments);
        EXPECT_EQ(r.value("isError", true), false) << c.tool << ": " << r.dump();
        EXPECT_EQ(json::parse(r.at("content").at(0).value("text", "")), data) << c.tool;
        auto sent = running->requests();
        ASSERT_EQ(sent.size(), 1u) << c.tool;
        EXPECT_EQ(sent[0].value("cmd", ""), c.cmd);
        EXPECT_EQ(sent[0]["params"], json::parse(c.params)) << c.tool << " " << c.arguments;
    }
}

TEST_F(FlowTools, WithoutTheAppEveryToolSaysSo) {
    // The expected text is taken from ClientError itself, so rewording that message does not break
    // this test.
    const std::string not_running = ClientError{ClientError::NotRunning{}}.message();
    EXPECT_EQ(failure("list_flows", "{}"), not_running);
    EXPECT_EQ(failure("get_flow_trace", R"({"flow":"F"})"), not_running);
    // run_flow connects before reading its arguments.
    EXPECT_EQ(failure("run_flow", "{}"), not_running);
}

TEST_F(FlowTools, AppRefusalIsTheFailureText) {
    const std::string refusal = "Connecting \"A\" → \"B\" would close a loop.";
    // The handler refers to refusal by reference, which works because refusal is declared first
    // and so outlives the fake app.
    FakeApp refusing(dir_ / "cli.sock", [&](const json&) { return FakeApp::refuse(refusal); });
    EXPECT_EQ(failure("connect_flow_steps", R"({"flow":"F","from":"B","to":"A"})"), refusal);
}

}  // namespace
}  // namespace orvane::mcp
