// The MCP server loop: protocol answers line by line, the stream edge cases, the argument
// conventions, and the tool handlers that need no database (argument checks and app requests).
#include "mcp/server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "errors.h"
#include "mcp/catalogue.h"
#include "mcp/tool_args.h"
#include "mcp/tools.h"
#include "output.h"
#include "schedule.h"
#include "support/data_dir_test.h"
#include "support/fake_app.h"

namespace orvane::mcp {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::testing::FakeApp;

// The answer line the server writes for `line`, or "" when it writes none.
std::string answer(std::string_view line) {
    // A dumped JSON value always has at least one character, so the empty string can stand for "no
    // answer" without being mistaken for one.
    auto a = answer_line(line);
    return a ? dump_compact(*a) : "";
}

// ---- the protocol, one line at a time ---------------------------------------------------

struct LineCase {
    // One line as the server would receive it, without its line break.
    std::string in;
    // The exact bytes expected back. Object keys come out in alphabetical order, whatever order
    // the request used, so "error" precedes "id" and "result" comes last.
    std::string out;
};

// Each row is compared as whole text, so a change in key order, spacing or message wording fails
// here as surely as a wrong code does.
TEST(McpLoop, AnswersEachKindOfLine) {
    // What decides silence is the id: an absent or null one makes the line a notification, and
    // even a call to an unknown tool then gets nothing back. The values false, 0 and "" are real
    // ids and are answered. A bare 5 or [] has no place for an id, so it is answered with a null
    // one. For tools/call the checks run in order: params must be an object, the name must be a
    // string, and the name must match a tool exactly, so "list_routines " with its trailing space
    // is unknown.
    const std::vector<LineCase> cases = {
        // Nothing to answer.
        {"", ""},
        {"    \t ", ""},
        {R"({"id":null,"method":"ping"})", ""},
        {R"({"method":"ping"})", ""},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
        {R"({"method":"tools/call","params":{"name":"nope"}})", ""},
        // Not a request object: id is null.
        {"[]", R"({"error":{"code":-32600,"message":"request must be a JSON object"},"id":null,"jsonrpc":"2.0"})"},
        {"5", R"({"error":{"code":-32600,"message":"request must be a JSON object"},"id":null,"jsonrpc":"2.0"})"},
        {R"("ping")", R"({"error":{"code":-32600,"message":"request must be a JSON object"},"id":null,"jsonrpc":"2.0"})"},
        // A batch, which the default revision (2025-03-26) has.
        {R"([{"id":1,"method":"ping"}])", R"([{"id":1,"jsonrpc":"2.0","result":{}}])"},
        // Ids of every kind come back unchanged; "jsonrpc" is not examined.
        {R"({"id":"a1","method":"ping"})", R"({"id":"a1","jsonrpc":"2.0","result":{}})"},
        {R"({"id":"","method":"ping"})", R"({"id":"","jsonrpc":"2.0","result":{}})"},
        {R"({"id":0,"method":"ping"})", R"({"id":0,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":-7,"method":"ping"})", R"({"id":-7,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":18446744073709551615,"method":"ping"})", R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":true,"method":"ping"})", R"({"id":true,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":false,"method":"ping"})", R"({"id":false,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":[1,"x",null],"method":"ping"})", R"({"id":[1,"x",null],"jsonrpc":"2.0","result":{}})"},
        {R"({"id":{"z":1,"a":{}},"method":"ping"})", R"({"id":{"a":{},"z":1},"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"1.0","id":9,"method":"ping","params":[1,2]})", R"({"id":9,"jsonrpc":"2.0","result":{}})"},
        {"  \t{\"id\":9,\"method\":\"ping\"}  ", R"({"id":9,"jsonrpc":"2.0","result":{}})"},
        // The method.
        {R"({"id":2})", R"({"error":{"code":-32600,"message":"request is missing a method"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"id":2,"method":5})", R"({"error":{"code":-32600,"message":"request is missing a method"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"id":"s","method":null})",
         R"({"error":{"code":-32600,"message":"request is missing a method"},"id":"s","jsonrpc":"2.0"})"},
        {R"({"id":3,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"method not supported: resources/list"},"id":3,"jsonrpc":"2.0"})"},
        {R"({"id":3,"method":"PING"})", R"({"error":{"code":-32601,"message":"method not supported: PING"},"id":3,"jsonrpc":"2.0"})"},
        {R"({"id":3,"method":""})", R"({"error":{"code":-32601,"message":"method not supported: "},"id":3,"jsonrpc":"2.0"})"},
        // tools/call before any handler runs.
        {R"({"id":4,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"tools/call requires params"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":4,"method":"tools/call","params":["list_routines"]})",
         R"({"error":{"code":-32602,"message":"tools/call requires params"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":5,"method":"tools/call","params":{}})",
         R"({"error":{"code":-32602,"message":"tools/call params require a tool name"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"id":5,"method":"tools/call","params":{"name":7}})",
         R"({"error":{"code":-32602,"message":"tools/call params require a tool name"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"tools/call","params":{"name":"LIST_ROUTINES"}})",
         R"({"error":{"code":-32602,"message":"unknown tool: LIST_ROUTINES"},"id":6,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"tools/call","params":{"name":"list_routines "}})",
         R"({"error":{"code":-32602,"message":"unknown tool: list_routines "},"id":6,"jsonrpc":"2.0"})"},
        // Every catalogue tool has a handler, the last one listed included.
        {R"({"id":6,"method":"tools/call","params":{"name":"decide"}})",
         R"({"id":6,"jsonrpc":"2.0","result":{"content":[{"text":"\"state\" is missing. Give the text or data to decide about.","type":"text"}],"isError":true}})"},
        // A handler's failure is a normal result; arguments that are not an object count as none.
        {R"({"id":7,"method":"tools/call","params":{"name":"get_routine","arguments":"x"}})",
         R"({"id":7,"jsonrpc":"2.0","result":{"content":[{"text":"missing required parameter \"name_or_id\"","type":"text"}],"isError":true}})"},
        {R"({"id":7,"method":"tools/call","params":{"name":"get_routine","arguments":{"name_or_id":"  "}}})",
         R"({"id":7,"jsonrpc":"2.0","result":{"content":[{"text":"missing required parameter \"name_or_id\"","type":"text"}],"isError":true}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(c.in), c.out) << "line: " << c.in;
}

