// The two protocol eras, line by line through one session: the modern requests (served by their
// own _meta), the legacy handshake and what it changes for later lines, batches, and the lines
// the reader must not misread (bad UTF-8, NUL bytes, ids past 64 bits).
#include "mcp/server.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mcp/catalogue.h"
#include "output.h"

namespace orvane::mcp {
namespace {

using nlohmann::json;

// A modern request's _meta, as the current clients send it.
const std::string kMeta =
    R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{},)"
    R"("io.modelcontextprotocol/clientInfo":{"name":"t","version":"1"}})";
const std::string kServerMeta = R"("_meta":{"io.modelcontextprotocol/serverInfo":{"name":"orvane","version":"1.6.1"}})";

struct Exchange {
    std::string in;
    std::string out;  // "" when no answer is written; a prefix when it ends with "…"
};

// Feeds the lines to one session in order, as one client's stdin would.
void expect_session(const std::vector<Exchange>& lines) {
    Session session;
    for (const auto& line : lines) {
        auto got = session.answer_text(line.in).value_or("");
        if (line.out.ends_with("…")) {
            auto head = line.out.substr(0, line.out.size() - std::string("…").size());
            EXPECT_TRUE(got.starts_with(head)) << "line: " << line.in << "\ngot:  " << got;
        } else {
            EXPECT_EQ(got, line.out) << "line: " << line.in;
        }
    }
}

TEST(McpEras, ModernRequestsAreServedByTheirOwnMeta) {
    expect_session({
        // Discovery, with the caching fields and the same instructions as initialize.
        {R"({"id":"d","method":"server/discover","params":{)" + kMeta + "}}",
         R"({"id":"d","jsonrpc":"2.0","result":{)" + kServerMeta +
             R"(,"cacheScope":"public","capabilities":{"extensions":{"io.modelcontextprotocol/tasks":{}},"tools":{}},"instructions":"Orvane is the user's local…)"},
        // Every modern result is complete and names the server; the list is cacheable.
        {R"({"id":1,"method":"tools/call","params":{"name":"get_routine","arguments":{},)" + kMeta + "}}",
         R"({"id":1,"jsonrpc":"2.0","result":{)" + kServerMeta +
             R"(,"content":[{"text":"missing required parameter \"name_or_id\"","type":"text"}],"isError":true,"resultType":"complete"}})"},
        // Methods the revision removed, and the handshake it has no more, are unknown to it.
        {R"({"id":2,"method":"ping","params":{)" + kMeta + "}}",
         R"({"error":{"code":-32601,"message":"method not supported: ping"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"id":3,"method":"initialize","params":{"protocolVersion":"2025-06-18",)" + kMeta + "}}",
         R"({"error":{"code":-32601,"message":"method not supported: initialize"},"id":3,"jsonrpc":"2.0"})"},
        // A version the server does not serve.
        {R"({"id":4,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"1900-01-01","io.modelcontextprotocol/clientCapabilities":{}}}})",
         R"({"error":{"code":-32022,"data":{"requested":"1900-01-01","supported":["2026-07-28"]},"message":"Unsupported protocol version"},"id":4,"jsonrpc":"2.0"})"},
        // A handshake revision is no per-request revision.
        {R"({"id":5,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2025-11-25","io.modelcontextprotocol/clientCapabilities":{}}}})",
         R"({"error":{"code":-32022,"data":{"requested":"2025-11-25","supported":["2026-07-28"]},"message":"Unsupported protocol version"},"id":5,"jsonrpc":"2.0"})"},
        // Required _meta members missing or mistyped.
        {R"({"id":6,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})",
         R"({"error":{"code":-32602,"message":"missing required _meta member \"io.modelcontextprotocol/clientCapabilities\""},"id":6,"jsonrpc":"2.0"})"},
        {R"({"id":7,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":[]}}})",
         R"({"error":{"code":-32602,"message":"_meta \"io.modelcontextprotocol/clientCapabilities\" must be an object"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"id":8,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":20260728,"io.modelcontextprotocol/clientCapabilities":{}}}})",
         R"({"error":{"code":-32602,"message":"_meta \"io.modelcontextprotocol/protocolVersion\" must be a string"},"id":8,"jsonrpc":"2.0"})"},
        // Discovery without the modern _meta is an incomplete modern request.
        {R"({"id":9,"method":"server/discover"})",
         R"({"error":{"code":-32602,"message":"server/discover requires params._meta with \"io.modelcontextprotocol/protocolVersion\" and \"io.modelcontextprotocol/clientCapabilities\""},"id":9,"jsonrpc":"2.0"})"},
        // Legacy requests beside modern ones keep today's answers, _meta with a progress token included.
        {R"({"id":10,"method":"ping","params":{"_meta":{"progressToken":1}}})", R"({"id":10,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":11,"method":"tools/call","params":{"name":"get_routine"}})",
         R"({"id":11,"jsonrpc":"2.0","result":{"content":[{"text":"missing required parameter \"name_or_id\"","type":"text"}],"isError":true}})"},
    });
}

