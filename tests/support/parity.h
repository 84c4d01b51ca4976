#pragma once
// Holding a command and its MCP twin together: given the same inputs, both must send the app the
// same requests, or both refuse and send nothing. Each row runs the command in memory and then
// calls the tool through the catalogue, against one fake app listening on the data directory's
// cli.sock, and compares the two lists of requests with their "id" members left out.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mcp/tools.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"
#include "support/run_in_memory.h"

namespace orvane::testing {

struct ParityRow {
    std::string what;                  // names the row in a failure
    std::vector<std::string> command;  // the command's arguments, without the program name
    std::string tool;                  // the twin's name in the catalogue
    nlohmann::json tool_args;          // its arguments object; whole numbers unsigned, as parsed from the wire
    bool refused = false;              // both faces must fail and send nothing
};

// The requests `app` received from the `from`th on, each without its "id".
inline std::vector<nlohmann::json> requests_since(const FakeApp& app, std::size_t from) {
    std::vector<nlohmann::json> list;
    auto all = app.requests();
    for (std::size_t i = from; i < all.size(); ++i) {
        nlohmann::json request = all[i];
        request.erase("id");
        list.push_back(std::move(request));
    }
    return list;
}

// Runs the row's command, then its tool, and checks the two sent the same requests. A row that
// is not refused must send something, so a row that sends nothing from both faces cannot pass
// by accident.
inline void expect_parity(const FakeApp& app, const ParityRow& row) {
    SCOPED_TRACE(row.what);
    const std::size_t before_command = app.requests().size();
    RunResult ran = run_orvane(row.command);
    auto by_command = requests_since(app, before_command);

    const std::size_t before_tool = app.requests().size();
    mcp::ToolHandler handler = mcp::find_handler(row.tool);
    ASSERT_NE(handler, nullptr) << row.tool;
    mcp::ToolOutcome outcome = handler(row.tool_args);
    auto by_tool = requests_since(app, before_tool);

    if (row.refused) {
        EXPECT_NE(ran.status, 0) << ran.out;
        EXPECT_FALSE(outcome.has_value()) << outcome->dump();
        EXPECT_TRUE(by_command.empty()) << nlohmann::json(by_command).dump();
        EXPECT_TRUE(by_tool.empty()) << nlohmann::json(by_tool).dump();
        return;
    }
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_FALSE(by_command.empty()) << "the command sent nothing: " << ran.err;
    EXPECT_EQ(nlohmann::json(by_command), nlohmann::json(by_tool));
}

// A fresh data directory with a fake app on its cli.sock that accepts every request, for rows
// whose faces need nothing from the database.
class ParityTest : public DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        if (HasFatalFailure()) return;
        app_ = std::make_unique<FakeApp>(dir_ / "cli.sock",
                                         [](const nlohmann::json&) { return FakeApp::ok(nlohmann::json::object()); });
    }
    void TearDown() override {
        app_.reset();
        DataDirTest::TearDown();
    }
    void expect_rows(const std::vector<ParityRow>& rows) {
        for (const auto& row : rows) expect_parity(*app_, row);
    }

    std::unique_ptr<FakeApp> app_;
};

}  // namespace orvane::testing