// A line that cannot be parsed yields no usable id, even when one is plainly visible in its text,
// so the answer carries null.
TEST(McpLoop, ParseErrorsCarryNullIdAndTheReadersDescription) {
    // Each entry breaks JSON in a different way, including extensions that some readers accept:
    // trailing commas, single quotes and comments. Two complete requests on one line are also
    // refused as a whole; the first of them is not answered with id 1.
    const std::vector<std::string> bad = {
        "xyz",
        R"({"id":1,"method":"ping"}{"id":2,"method":"ping"})",  // two requests on one line
        R"({"id":1,"method":"ping"} x)",
        R"({"id":1,"method":"ping",})",
        R"({"id":1,"method":"ping")",
        R"({'id':1})",
        R"({"id":1,"method":"ping"} // note)",
        "{\"id\":\"a\tb\",\"method\":\"ping\"}",  // raw control character in a string
        R"({"id":"\ud800","method":"ping"})",     // lone surrogate escape
    };
    for (const auto& line : bad) {
        auto a = answer_line(line);
        // The optional is dereferenced below, so a line without an answer has to stop the test
        // here.
        ASSERT_TRUE(a) << line;
        EXPECT_EQ(a->at("error").at("code"), kParseError) << line;
        EXPECT_TRUE(a->at("id").is_null()) << line;
        // The conversion to std::string throws if the message is not a JSON string, which also
        // fails the test.
        std::string message = a->at("error").at("message");
        EXPECT_TRUE(message.starts_with("parse error: ")) << message;
        // The description after the prefix is only required to be non-empty. Its wording is left
        // open, so a change in how the reader phrases an error does not break this test.
        EXPECT_GT(message.size(), std::string("parse error: ").size()) << line;
    }
}

// A recursive parser uses stack for each level of nesting, so depth has to be limited before
// parsing starts. Overrunning the stack would end the process instead of producing an error
// answer.
TEST(McpLoop, NestingIsCheckedBeforeParsing) {
    // Far past anything the parser or writer could recurse through.
    std::string deep(100000, '[');
    // These brackets are also never closed, so this line alone cannot tell the depth check from an
    // ordinary syntax error. The balanced values below make that distinction.
    auto a = answer_line(deep);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->at("error").at("code"), kParseError);
    EXPECT_TRUE(a->at("id").is_null());

    // Builds a well-formed value: depth 3 gives "[[[]]]". Any refusal of it must therefore come
    // from its depth and not from its syntax.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // At the limit the value is parsed (and is no object); one deeper it is refused unparsed.
    // (a batch whose one element is no request object)
    EXPECT_EQ(answer_line(nested(kMaxNesting))->at(0).at("error").at("code"), kInvalidRequest);
    // The shape of the answer differs between the two cases. At the limit the outer array is a
    // batch, so the answer is an array and the error sits in element 0. One level deeper nothing
    // is parsed, so a single error object comes back and "error" is read from it directly.
    EXPECT_EQ(answer_line(nested(kMaxNesting + 1))->at("error").at("code"), kParseError);

    // Brackets inside strings, escaped quotes included, are text, not nesting.
    std::string id = "\\\"" + std::string(5000, '[') + "{";
    // The id is held in its escaped JSON form, so the same text can be spliced into both the
    // request and the expected answer. It contains an escaped quote followed by 5001 opening
    // brackets with no closing ones. A scan that took the escaped quote for the end of the string
    // would count them all as nesting.
    std::string line = R"({"id":")" + id + R"(","method":"ping"})";
    EXPECT_EQ(answer(line), R"({"id":")" + id + R"(","jsonrpc":"2.0","result":{}})");
}