TEST(McpEras, ModernToolsListIsCacheableAndInCatalogueOrder) {
    Session session;
    auto a = session.answer(R"({"id":1,"method":"tools/list","params":{)" + kMeta + "}}");
    ASSERT_TRUE(a);
    const json& result = a->at("result");
    EXPECT_EQ(result.at("resultType"), "complete");
    EXPECT_EQ(result.at("cacheScope"), "public");
    EXPECT_GT(result.at("ttlMs").get<std::int64_t>(), 0);
    EXPECT_EQ(result.at("_meta").at("io.modelcontextprotocol/serverInfo").at("name"), "orvane");
    const json& tools = result.at("tools");
    ASSERT_EQ(tools.size(), 42u);
    auto names = tool_names();
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(tools[i].at("name"), names[i]);
    // The same call gives the same bytes: a client may cache it.
    EXPECT_EQ(dump_compact(*a), dump_compact(*session.answer(R"({"id":1,"method":"tools/list","params":{)" + kMeta + "}}")));
}

TEST(McpEras, InitializeAnswersEachHandshakeRevisionItKnows) {
    struct Case {
        std::string asked;
        std::string answered;
    };
    const std::vector<Case> cases = {
        {R"("2024-11-05")", "2024-11-05"}, {R"("2025-03-26")", "2025-03-26"}, {R"("2025-06-18")", "2025-06-18"},
        {R"("2025-11-25")", "2025-11-25"}, {R"("2026-07-28")", "2025-03-26"}, {R"("2099-01-01")", "2025-03-26"},
        {"20250618", "2025-03-26"},
    };
    for (const auto& c : cases) {
        Session session;
        auto a = session.answer(R"({"id":1,"method":"initialize","params":{"protocolVersion":)" + c.asked + "}}");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->at("result").at("protocolVersion"), c.answered) << c.asked;
        EXPECT_EQ(revision_text(session.legacy_revision()), c.answered) << c.asked;
    }
}

TEST(McpEras, BatchesWhereTheRevisionHasThem) {
    const std::string batch = R"([{"id":1,"method":"ping"},{"method":"notifications/initialized"},{"id":"b","method":"nope"},7])";
    const std::string answered =
        R"([{"id":1,"jsonrpc":"2.0","result":{}},{"error":{"code":-32601,"message":"method not supported: nope"},"id":"b","jsonrpc":"2.0"},)"
        R"({"error":{"code":-32600,"message":"request must be a JSON object"},"id":null,"jsonrpc":"2.0"}])";
    const std::string refused = R"({"error":{"code":-32600,"message":"request must be a JSON object"},"id":null,"jsonrpc":"2.0"})";
    // Without a handshake the default revision, 2025-03-26, has batches.
    expect_session({{batch, answered},
                    {R"([{"method":"notifications/initialized"}])", ""},
                    {"[]", refused}});
    expect_session({{R"({"id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})", "{\"id\":0,…"},
                    {batch, answered}});
    // 2024-11-05 had none, and 2025-06-18 removed them.
    for (std::string version : {"2024-11-05", "2025-06-18", "2025-11-25"})
        expect_session({{R"({"id":0,"method":"initialize","params":{"protocolVersion":")" + version + R"("}})", "{\"id\":0,…"},
                        {batch, refused}});
}

