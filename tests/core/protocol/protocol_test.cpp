/*
 * Pins the JSON text that passes between the client and its peer. Requests made by the
 * RequestCommand factories are serialized through line_of and compared as whole lines, so a
 * changed member order, an extra null or a dropped member fails a test. A table then ties each
 * command's position in its enumeration to its tag and deadline. The last tests feed response
 * texts to parse_response and check the members it fills in, or that it returns an error with a
 * readable description.
 */
#include "protocol.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Serializes one request for the exact comparisons below. A failure to serialize is recorded and
// an empty string returned, so the caller's own comparison fails too instead of reading a value
// that is not there. EXPECT is used because ASSERT needs a function that returns void.
std::string line_of(std::uint64_t id, RequestCommand cmd) {
    auto text = serialize_request(Request{id, std::move(cmd)});
    EXPECT_TRUE(text.has_value()) << text.error();
    return text.value_or("");
}

// --- Routine records: which members are null and which are left out -------------------------

TEST(RequestLine, CreateRoutineWithoutOptionalsSendsNullsButOmitsMaxIterationsAndWriteMode) {
    CreateRoutineParams p;
    p.name = "Morning brief";
    p.system_prompt = "Summarise my inbox";
    p.cron_expr = "0 8 * * 1-5";
    p.intelligence = Intelligence::Fast;
    // The expected order is not alphabetical. A default nlohmann::json object sorts its keys,
    // which would put cmd before id and cron_expr before name, so the request must be built with a
    // type that keeps insertion order.
    EXPECT_EQ(line_of(1, RequestCommand::create_routine(p)),
              R"({"id":1,"cmd":"create_routine","params":{"name":"Morning brief","description":null,)"
              R"("system_prompt":"Summarise my inbox","cron_expr":"0 8 * * 1-5","timezone":null,)"
              R"("intelligence":"fast","engine":null}})");
}

TEST(RequestLine, CreateRoutineWithEveryMemberWritesThemInOrder) {
    // C++20 wants designated initialisers in the order the fields are declared, so moving a field
    // in CreateRoutineParams means moving it here as well.
    CreateRoutineParams p{.name = "N",
                          .description = "D",
                          .system_prompt = "P",
                          .cron_expr = "*/30 * * * *",
                          .timezone = "Europe/Paris",
                          .intelligence = Intelligence::Smart,
                          .engine = "direct",
                          .max_iterations = 7,
                          .write_mode = "autonomous"};
    EXPECT_EQ(line_of(1, RequestCommand::create_routine(p)),
              R"({"id":1,"cmd":"create_routine","params":{"name":"N","description":"D","system_prompt":"P",)"
              R"("cron_expr":"*/30 * * * *","timezone":"Europe/Paris","intelligence":"smart","engine":"direct",)"
              R"("max_iterations":7,"write_mode":"autonomous"}})");
}

TEST(RequestLine, CreateRoutineWithoutIntelligenceSendsNull) {
    // An intelligence that was not set goes out as null; the client does not fill in a level of
    // its own.
    CreateRoutineParams p{.name = "N", .system_prompt = "P", .cron_expr = "0 9 * * *"};
    EXPECT_EQ(line_of(1, RequestCommand::create_routine(p)),
              R"({"id":1,"cmd":"create_routine","params":{"name":"N","description":null,"system_prompt":"P",)"
              R"("cron_expr":"0 9 * * *","timezone":null,"intelligence":null,"engine":null}})");
}

TEST(RequestLine, UpdateRoutineChangingOnlyTheNameSendsNullsAndOmitsTheRest) {
    // Only id and name are set. The six other members that can be null are still written, while
    // max_iterations and write_mode vanish, the same split as for create_routine.
    UpdateRoutineParams p{.id = "r-123", .name = "Evening brief"};
    EXPECT_EQ(line_of(1, RequestCommand::update_routine(p)),
              R"({"id":1,"cmd":"update_routine","params":{"id":"r-123","name":"Evening brief","description":null,)"
              R"("system_prompt":null,"cron_expr":null,"timezone":null,"intelligence":null,"engine":null}})");
}

TEST(RequestLine, UpdateRoutineWritesMaxIterationsAndWriteModeOnlyWhenGiven) {
    // The zero matters: max_iterations is written because it was given, not because it is
    // non-zero. A test for truth on the number instead of on the optional would drop it.
    UpdateRoutineParams p{.id = "r-1", .intelligence = Intelligence::Genius, .max_iterations = 0, .write_mode = "draft"};
    EXPECT_EQ(line_of(1, RequestCommand::update_routine(p)),
              R"({"id":1,"cmd":"update_routine","params":{"id":"r-1","name":null,"description":null,)"
              R"("system_prompt":null,"cron_expr":null,"timezone":null,"intelligence":"genius","engine":null,)"
              R"("max_iterations":0,"write_mode":"draft"}})");
}

