#pragma once
// Holding a command and its MCP twin together: run the command in memory, then call the tool
// through the catalogue, each against a fresh fake app, and compare the requests the app saw
// (without their ids).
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
    const char* label;
    std::vector<std::string> command;  // without the program's name
    std::string tool;
    nlohmann::json arguments;
};

class ParityTest : public DataDirTest {
protected:
    static nlohmann::json answer(const nlohmann::json&) { return FakeApp::ok(nlohmann::json::object()); }

    std::vector<nlohmann::json> via_command(const ParityRow& row) {
        FakeApp app(dir_ / "cli.sock", answer);
        run_orvane(row.command);
        return without_ids(app.requests());
    }
    std::vector<nlohmann::json> via_tool(const ParityRow& row) {
        FakeApp app(dir_ / "cli.sock", answer);
        auto handler = mcp::find_handler(row.tool);
        EXPECT_NE(handler, nullptr) << row.tool;
        if (handler) (void)handler(row.arguments);
        return without_ids(app.requests());
    }

    void expect_same_requests(const ParityRow& row) {
        SCOPED_TRACE(row.label);
        auto command = via_command(row);
        EXPECT_FALSE(command.empty());
        EXPECT_EQ(command, via_tool(row));
    }
    void expect_both_refuse(const ParityRow& row) {
        SCOPED_TRACE(row.label);
        EXPECT_TRUE(via_command(row).empty());
        EXPECT_TRUE(via_tool(row).empty());
    }

private:
    static std::vector<nlohmann::json> without_ids(std::vector<nlohmann::json> requests) {
        for (auto& r : requests) r.erase("id");
        return requests;
    }
};

}  // namespace orvane::testing