TEST(McpEras, StructuredContentFollowsTheRevision) {
    // decide refuses before any app is reached; a tool error never carries structuredContent.
    const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"decide"}})";
    for (std::string version : {"2025-03-26", "2025-06-18", "2025-11-25"}) {
        Session session;
        session.answer(R"({"id":0,"method":"initialize","params":{"protocolVersion":")" + version + R"("}})");
        auto a = session.answer(call);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->at("result").contains("structuredContent")) << version;
        EXPECT_TRUE(a->at("result").at("isError").get<bool>()) << version;
    }
}

TEST(McpLines, OneBadLineIsOneError) {
    const std::string bad_utf8 = "{\"id\":1,\"method\":\"ping\",\"x\":\"\xff\"}";
    const std::string parse_error_head = R"({"error":{"code":-32700,"message":"parse error: )";
    expect_session({
        {bad_utf8, parse_error_head + R"(the line is not valid UTF-8 text"},"id":null,"jsonrpc":"2.0"})"},
        // A NUL byte is a byte like any other: it neither ends the line nor hides what follows.
        {std::string("{\"id\":1,\"method\":\"ping\"}\0{\"id\":2,\"method\":\"ping\"}", 49), parse_error_head + "…"},
        {std::string("{\"id\":1,\"method\":\"ping\"}\0garbage", 32), parse_error_head + "…"},
        {std::string("{\"id\":\"a\0b\",\"method\":\"ping\"}", 28), parse_error_head + "…"},
        {R"({"id":3,"method":"ping"})", R"({"id":3,"jsonrpc":"2.0","result":{}})"},
    });

    // Through the loop: the session goes on after each of them.
    std::istringstream in(bad_utf8 + "\n" + std::string("{\"id\":1,\"method\":\"ping\"}\0x", 26) + "\n" +
                          R"({"id":2,"method":"ping"})" + "\n");
    std::ostringstream out, err;
    EXPECT_EQ(serve(in, out, err), 0);
    std::vector<json> answers;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) answers.push_back(json::parse(line));
    ASSERT_EQ(answers.size(), 3u) << out.str();
    EXPECT_EQ(answers[0].at("error").at("code"), kParseError);
    EXPECT_EQ(answers[1].at("error").at("code"), kParseError);
    EXPECT_EQ(answers[2].at("id"), 2);
    EXPECT_EQ(err.str(), "");
}

TEST(McpLines, IdsComeBackExactlyAsSent) {
    const std::vector<std::string> ids = {
        "123456789012345678901234567890", "-123456789012345678901234567890", "1.50", "1e3", "0.1",
        "[1.0,{\"b\":2e0,\"a\":\"x\"}]",
        // Already exact today; they must stay so.
        "18446744073709551615", "-9223372036854775808", "7", "\"s\"",
    };
    for (const auto& id : ids) {
        std::string want = id == "[1.0,{\"b\":2e0,\"a\":\"x\"}]" ? "[1.0,{\"a\":\"x\",\"b\":2e0}]" : id;
        expect_session({
            {R"({"id":)" + id + R"(,"method":"ping"})", R"({"id":)" + want + R"(,"jsonrpc":"2.0","result":{}})"},
            {R"({"method":"nope","id":)" + id + "}",
             R"({"error":{"code":-32601,"message":"method not supported: nope"},"id":)" + want + R"(,"jsonrpc":"2.0"})"},
            // The last of two ids is the one answered, as the reader keeps it.
            {R"({"id":1,"id":)" + id + R"(,"method":"ping"})", R"({"id":)" + want + R"(,"jsonrpc":"2.0","result":{}})"},
            {R"([{"id":)" + id + R"(,"method":"ping"},{"id":2.50,"method":"ping"}])",
             R"([{"id":)" + want + R"(,"jsonrpc":"2.0","result":{}},{"id":2.50,"jsonrpc":"2.0","result":{}}])"},
        });
    }
}

}  // namespace
}  // namespace orvane::mcp