// Negotiation never fails: an unknown, mistyped or absent version is answered with 2025-03-26, and
// the client decides whether to go on.
TEST(McpLoop, InitializeEchoesOnlyTheHandshakeVersionsItKnows) {
    struct Case {
        // Raw JSON text placed straight after the method member. It brings its own leading comma,
        // and the empty string gives a request with no params at all.
        std::string params;
        std::string version;
    };
    // The first four rows are echoed and the rest fall back. 2025-12-01 is later than each known
    // revision yet does not select the nearest one. The number 20241105 is not read as a date, and
    // params that are a plain string count as holding no version.
    const std::vector<Case> cases = {
        {R"(,"params":{"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {R"(,"params":{"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"(,"params":{"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"(,"params":{"protocolVersion":"2025-11-25"})", "2025-11-25"},
        {R"(,"params":{"protocolVersion":"2025-12-01"})", "2025-03-26"},
        {R"(,"params":{"protocolVersion":20241105})", "2025-03-26"},
        {R"(,"params":{})", "2025-03-26"},
        {R"(,"params":"2024-11-05")", "2025-03-26"},
        {"", "2025-03-26"},
    };
    for (const auto& c : cases) {
        auto a = answer_line(R"({"id":1,"method":"initialize")" + c.params + "}");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->at("result").at("protocolVersion"), c.version) << c.params;
    }

    // The instructions are long, so only the two ends of the line are compared. The end includes
    // the server's version, so a release that changes "1.6.1" has to change this expectation too.
    std::string line = answer(R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
    EXPECT_TRUE(line.starts_with(
        R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"instructions":"Orvane is the user's local automations app on this Mac.)"))
        << line;
    EXPECT_TRUE(line.ends_with(
        R"(then a confirm argument.","protocolVersion":"2024-11-05","serverInfo":{"name":"orvane","version":"1.6.1"}}})"))
        << line;
    // Read through the parsed value, so the line breaks in the expected text are real ones and not
    // the escaped form seen in the raw line. The passage spans the end of one paragraph and the
    // start of the next, which pins the blank line between them.
    auto instructions = answer_line(R"({"id":1,"method":"initialize"})")->at("result").at("instructions");
    EXPECT_NE(instructions.get<std::string>().find(
                  "search_memory, search_library), then open one item in full with the matching get tool.\n\nReading"),
              std::string::npos);
}

// The request carries a cursor to show that it is ignored: the full list comes back in one answer.
TEST(McpLoop, ToolsListIsTheWholeCatalogueWithoutPaging) {
    auto a = answer_line(R"({"id":"l","method":"tools/list","params":{"cursor":"x"}})");
    ASSERT_TRUE(a);
    const json& result = a->at("result");
    // A size of one also rules out the extra members that a modern list answer has, such as
    // "resultType" and "ttlMs".
    EXPECT_EQ(result.size(), 1u);  // no nextCursor
    EXPECT_EQ(result.at("tools"), tool_definitions());
    // The comparison above would still hold if a tool vanished from both sides, so the count is
    // fixed separately. Adding or removing a tool means updating this number and the one in the
    // handler test below.
    EXPECT_EQ(result.at("tools").size(), 42u);
}

// Ties the catalogue to the dispatch table: a tool that clients can see in the list but that has
// no handler makes the two sets differ.
TEST(McpLoop, HandlersExistOnlyUnderCatalogueNames) {
    std::set<std::string> listed, found;
    for (auto name : tool_names()) {
        listed.emplace(name);
        if (find_handler(name)) found.emplace(name);
    }
    // A set drops duplicates, so 42 here means 42 distinct names.
    EXPECT_EQ(listed.size(), 42u);
    EXPECT_EQ(found, listed);
    // Lookup is case-sensitive and returns null for an unknown name instead of throwing.
    EXPECT_EQ(find_handler("List_routines"), nullptr);
    EXPECT_EQ(find_handler(""), nullptr);
}

// ---- the stream ---------------------------------------------------------------------------

struct Session {
    // What serve returned: 0 when the input ended normally, 1 when an answer could not be written.
    int status;
    std::string out;
    std::string err;
};

// Runs the real loop over an in-memory input until it is used up, then hands back what was
// written. Inside this unnamed namespace Session means the plain struct above, not the protocol
// session class of the same name.
Session run_session(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    int status = serve(in, out, err);
    return {status, out.str(), err.str()};
}

// Five lines go in and three answers come out. The blank line and the ping without an id write
// nothing, not even an empty line. The carriage return before the first line break is harmless
// because JSON treats it as white space, and the unfinished last line is answered like the others,
// with a line break added.
TEST(McpStream, AnswersInOrderOneCompactLineEachAndEndsWithStatusZero) {
    auto s = run_session(
        "{\"id\":1,\"method\":\"ping\"}\r\n"
        "\n"
        "{\"method\":\"ping\"}\n"
        "[]\n"
        "{\"id\":2,\"method\":\"ping\"}");  // last line without a line break
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out,
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
              "{\"error\":{\"code\":-32600,\"message\":\"request must be a JSON object\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
              "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(s.err, "");
}

