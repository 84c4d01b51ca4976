// `orvane mcp` as an agent meets it: a whole session over pipes against seeded data, and the
// input that must not stop or crash the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mcp/mcp_session.h"

namespace orvane::testing {
namespace {

using nlohmann::json;

// Each test feeds a block of newline-ended JSON-RPC text to an `orvane mcp` process, then checks
// its exit status, its stderr and its answer lines. The fixture builds one seeded directory for
// the whole suite and every test runs against it, so a test that changed the data would affect
// those after it. Where exact output matters, the raw line is compared; elsewhere the parsed
// answer is. tool_text unwraps tool results, and keys_sorted checks the order of keys as written.
class McpE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir_ = std::make_unique<SeededDir>(); }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::unique_ptr<SeededDir> dir_;
};
std::unique_ptr<SeededDir> McpE2e::dir_;

// The text of a tool result, after checking its error mark.
std::string tool_text(const json& answer, bool is_error) {
    // `at` throws when there is no `result`, so a protocol-level `error` answer fails the test
    // here. A tool's own failure still arrives under `result`, with isError true.
    const json& result = answer.at("result");
    EXPECT_EQ(result.at("isError"), is_error) << answer.dump();
    return result.at("content").at(0).at("text");
}

// Every object in `v`, at any depth, has its keys in ascending byte order.
bool keys_sorted(const nlohmann::ordered_json& v) {
    if (v.is_object()) {
        std::string last;
        // An empty string is a legal key and equals the initial `last`, so without this flag an
        // object starting with "" would be called unsorted.
        bool first = true;
        for (const auto& [key, member] : v.items()) {
            // `<=` also rejects equal neighbours: "a", "b" passes, while "b", "a" and "a", "a"
            // fail.
            if (!first && key <= last) return false;
            first = false;
            last = key;
            if (!keys_sorted(member)) return false;
        }
    } else if (v.is_array()) {
        for (const auto& e : v)
            if (!keys_sorted(e)) return false;
    }
    return true;
}

TEST_F(McpE2e, AnAgentSession) {
    std::string input = request(1, "initialize",
                                {{"protocolVersion", "2025-03-26"},
                                 {"capabilities", json::object()},
                                 {"clientInfo", {{"name", "test"}, {"version", "0"}}}}) +
                        R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" +
                        request(2, "tools/list", nullptr) + tool_call(3, "list_routines", json::object()) +
                        tool_call(4, "search_memory", {{"query", "writing style"}, {"limit", 3}}) +
                        tool_call(5, "get_routine", {{"name_or_id", "no such routine"}}) +
                        request(6, "ping", nullptr);
    McpRun run = dir_->mcp(input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Seven messages go in and six lines come out; the assert also guards the fixed indexes used
    // below.
    ASSERT_EQ(run.lines.size(), 6u);  // the notification gets no answer
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        json a = run.answer(i);
        // Answers come in request order, and the notification shifts nothing: index 1 holds id 2,
        // the tools/list answer.
        EXPECT_EQ(a.at("id"), i + 1) << run.lines[i];
        EXPECT_EQ(a.at("jsonrpc"), "2.0");
        // ordered_json keeps the keys as they stood in the line. Plain json sorts them while
        // parsing, which would make this check pass whatever was sent.
        EXPECT_TRUE(keys_sorted(nlohmann::ordered_json::parse(run.lines[i]))) << run.lines[i].substr(0, 200);
    }

    json init = run.answer(0).at("result");
    EXPECT_EQ(init.at("protocolVersion"), "2025-03-26");
    EXPECT_EQ(init.at("serverInfo"), (json{{"name", "orvane"}, {"version", "1.6.1"}}));
    EXPECT_EQ(init.at("capabilities"), (json{{"tools", json::object()}}));

    // An exact count, so adding or removing a tool means changing this number.
    EXPECT_EQ(run.answer(1).at("result").at("tools").size(), 42u);

    // The routines, as sorted maps inside pretty text.
    std::string routines_text = tool_text(run.answer(2), false);
    auto routines = nlohmann::ordered_json::parse(routines_text);
    ASSERT_TRUE(routines.is_array());
    EXPECT_EQ(routines.size(), 11u);
    EXPECT_TRUE(keys_sorted(routines));
    EXPECT_EQ(routines.at(0).begin().key(), "accent_color");
    // These eight characters pin the two-space indent, which parsing would lose.
    EXPECT_EQ(routines_text.substr(0, 8), "[\n  {\n  ");

    auto hits = json::parse(tool_text(run.answer(3), false));
    ASSERT_FALSE(hits.empty());
    EXPECT_LE(hits.size(), 3u);
    EXPECT_EQ(hits.at(0).at("heading"), "Writing style");
    EXPECT_EQ(hits.at(0).at("sourcePath"), "01_personal/preferences.md");

    EXPECT_EQ(tool_text(run.answer(4), true),
              "no routine found matching \"no such routine\" (tried id, then name)\nRun `orvane list` to see what "
              "exists.");
}