// --- Other commands -------------------------------------------------------------------------

TEST(RequestLine, OtherCommandsExactLines) {
    // The empty array has to be asked for by name, since empty braces do not give one in
    // nlohmann::json.
    nlohmann::json args = {{"to", "a@b.c"}, {"body", "hi"}, {"attachments", nlohmann::json::array()}};
    struct Case {
        RequestCommand cmd;
        std::string line;
    };
    // Whether an unset member is null or left out depends on the command, so it cannot be guessed
    // from a neighbour. run_routine sends engine as null, flows_trace sends run as null and
    // flows_set_input sends hint as null, but flows_run leaves input out and flows_connect leaves
    // out check, on_fail and max_loops. Plain flags such as tab and ensure_panel are written even
    // when false. The handshake row holds the protocol and client versions, so a change to either
    // has to be made here too.
    std::vector<Case> cases = {
        {RequestCommand::handshake(),
         R"({"id":0,"cmd":"handshake","params":{"protocol_version":1,"cli_version":"1.6.1"}})"},
        {RequestCommand::list_tools(), R"({"id":0,"cmd":"list_tools","params":{}})"},
        {RequestCommand::flows_list(), R"({"id":0,"cmd":"flows_list","params":{}})"},
        {RequestCommand::snippets_list(), R"({"id":0,"cmd":"snippets_list","params":{}})"},
        {RequestCommand::set_enabled({.id = "r1", .enabled = true}),
         R"({"id":0,"cmd":"set_enabled","params":{"id":"r1","enabled":true}})"},
        {RequestCommand::run_routine({.id = "r1"}), R"({"id":0,"cmd":"run_routine","params":{"id":"r1","engine":null}})"},
        {RequestCommand::run_todo({.id = "t1", .mark_done = true}),
         R"({"id":0,"cmd":"run_todo","params":{"id":"t1","mark_done":true}})"},
        // Tool arguments are an object built at run time: keys in byte order.
        {RequestCommand::invoke_tool({.name = "send_email", .arguments = args}),
         R"({"id":0,"cmd":"invoke_tool","params":{"name":"send_email","arguments":{"attachments":[],"body":"hi","to":"a@b.c"}}})"},
        {RequestCommand::run_claude_terminal({.prompt = "fix it", .tab = true}),
         R"({"id":0,"cmd":"run_claude_terminal","params":{"dir":null,"prompt":"fix it","tab":true}})"},
        {RequestCommand::run_claude_browser({.prompt = "p"}),
         R"({"id":0,"cmd":"run_claude_browser","params":{"prompt":"p","url":null,"ensure_panel":false}})"},
        {RequestCommand::run_claude_goal({.goal = "g", .dir = "/tmp"}),
         R"({"id":0,"cmd":"run_claude_goal","params":{"goal":"g","dir":"/tmp","tab":false}})"},
        {RequestCommand::flows_delete({.flow = "f"}), R"({"id":0,"cmd":"flows_delete","params":{"flow":"f"}})"},
        {RequestCommand::flows_create({.name = "F", .timezone = "UTC"}),
         R"({"id":0,"cmd":"flows_create","params":{"name":"F","schedule":null,"timezone":"UTC"}})"},
        {RequestCommand::flows_connect({.flow = "f", .from = "a", .to = "b"}),
         R"({"id":0,"cmd":"flows_connect","params":{"flow":"f","from":"a","to":"b"}})"},
        {RequestCommand::flows_connect({.flow = "f", .from = "a", .to = "b", .check = "ok?", .on_fail = "a", .max_loops = 3}),
         R"({"id":0,"cmd":"flows_connect","params":{"flow":"f","from":"a","to":"b","check":"ok?","on_fail":"a","max_loops":3}})"},
        {RequestCommand::flows_set_input({.flow = "f", .ask = true}),
         R"({"id":0,"cmd":"flows_set_input","params":{"flow":"f","ask":true,"hint":null}})"},
        {RequestCommand::flows_run({.flow = "f"}), R"({"id":0,"cmd":"flows_run","params":{"flow":"f"}})"},
        {RequestCommand::flows_run({.flow = "f", .input = "x"}),
         R"({"id":0,"cmd":"flows_run","params":{"flow":"f","input":"x"}})"},
        {RequestCommand::flows_trace({.flow = "f"}), R"({"id":0,"cmd":"flows_trace","params":{"flow":"f","run":null}})"},
        {RequestCommand::snippets_edit({.snippet = "s", .keyword = ";sig"}),
         R"({"id":0,"cmd":"snippets_edit","params":{"snippet":"s","keyword":";sig"}})"},
        {RequestCommand::snippets_delete({.snippet = "s"}),
         R"({"id":0,"cmd":"snippets_delete","params":{"snippet":"s"}})"},
        {RequestCommand::snippets_set_master_enabled({.enabled = false}),
         R"({"id":0,"cmd":"snippets_set_master_enabled","params":{"enabled":false}})"},
    };
    // Id 0 is used throughout, which also shows that a zero id is written like any other.
    for (const auto& c : cases) EXPECT_EQ(line_of(0, c.cmd), c.line);
}