TEST(McpStream, EmptyInputEndsAtOnce) {
    auto s = run_session("");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, "");
}

// Six lines cover too deep nesting, text that is not JSON, a batch with a bad element, a method of
// the wrong type, an unknown method and finally a good ping.
TEST(McpStream, BadLinesNeverEndTheLoop) {
    std::string input = std::string(100000, '{') + "\nnot json\n[1]\n{\"id\":1,\"method\":7}\n" +
                        "{\"id\":2,\"method\":\"nope\"}\n{\"id\":3,\"method\":\"ping\"}\n";
    auto s = run_session(input);
    EXPECT_EQ(s.status, 0);
    std::vector<std::string> lines;
    std::istringstream answers(s.out);
    for (std::string l; std::getline(answers, l);) lines.push_back(l);
    // Exactly six means one output line per input line; the batch [1] also gives a single line.
    // The assertion has to stop the test on a mismatch, because calling back() on an empty vector
    // is undefined.
    ASSERT_EQ(lines.size(), 6u) << s.out;
    EXPECT_EQ(lines.back(), R"({"id":3,"jsonrpc":"2.0","result":{}})");
}

// The first request puts five million characters where ping ignores them, which tests reading
// alone. The second uses them as its id, so the answer is just as long and writing is tested too.
TEST(McpStream, LongLinesAreReadWhole) {
    std::string text(5'000'000, 'x');
    auto s = run_session(R"({"id":1,"method":"ping","params":{"pad":")" + text + "\"}}\n" +
                         R"({"id":")" + text + R"(","method":"ping"})" + "\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":\"" + text +
                         "\",\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(McpStream, InvalidUtf8IsOneParseError) {
    // The entries are a byte that can never occur in UTF-8, a lead byte without its continuation,
    // an overlong form, an encoded surrogate, a code point above U+10FFFF, and a three-byte
    // character cut short inside an otherwise valid request.
    const std::vector<std::string> bad = {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                          "{\"id\":\"\xe2\x82\",\"method\":\"ping\"}"};
    for (const auto& b : bad) {
        // The pings on either side show that the answers before and after the bad line are
        // unaffected and stay in order.
        auto s = run_session("{\"id\":1,\"method\":\"ping\"}\n" + b + "\n{\"id\":2,\"method\":\"ping\"}\n");
        EXPECT_EQ(s.status, 0);
        // The bad line is answered with a parse error and the session goes on.
        EXPECT_EQ(s.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                         "{\"error\":{\"code\":-32700,\"message\":\"parse error: the line is not valid UTF-8 text\"},"
                         "\"id\":null,\"jsonrpc\":\"2.0\"}\n"
                         "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
        EXPECT_EQ(s.err, "");
    }
    // Well-formed multi-byte text is fine.
    auto ok = run_session("{\"id\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\",\"method\":\"ping\"}\n");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "{\"id\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\",\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// An output that refuses every byte, like a closed pipe.
struct BrokenBuf : std::streambuf {
    // A stream takes eof from here as a failed write and sets its error state. No put area is ever
    // set up, so a single character cannot be buffered and appear to succeed.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Covers block writes: zero characters accepted is fewer than asked, which the stream also
    // records as a failure. sync is not overridden and the base version reports success, so a
    // flush with nothing written does not fail.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Once output fails there is nobody left to answer, so the loop stops instead of reading on.
TEST(McpStream, AWriteFailureEndsTheServer) {
    std::istringstream in("{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}\n");
    BrokenBuf buf;
    std::ostream out(&buf);
    std::ostringstream err;
    EXPECT_EQ(serve(in, out, err), 1);
    // The message appears once although two requests were waiting, which shows that the second one
    // was never tried.
    EXPECT_EQ(err.str(), "orvane mcp: failed to write to stdout\n");

    // Lines that need no answer write nothing, so nothing can fail.
    std::istringstream quiet("\n{\"method\":\"ping\"}\n");
    // A new stream is needed because the failed write left the error state set on the first one.
    // The buffer holds no state and can be shared.
    std::ostream out2(&buf);
    std::ostringstream err2;
    EXPECT_EQ(serve(quiet, out2, err2), 0);
}

// ---- tool results and arguments ------------------------------------------------------------

TEST(McpToolResult, SuccessIsPrettyJsonAndFailureIsTheMessage) {
    // The tool's value travels as text inside the answer: it is first written as JSON indented by
    // two spaces, and that text is then escaped as a string. Empty arrays and objects stay on one
    // line.
    EXPECT_EQ(dump_compact(tool_result(json{{"b", 1}, {"a", json::array()}, {"c", json::object()}})),
              R"({"content":[{"text":"{\n  \"a\": [],\n  \"b\": 1,\n  \"c\": {}\n}","type":"text"}],"isError":false})");
    // A string result keeps its JSON quotes, so it is escaped twice. A client that parses the text
    // gets the original string back.
    EXPECT_EQ(dump_compact(tool_result(json("hi \"you\""))),
              R"({"content":[{"text":"\"hi \\\"you\\\"\"","type":"text"}],"isError":false})");
    // A null value is a success with the text "null", which is different from a failure.
    EXPECT_EQ(dump_compact(tool_result(json(nullptr))), R"({"content":[{"text":"null","type":"text"}],"isError":false})");
    // An error message is placed in the text as it is, without JSON quoting, because it is meant
    // to be read and not parsed.
    EXPECT_EQ(dump_compact(tool_result(std::unexpected(std::string("it broke")))),
              R"({"content":[{"text":"it broke","type":"text"}],"isError":true})");
}