TEST_F(McpE2e, HostileLinesAreAnsweredAndTheServerGoesOn) {
    // 50,000,000 bytes, well over the 33,554,432 allowed, whereas the 1,000,000-byte query further
    // down stays under it and gets a normal result.
    std::string huge(50 * 1000 * 1000, 'a');
    std::string input = std::string(100000, '[') + "\n" +                                  // deep nesting
                        R"({"id":1,"method":"ping","params":{"pad":")" + huge + "\"}}\n" +  // a 50 MB line
                        R"({"id":2,"method":"tools/call","params":{"name":"search_memory","arguments":{"query":")" +
                        std::string(1000000, 'q') + "\"}}}\n" +
                        "[" + R"({"id":3,"method":"ping"})" + "]\n" +  // a batch
                        "{\"id\":4,\"method\":\"ping\"}\r\n";
    McpRun run = dir_->mcp(input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // One answer per input line, the batch included: its reply is a single line holding an array.
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.answer(0).at("error").at("code"), -32700);
    // Past the 32 MiB cap: skipped unread, refused for its id.
    EXPECT_EQ(run.lines[1], R"({"error":{"code":-32600,"message":"request too large: a request line may hold at most )"
                            R"(33554432 bytes"},"id":1,"jsonrpc":"2.0"})");
    EXPECT_EQ(run.answer(2).at("id"), 2);
    EXPECT_TRUE(run.answer(2).at("result").is_object());
    EXPECT_EQ(run.lines[3], R"([{"id":3,"jsonrpc":"2.0","result":{}}])");
    // The carriage return before the newline does no harm, as JSON counts it as whitespace.
    EXPECT_EQ(run.lines[4], R"({"id":4,"jsonrpc":"2.0","result":{}})");
}

TEST_F(McpE2e, InvalidUtf8IsOneErrorAndTheServerGoesOn) {
    // The byte 0xFE can't occur in UTF-8. It sits inside the id, so the error carries a null id,
    // and the ping after it is still answered.
    McpRun run = dir_->mcp("{\"id\":1,\"method\":\"ping\"}\n{\"id\":\"\xfe\",\"method\":\"ping\"}\n{\"id\":3,\"method\":\"ping\"}\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[0], R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(run.lines[1], R"({"error":{"code":-32700,"message":"parse error: the line is not valid UTF-8 text"},"id":null,"jsonrpc":"2.0"})");
    EXPECT_EQ(run.lines[2], R"({"id":3,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(run.err, "");
}

TEST_F(McpE2e, NulBytesAreBytesAndIdsComeBackAsSent) {
    using namespace std::string_literals;
    // The `s` suffix keeps the whole literal; as a plain C string it would end at the first NUL.
    // Only a newline ends a message, so two pings joined by a NUL are one bad line and get one
    // error.
    McpRun run = dir_->mcp("{\"id\":1,\"method\":\"ping\"}\0{\"id\":2,\"method\":\"ping\"}\n"s +
                           "{\"id\":1,\"method\":\"ping\"}\0garbage\n"s +
                           R"({"id":123456789012345678901234567890,"method":"ping"})" + "\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 3u) << run.err;
    EXPECT_EQ(run.answer(0).at("error").at("code"), -32700);
    EXPECT_EQ(run.answer(1).at("error").at("code"), -32700);
    // This id is too big for a 64-bit integer, and parsing would turn it into a rounded double, so
    // the raw text is compared.
    EXPECT_EQ(run.lines[2], R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{}})");
}

TEST_F(McpE2e, AClosedOutputIsAWriteFailure) {
    e2e::RunOptions opts;
    opts.input = "{\"id\":1,\"method\":\"ping\"}\n";
    // The ping itself is valid, so the failure can only show when its answer is written: status 1
    // and a message on stderr.
    opts.stdout_closed = true;
    auto r = e2e::orvane(dir_->path, {"mcp"}, opts);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "orvane mcp: failed to write to stdout\n");
}

}  // namespace
}  // namespace orvane::testing