TEST(RequestLine, EscapesControlCharactersAndKeepsUnicodeAsUtf8) {
    auto line = line_of(2, RequestCommand::flows_rename({.flow = "a\"b\\c", .name = "line1\nline2\t\x01 caf\xC3\xA9"}));
    EXPECT_EQ(line, "{\"id\":2,\"cmd\":\"flows_rename\",\"params\":{\"flow\":\"a\\\"b\\\\c\","
                    "\"name\":\"line1\\nline2\\t\\u0001 caf\xC3\xA9\"}}");
    // A request must stay on one line, so the newline in the name may appear only as a backslash
    // followed by n.
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(RequestLine, InvalidUtf8IsAnEncodeErrorNotACrash) {
    // The byte FF never occurs in valid UTF-8, so the id cannot be written as JSON text. The
    // failure has to come back as an error value, not as an exception thrown out of
    // serialize_request.
    auto text = serialize_request(Request{1, RequestCommand::delete_routine({.id = "bad \xFF byte"})});
    ASSERT_FALSE(text.has_value());
    EXPECT_NE(text.error().find("UTF-8"), std::string::npos) << text.error();
    // Messages of nlohmann exceptions begin with a tag in this form. It must be cut off, while the
    // part that mentions UTF-8 stays.
    EXPECT_EQ(text.error().find("[json.exception"), std::string::npos) << text.error();
}

TEST(RequestLine, LargeIdsAreWrittenInFull) {
    // This is the largest 64-bit id. Had it passed through a double it would come out as
    // 18446744073709551616, one too high.
    EXPECT_EQ(line_of(18446744073709551615ull, RequestCommand::list_tools()),
              R"({"id":18446744073709551615,"cmd":"list_tools","params":{}})");
}

// Every tag is part of the wire format, and its deadline is what the client waits.
TEST(CommandTable, TagsAndDeadlinesOfAllCommands) {
    struct Case {
        RequestCommand cmd;
        std::string_view tag;
        std::uint64_t deadline;
    };
    // The rows must stand in the order of the enumeration behind kind(), because the loop compares
    // each kind with its row index. A command added in the middle of the enumeration needs its row
    // at the same place here. Deadlines are in seconds and come in three sizes: 600 for
    // run_routine, run_todo and flows_run, 120 for invoke_tool and the run_claude commands, and 5
    // for the rest. Empty parameters are enough, since neither tag nor deadline is expected to
    // depend on them.
    std::vector<Case> cases = {
        {RequestCommand::handshake(), "handshake", 5},
        {RequestCommand::create_routine({}), "create_routine", 5},
        {RequestCommand::update_routine({}), "update_routine", 5},
        {RequestCommand::delete_routine({}), "delete_routine", 5},
        {RequestCommand::set_enabled({}), "set_enabled", 5},
        {RequestCommand::run_routine({}), "run_routine", 600},
        {RequestCommand::run_todo({}), "run_todo", 600},
        {RequestCommand::list_tools(), "list_tools", 5},
        {RequestCommand::invoke_tool({}), "invoke_tool", 120},
        {RequestCommand::run_claude_terminal({}), "run_claude_terminal", 120},
        {RequestCommand::run_claude_browser({}), "run_claude_browser", 120},
        {RequestCommand::run_claude_goal({}), "run_claude_goal", 120},
        {RequestCommand::flows_list(), "flows_list", 5},
        {RequestCommand::flows_show({}), "flows_show", 5},
        {RequestCommand::flows_create({}), "flows_create", 5},
        {RequestCommand::flows_delete({}), "flows_delete", 5},
        {RequestCommand::flows_rename({}), "flows_rename", 5},
        {RequestCommand::flows_add_step({}), "flows_add_step", 5},
        {RequestCommand::flows_remove_step({}), "flows_remove_step", 5},
        {RequestCommand::flows_connect({}), "flows_connect", 5},
        {RequestCommand::flows_disconnect({}), "flows_disconnect", 5},
        {RequestCommand::flows_set_input({}), "flows_set_input", 5},
        {RequestCommand::flows_run({}), "flows_run", 600},
        {RequestCommand::flows_trace({}), "flows_trace", 5},
        {RequestCommand::snippets_list(), "snippets_list", 5},
        {RequestCommand::snippets_show({}), "snippets_show", 5},
        {RequestCommand::snippets_add({}), "snippets_add", 5},
        {RequestCommand::snippets_edit({}), "snippets_edit", 5},
        {RequestCommand::snippets_delete({}), "snippets_delete", 5},
        {RequestCommand::snippets_set_enabled({}), "snippets_set_enabled", 5},
        {RequestCommand::snippets_set_master_enabled({}), "snippets_set_master_enabled", 5},
    };
    // Catches a command that was added without a row, which the loop alone would not notice.
    ASSERT_EQ(cases.size(), kCommandCount);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(static_cast<std::size_t>(c.cmd.kind()), i) << c.tag;
        EXPECT_EQ(c.cmd.tag(), c.tag);
        EXPECT_EQ(c.cmd.deadline_secs(), c.deadline) << c.tag;
        // The tag is read back from the request's JSON as well, so tag() and the text that is sent
        // cannot drift apart.
        EXPECT_EQ(request_to_json(Request{0, c.cmd})["cmd"], std::string(c.tag));
    }
}