TEST(McpToolArgs, TextArguments) {
    json args = json::parse(R"({"plain":"abc","padded":"  abc ","blank":"   ","nbsp":"\u00a0\u3000","empty":"",
                                "number":5,"flag":true,"null":null,"list":["a"]})");
    struct Case {
        std::string name;
        std::optional<std::string> value;
    };
    // Blank text counts as absent, but padding around real text is kept: "  abc " is returned
    // untrimmed. A value of the wrong type is also treated as absent at this level; in a real call
    // the schema check has already refused it by name.
    const std::vector<Case> cases = {{"plain", "abc"}, {"padded", "  abc "}, {"blank", {}}, {"nbsp", {}},
                                     {"empty", {}},    {"number", {}},       {"flag", {}},  {"null", {}},
                                     {"list", {}},     {"absent", {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(optional_text(args, c.name), c.value) << c.name;
        auto required = required_text(args, c.name);
        // required_text differs from optional_text only in turning an absent value into an error
        // that names the parameter.
        if (c.value) EXPECT_EQ(required, *c.value) << c.name;
        else EXPECT_EQ(required.error(), "missing required parameter \"" + c.name + "\"") << c.name;
    }
    // Arguments that are not an object hold nothing.
    EXPECT_FALSE(optional_text(json::array({"plain"}), "plain"));
}

TEST(McpToolArgs, FlagsAndCounts) {
    json args = json::parse(R"({"t":true,"f":false,"s":"true","one":1,"zero":0,"seven":7,"neg":-1,
                                "frac":2.5,"whole_float":3.0,"text":"3","null":null,"huge":18446744073709551615})");
    // Only the JSON value true sets a flag. The string "true" and the number 1 do not, so a
    // loosely typed argument cannot switch something on.
    EXPECT_TRUE(flag(args, "t"));
    for (const char* name : {"f", "s", "one", "null", "absent"}) EXPECT_FALSE(flag(args, name)) << name;

    struct Case {
        std::string name;
        std::int64_t value;
    };
    // The fallback of 10 marks the rejected values. Zero is a real count and is kept, while a
    // negative number, a fraction, text and even 3.0 give the fallback. 18446744073709551615 does
    // not fit a signed 64-bit integer, so it is capped at the maximum instead of wrapping round to
    // -1.
    const std::vector<Case> cases = {{"zero", 0},        {"seven", 7}, {"neg", 10},  {"frac", 10},
                                     {"whole_float", 10}, {"text", 10}, {"null", 10}, {"t", 10},
                                     {"absent", 10},      {"huge", std::numeric_limits<std::int64_t>::max()}};
    for (const auto& c : cases) EXPECT_EQ(count(args, c.name, 10), c.value) << c.name;
}

// ---- handlers that fail before the database or meet the app -----------------------------------

// A fresh data directory, set as ORVANE_DATA_DIR for the test's duration, holding no database.
class McpTools : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A fatal assertion in the base class only returns from the base method, so its failure
        // has to be checked here before any further set-up could rely on the directory.
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        DataDirTest::TearDown();
    }

    // The result of calling `tool` with `arguments` (a JSON text).
    json call(const std::string& tool, const std::string& arguments) {
        json params = {{"name", tool}, {"arguments", json::parse(arguments)}};
        // Enters below the line reader and the id checks, so these tests exercise argument
        // checking and the handler. The id 1 is arbitrary.
        json a = handle_tools_call(1, &params);
        // An unknown tool or bad params would give "error" in place of "result". Tool failures
        // still arrive as results, so both outcomes pass this check.
        EXPECT_TRUE(a.contains("result")) << a.dump();
        // Falls back to an empty object, so the failed expectation above is reported without an
        // exception from this line.
        return a.value("result", json::object());
    }
    // The failure text of a call that must fail.
    std::string failure(const std::string& tool, const std::string& arguments) {
        json r = call(tool, arguments);
        // The default of false makes an absent "isError" count as a success, which fails the
        // expectation.
        EXPECT_EQ(r.value("isError", false), true) << r.dump();
        return r.at("content").at(0).at("text");
    }
    // Built from the same error type the tools report, so the expected text follows the path of
    // this test's own directory.
    std::string no_data() const { return LookupError::no_data(dir_ / "orvane.db").message(); }
    // Where the tools look for the running app. Nothing listens here until a test creates a
    // FakeApp on this path.
    fs::path socket() const { return dir_ / "cli.sock"; }

};