namespace orvane::mcp {
namespace {

// The issue's own examples, through a whole session: each wrongly typed argument is named.
TEST(McpArguments, WrongTypesAreRefusedByName) {
    auto call = [](const std::string& tool, const std::string& args) {
        return R"({"id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + args + "}}";
    };
    auto refused = [](const std::string& text) {
        return R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":)" + dump_compact(json(text)) +
               R"(,"type":"text"}],"isError":true}})";
    };
    expect_session({
        {call("list_todos", R"({"limit":"3"})"), refused("\"limit\" must be a non-negative integer; got the string \"3\"")},
        {call("search_memory", R"({"query":5})"), refused("\"query\" must be a string; got the number 5")},
        {call("get_routine", R"({"name_or_id":"x","verbose":true})"),
         refused("unknown argument \"verbose\"; the arguments are \"name_or_id\"")},
        {call("delete_todo", R"({"todo":"x","confirm":7})"), refused("\"confirm\" must be true or false or a string; got the number 7")},
        // A long string is quoted in part.
        {call("list_todos", R"({"scope":")" + std::string(100, 'z') + "\"}"),
         refused("\"scope\" must be one of \"open\", \"all\", \"today\" or \"overdue\"; got the string \"" +
                 std::string(60, 'z') + "\"…")},
        // Absent, null and blank keep today's missing-parameter message.
        {call("get_routine", R"({"name_or_id":null})"), refused("missing required parameter \"name_or_id\"")},
        {call("delete_flow", R"({"flow":" ","confirm":"yes"})"), refused("missing required parameter \"flow\"")},
    });
}

}  // namespace
}  // namespace orvane::mcp

namespace orvane::mcp {
namespace {

// Which tools carry an outputSchema, by revision: none before 2025-06-18, objects only before
// 2026-07-28, arrays too after.
TEST(McpEras, OutputSchemasFollowTheRevision) {
    auto schemas = [](const std::string& first_line, const std::string& list_line) {
        Session session;
        if (!first_line.empty()) session.answer(first_line);
        std::set<std::string> with;
        const json listed = *session.answer(list_line);
        for (const auto& tool : listed.at("result").at("tools"))
            if (tool.contains("outputSchema")) with.insert(tool.at("name").get<std::string>());
        return with;
    };
    const std::string legacy_list = R"({"id":1,"method":"tools/list"})";
    auto init = [](const std::string& v) {
        return R"({"id":0,"method":"initialize","params":{"protocolVersion":")" + v + R"("}})";
    };
    const std::set<std::string> objects = {"get_routine",     "get_meeting",  "get_library_item", "get_todo_prompt",
                                           "update_todo",     "delete_todo",  "delete_routine"};
    std::set<std::string> all = objects;
    all.insert({"list_routines", "get_outputs", "search_memory", "list_meetings", "search_library", "list_todos"});
    EXPECT_EQ(schemas("", legacy_list), std::set<std::string>{});
    EXPECT_EQ(schemas(init("2024-11-05"), legacy_list), std::set<std::string>{});
    EXPECT_EQ(schemas(init("2025-06-18"), legacy_list), objects);
    EXPECT_EQ(schemas(init("2025-11-25"), legacy_list), objects);
    EXPECT_EQ(schemas("", R"({"id":1,"method":"tools/list","params":{)" + kMeta + "}}"), all);

    // A schema is the record's member list: every member required, an optional one nullable.
    Session session;
    const json tools = session.answer(R"({"id":1,"method":"tools/list","params":{)" + kMeta + "}}")->at("result").at("tools");
    for (const auto& tool : tools) {
        if (tool.at("name") != "get_todo_prompt") continue;
        EXPECT_EQ(tool.at("outputSchema"), json::parse(R"({"type":"object","required":["id","text","prompt"],
            "properties":{"id":{"type":"string"},"text":{"type":"string"},"prompt":{"type":["string","null"]}}})"));
    }
}

}  // namespace
}  // namespace orvane::mcp