// --- Responses ------------------------------------------------------------------------------

TEST(ResponseParse, ReadableResponses) {
    // Only id and ok are required. Missing data reads as a JSON null and a missing error as an
    // empty optional.
    auto only_ok = parse_response(R"({"id":3,"ok":true})");
    ASSERT_TRUE(only_ok) << only_ok.error();
    EXPECT_EQ(only_ok->id, 3u);
    EXPECT_TRUE(only_ok->ok);
    EXPECT_TRUE(only_ok->data.is_null());
    EXPECT_FALSE(only_ok->error);

    // Members may come in any order, an unknown one is ignored, and the id keeps all 64 bits.
    auto with_data = parse_response(R"({"extra":[1],"data":{"id":"r9","n":2},"ok":true,"id":18446744073709551615})");
    ASSERT_TRUE(with_data) << with_data.error();
    EXPECT_EQ(with_data->id, 18446744073709551615ull);
    EXPECT_EQ(with_data->data, (nlohmann::json{{"id", "r9"}, {"n", 2}}));

    auto failed = parse_response(R"({"id":1,"ok":false,"error":" Routine not found "})");
    ASSERT_TRUE(failed) << failed.error();
    EXPECT_FALSE(failed->ok);
    EXPECT_EQ(failed->error, " Routine not found ");  // unchanged

    // A null error counts as absent even though ok is false, so code that reports a failed
    // response must cope with having no text to show.
    auto null_members = parse_response(R"({"id":1,"ok":false,"error":null,"data":null})");
    ASSERT_TRUE(null_members) << null_members.error();
    EXPECT_FALSE(null_members->error);
    EXPECT_TRUE(null_members->data.is_null());
}

TEST(ResponseParse, UnreadableResponsesAreErrorsWithADescription) {
    // Besides text that is not JSON or not an object, the rows pin the member types: id must be a
    // non-negative integer, ok a real boolean, and error a string or null, so 42 is refused.
    // Anything after the closing brace and bytes that are not UTF-8 make the whole response
    // unreadable.
    const char* bad[] = {
        "null",
        "[]",
        "\"ok\"",
        "not json at all",
        "",
        R"({"ok":true})",
        R"({"id":1})",
        R"({"id":-1,"ok":true})",
        R"({"id":1.5,"ok":true})",
        R"({"id":"1","ok":true})",
        R"({"id":1,"ok":"true"})",
        R"({"id":1,"ok":1})",
        R"({"id":1,"ok":false,"error":42})",
        R"({"id":1,"ok":true} trailing)",
        "{\"id\":1,\"ok\":true,\"data\":\"\xFF\"}",
    };
    for (const char* text : bad) {
        auto r = parse_response(text);
        EXPECT_FALSE(r.has_value()) << text;
        if (!r) {
            EXPECT_FALSE(r.error().empty()) << text;
            EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
        }
    }
}

TEST(ResponseParse, AbsurdNestingIsRefusedNotACrash) {
    // The brackets are balanced, so this is well-formed JSON and only a limit on depth can refuse
    // it. The test does not fix the limit: it has to let 100 nested arrays through and stop
    // 100000.
    std::string deep = R"({"id":1,"ok":true,"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(parse_response(deep).has_value());
    // Brackets inside strings (even after an escaped quote) do not count.
    std::string in_string = R"({"id":1,"ok":true,"data":"\")" + std::string(100000, '[') + "\"}";
    // The data string opens with an escaped quote. A depth count that took this quote for the end
    // of the string would go on to count the 100000 brackets and refuse the text.
    EXPECT_TRUE(parse_response(in_string).has_value());
    // Ordinary nesting is fine.
    std::string modest = R"({"id":1,"ok":true,"data":)" + std::string(100, '[') + std::string(100, ']') + "}";
    EXPECT_TRUE(parse_response(modest).has_value());
}

}  // namespace
}  // namespace orvane