TEST_F(McpTools, RequiredArgumentsAreReportedInOrder) {
    struct Case {
        std::string tool, arguments, missing;
    };
    // Blank text and null count as missing too. With both name and prompt blank the name is
    // reported, and delete_routine asks for its target before it looks at confirm. The directory
    // has no database, so a handler that opened it first would answer with the no-data message
    // instead.
    const std::vector<Case> cases = {
        {"get_routine", "{}", "name_or_id"},
        {"get_outputs", R"({"limit":3})", "name_or_id"},
        {"create_routine", R"({"prompt":"p","cron":"* * * * *"})", "name"},
        {"create_routine", R"({"name":"n","schedule":"hourly"})", "prompt"},
        {"create_routine", R"({"name":" ","prompt":" "})", "name"},
        {"update_routine", R"({"name":"x"})", "name_or_id"},
        {"delete_routine", R"({"confirm":true})", "name_or_id"},
        {"run_routine", "{}", "name_or_id"},
        {"search_memory", R"({"query":" "})", "query"},
        {"get_meeting", "{}", "id"},
        {"search_library", R"({"query":""})", "query"},
        {"get_library_item", R"({"id_or_title":null})", "id_or_title"},
        {"get_todo_prompt", "{}", "todo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.tool, c.arguments), "missing required parameter \"" + c.missing + "\"") << c.tool;
}

TEST_F(McpTools, BadArgumentsFailBeforeTheDatabaseOrTheApp) {
    // This app would accept any request, so a call that slipped past the checks would succeed and
    // be counted as a connection.
    FakeApp app(socket(), [](const json&) { return FakeApp::ok(nullptr); });
    // A valid set of arguments for create_routine, without the braces, so that each case can
    // append exactly one wrong argument and fail for that reason alone.
    const std::string base = R"("name":"n","prompt":"p","cron":"0 9 * * *")";
    struct Case {
        std::string tool, arguments, message;
    };
    // Wrong types, ranges and names are caught by the schema, while conflicts between arguments
    // are found by the tool itself. When "intelligence" and "engine" are both wrong, "engine" is
    // reported although it was sent second, because it sorts first. For update_routine a blank
    // name and null values do not count as changes, so such a call has nothing to do. The
    // delete_routine message quotes the name with its spaces, exactly as it was given.
    const std::vector<Case> cases = {
        {"create_routine", R"({"name":"n","prompt":"p","schedule":"hourly","cron":"0 * * * *"})",
         "pass either \"schedule\" or \"cron\", not both"},
        {"create_routine", R"({"name":"n","prompt":"p"})",
         "pass \"schedule\" (natural language) or \"cron\" (a cron expression)"},
        {"create_routine", R"({"name":"n","prompt":"p","schedule":" ","cron":""})",
         "pass \"schedule\" (natural language) or \"cron\" (a cron expression)"},
        // Checked against the schema before the tool runs: the argument, what it must be, what came.
        {"create_routine", "{" + base + R"(,"max_iterations":21})",
         "\"max_iterations\" must be an integer from 1 to 20; got the number 21"},
        {"create_routine", "{" + base + R"(,"max_iterations":0})",
         "\"max_iterations\" must be an integer from 1 to 20; got the number 0"},
        {"create_routine", "{" + base + R"(,"max_iterations":-3})",
         "\"max_iterations\" must be an integer from 1 to 20; got the number -3"},
        {"create_routine", "{" + base + R"(,"max_iterations":"5"})",
         "\"max_iterations\" must be an integer from 1 to 20; got the string \"5\""},
        {"create_routine", "{" + base + R"(,"max_iterations":2.5})",
         "\"max_iterations\" must be an integer from 1 to 20; got the number 2.5"},
        {"create_routine", "{" + base + R"(,"engine":"Claude"})", "\"engine\" must be \"claude\" or \"api\"; got the string \"Claude\""},
        {"create_routine", "{" + base + R"(,"engine":" api"})", "\"engine\" must be \"claude\" or \"api\"; got the string \" api\""},
        {"create_routine", "{" + base + R"(,"intelligence":"genius"})",
         "\"intelligence\" must be \"fast\" or \"smart\"; got the string \"genius\""},
        {"create_routine", "{" + base + R"(,"write_mode":"Draft"})",
         "\"write_mode\" must be \"draft\" or \"autonomous\"; got the string \"Draft\""},
        // Arguments are checked in name order.
        {"create_routine", "{" + base + R"(,"intelligence":"y","engine":"x"})",
         "\"engine\" must be \"claude\" or \"api\"; got the string \"x\""},
        {"create_routine", "{" + base + R"(,"timezone":7})", "\"timezone\" must be a string; got the number 7"},
        {"create_routine", "{" + base + R"(,"emoji":"x"})",
         "unknown argument \"emoji\"; the arguments are \"cron\", \"description\", \"engine\", \"intelligence\", "
         "\"max_iterations\", \"name\", \"prompt\", \"schedule\", \"timezone\" or \"write_mode\""},
        {"list_routines", R"({"all":true})", "unknown argument \"all\"; this tool takes no arguments"},
        {"search_memory", R"({"query":5})", "\"query\" must be a string; got the number 5"},
        {"search_memory", R"({"query":"q","limit":"3"})", "\"limit\" must be a non-negative integer; got the string \"3\""},
        {"search_memory", R"({"query":"q","limit":-1})", "\"limit\" must be a non-negative integer; got the number -1"},
        {"get_outputs", R"({"name_or_id":"r","full":"true"})", "\"full\" must be true or false; got the string \"true\""},
        {"get_library_item", R"({"id":"x"})", "unknown argument \"id\"; the arguments are \"id_or_title\""},
        {"update_routine", R"({"name_or_id":"r"})",
         "nothing to change — pass at least one of name, prompt, description, schedule, cron, timezone, "
         "intelligence, engine, max_iterations, write_mode"},
        {"update_routine", R"({"name_or_id":"r","name":"  ","engine":null,"max_iterations":null})",
         "nothing to change — pass at least one of name, prompt, description, schedule, cron, timezone, "
         "intelligence, engine, max_iterations, write_mode"},
        {"update_routine", R"({"name_or_id":"r","schedule":"hourly","cron":"0 * * * *"})",
         "pass either \"schedule\" or \"cron\", not both"},
        {"update_routine", R"({"name_or_id":"r","engine":"API"})", "\"engine\" must be \"claude\" or \"api\"; got the string \"API\""},
        {"update_routine", R"({"name_or_id":"r","max_iterations":true})",
         "\"max_iterations\" must be an integer from 1 to 20; got true"},
        {"run_routine", R"({"name_or_id":"r","engine":"gpt"})", "\"engine\" must be \"claude\" or \"api\"; got the string \"gpt\""},
        {"delete_routine", R"({"name_or_id":" Morning brief ","confirm":"no"})",
         "delete_routine is destructive and confirm was not true. Ask the user to confirm deleting \" Morning brief \" "
         "— this cannot be undone — then call again with confirm: true."},
        {"delete_routine", R"({"name_or_id":"x"})",
         "delete_routine is destructive and confirm was not true. Ask the user to confirm deleting \"x\" — this "
         "cannot be undone — then call again with confirm: true."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.tool, c.arguments), c.message) << c.arguments;
    // Checked once after the loop, so it covers the whole table.
    EXPECT_EQ(app.connections(), 0);
}

TEST_F(McpTools, ScheduleFailuresAreTheCommandLinesMessages) {
    // The expected text is taken from the schedule functions themselves, so a change of wording
    // there does not need a change here. What is tested is that the tool passes the message on
    // unaltered.
    auto phrase = natural_to_cron("whenever it rains");
    // Reading error() from a result that holds a value is undefined, so the phrase must really
    // fail before it is used.
    ASSERT_FALSE(phrase);
    EXPECT_EQ(failure("create_routine", R"({"name":"n","prompt":"p","schedule":"whenever it rains"})"),
              ActionError(phrase.error()).message());
    // 61 is outside the minute range of 0 to 59. No app is running in this test, so the failure
    // also shows that the expression is checked before the app is contacted.
    auto cron = validate_cron("61 * * * *");
    ASSERT_FALSE(cron);
    EXPECT_EQ(failure("create_routine", R"({"name":"n","prompt":"p","cron":"61 * * * *"})"),
              ActionError(cron.error()).message());
    // The message continues on a second line with an example that the caller can follow.
    EXPECT_NE(ActionError(cron.error()).message().find("\nFor example: "), std::string::npos);
}

TEST_F(McpTools, ReadingWithoutDataSaysWhereItLooked) {
    // No app is running either. If update, delete or run contacted it first, they would report
    // that the app must be running. The delete call passes confirm as true because without it the
    // call would be refused before the lookup.
    for (const auto& [tool, arguments] : std::vector<std::pair<std::string, std::string>>{
             {"list_routines", "{}"},
             {"get_routine", R"({"name_or_id":"x"})"},
             {"search_memory", R"({"query":"x"})"},
             {"list_meetings", "{}"},
             {"list_todos", "{}"},
             {"list_todos", R"({"scope":"all"})"},
             // update, delete and run look the routine up before contacting the app.
             {"update_routine", R"({"name_or_id":"x","name":"y"})"},
             {"delete_routine", R"({"name_or_id":"x","confirm":true})"},
             {"run_routine", R"({"name_or_id":"x"})"},
         })
        EXPECT_EQ(failure(tool, arguments), no_data()) << tool << " " << arguments;
}

TEST_F(McpTools, CreateRoutineSendsTheRequestAndReturnsTheAppsData) {
    // The reply differs from the request in its name, so the result can only have come from the
    // app and not from an echo of the arguments.
    FakeApp app(socket(), [](const json&) { return FakeApp::ok({{"id", "new-1"}, {"name", "Brief"}}); });
    // Shows the translation from tool arguments to the app's own fields: "prompt" becomes
    // "system_prompt", the phrase "every weekday at 8am" becomes the cron expression "0 8 * *
    // 1-5", and the engine "api" becomes "direct". Spaces and line breaks in the texts are sent
    // untouched.
    json r = call("create_routine",
                  R"({"name":" Brief","prompt":"Write it.\n","schedule":"every weekday at 8am","engine":"api",
                      "max_iterations":null,"timezone":"Europe/Bucharest","description":"  d  "})");
    EXPECT_EQ(r.at("isError"), false);
    EXPECT_EQ(json::parse(r.at("content").at(0).at("text").get<std::string>()), (json{{"id", "new-1"}, {"name", "Brief"}}));
    auto requests = app.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("cmd"), "create_routine");
    json expected = json::parse(R"({"name":" Brief","description":"  d  ","system_prompt":"Write it.\n",
        "cron_expr":"0 8 * * 1-5","timezone":"Europe/Bucharest","intelligence":"fast","engine":"direct"})");
    // Comparing the whole object also proves what is left out: neither the null "max_iterations"
    // nor the unset "write_mode" is sent, while "intelligence" is filled in as "fast".
    EXPECT_EQ(requests[0].at("params"), expected);
}

