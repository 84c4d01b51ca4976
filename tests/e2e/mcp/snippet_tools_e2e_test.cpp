// The snippet tools through `orvane mcp`, answered by the stand-in app: add, list, the delete
// confirmation exchange and a refusal, in one server session.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "mcp/mcp_session.h"

namespace orvane::testing {
namespace {

using nlohmann::json;

// Puts seven tool calls into one server run and checks the answers by position. The order matters,
// because later calls depend on the snippet that the first one adds. A success carries JSON inside
// the text of its first content item, which is unpacked here and gives a discarded value instead
// of an exception when malformed. A refusal carries plain text, so it is read separately and must
// have isError set.
json text_of(const json& answer) {
    return json::parse(answer.at("result").at("content").at(0).at("text").get<std::string>(), nullptr, false);
}

TEST(McpSnippetsE2e, AddListDeleteThroughTheServer) {
    SeededDir dir;
    e2e::StandinApp app(dir.path);
    ASSERT_TRUE(app.ready());
    // Call ids start at 1 and answers are indexed from 0, so the call with id 3 is read as
    // answer(2).
    std::string input = tool_call(1, "snippets_add", {{"name", "Greeting"}, {"keyword", "hi"}, {"content", "Hi!\n"}}) +
                        tool_call(2, "snippets_add", {{"name", "Again"}, {"keyword", ";hi"}, {"content", "x"}}) +
                        tool_call(3, "snippets_delete", {{"snippet", "hi"}}) +
                        tool_call(4, "snippets_set_master_enabled", {{"enabled", "false"}}) +
                        tool_call(5, "snippets_list", json::object()) +
                        tool_call(6, "snippets_delete", {{"snippet", "hi"}, {"confirm", "yes"}}) +
                        tool_call(7, "snippets_show", {{"snippet", "hi"}});
    McpRun run = dir.mcp(input);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 7u) << run.err;

    json added = text_of(run.answer(0));
    EXPECT_EQ(added.at("snippet").at("keyword"), ";hi");
    EXPECT_EQ(added.at("snippet").at("content"), "Hi!\n");
    const std::string id = added.at("snippet").at("id");

    auto failure = [&](std::size_t i) {
        const json result = run.answer(i).at("result");
        EXPECT_EQ(result.at("isError"), true) << result.dump();
        return result.at("content").at(0).at("text").get<std::string>();
    };
    // The first call sent "hi" but it was stored as ";hi", so the second call's ";hi" is a
    // duplicate.
    EXPECT_EQ(failure(1), "The keyword \";hi\" is already used by \"Greeting\".");
    EXPECT_TRUE(failure(2).starts_with("snippets_delete removes the snippet for good and confirm was not \"yes\"."));
    // The switch was sent as the string "false" and comes back as a JSON boolean.
    EXPECT_EQ(text_of(run.answer(3)), (json{{"snippets_enabled", false}}));
    json listed = text_of(run.answer(4));
    EXPECT_EQ(listed.at("snippets_enabled"), false);
    EXPECT_EQ(listed.at("snippets").size(), 6u);  // the deletion before confirm removed nothing
    EXPECT_EQ(text_of(run.answer(5)), (json{{"deleted", id}, {"name", "Greeting"}}));
    EXPECT_EQ(failure(6), "no snippet matches \"hi\" (tried id, keyword, name, then id prefix)");
}

}  // namespace
}  // namespace orvane::testing