TEST_F(McpTools, CreateRoutineDefaultsAndOptionalFields) {
    FakeApp app(socket(), [](const json&) { return FakeApp::ok(nullptr); });
    json r = call("create_routine", R"({"name":"n","prompt":"p","cron":"0 9 * * MON","intelligence":"smart",
                                         "engine":"claude","max_iterations":20,"write_mode":"autonomous"})");
    EXPECT_EQ(r.at("content").at(0).at("text"), "null");  // the app sent no data
    auto requests = app.requests();
    ASSERT_EQ(requests.size(), 1u);
    const json& p = requests[0].at("params");
    // A cron expression given directly is sent as written; MON is not rewritten as a number.
    EXPECT_EQ(p.at("cron_expr"), "0 9 * * MON");
    EXPECT_EQ(p.at("intelligence"), "smart");
    // The app has its own name for this engine as well.
    EXPECT_EQ(p.at("engine"), "claude_code");
    EXPECT_EQ(p.at("max_iterations"), 20);
    EXPECT_EQ(p.at("write_mode"), "autonomous");
    // An absent description is sent as an explicit null, unlike an absent "max_iterations", which
    // is omitted.
    EXPECT_TRUE(p.at("description").is_null());
    // Without a timezone argument the system's zone is sent, or null when it has none.
    auto zone = system_timezone();
    EXPECT_EQ(p.at("timezone"), zone ? json(*zone) : json(nullptr));
}

TEST_F(McpTools, AppFailuresAreToolFailures) {
    const std::string args = R"({"name":"n","prompt":"p","cron":"0 9 * * *"})";
    // This call has to come before the FakeApp below is created, while nothing is listening on the
    // socket.
    EXPECT_EQ(failure("create_routine", args),
              "The Orvane app must be running for this command. Open Orvane and try again.");
    FakeApp app(socket(), [](const json&) { return FakeApp::refuse("a routine named \"n\" already exists"); });
    // The app's own refusal reaches the client word for word, with no prefix added.
    EXPECT_EQ(failure("create_routine", args), "a routine named \"n\" already exists");
}

TEST_F(McpTools, NotificationsRunNothing) {
    FakeApp app(socket(), [](const json&) { return FakeApp::ok(nullptr); });
    // Both lines hold arguments that would create a routine if they carried an id. The first has
    // none and the second has a null one, and the two are treated alike.
    std::istringstream in(
        R"({"method":"tools/call","params":{"name":"create_routine","arguments":{"name":"n","prompt":"p","cron":"0 9 * * *"}}})"
        "\n"
        R"({"id":null,"method":"tools/call","params":{"name":"create_routine","arguments":{"name":"n","prompt":"p","cron":"0 9 * * *"}}})"
        "\n");
    std::ostringstream out, err;
    EXPECT_EQ(serve(in, out, err), 0);
    EXPECT_EQ(out.str(), "");
    // Silence alone could mean that the tool ran and its answer was dropped. No connection to the
    // app proves that it was never run.
    EXPECT_EQ(app.connections(), 0);
}

}  // namespace
}  // namespace orvane::mcp
