#pragma once
// The request/response messages exchanged with the running app over its socket.
// One compact JSON object per message; request members are written in a fixed order.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "models.h"

namespace orvane {

inline constexpr std::uint32_t kProtocolVersion = 1;
// The program's version, set once in the top-level CMakeLists.txt.
inline constexpr const char* kCliVersion = ORVANE_VERSION;

// How long the client waits for the app's answer, by kind of command.
inline constexpr std::uint64_t kQuickDeadlineSecs = 5;
inline constexpr std::uint64_t kToolDeadlineSecs = 120;
inline constexpr std::uint64_t kRunDeadlineSecs = 600;

// Parameter records. std::optional members are either written as null or left out
// when empty; each record's comment says which.

struct HandshakeParams {
    std::uint32_t protocol_version = kProtocolVersion;
    std::string cli_version = kCliVersion;
};

// null when empty: description, timezone, intelligence, engine.
// left out when empty: max_iterations, write_mode.
struct CreateRoutineParams {
    std::string name{};
    std::optional<std::string> description{};
    std::string system_prompt{};
    std::string cron_expr{};
    std::optional<std::string> timezone{};
    std::optional<Intelligence> intelligence{};
    std::optional<std::string> engine{};  // "claude_code" or "direct"
    std::optional<std::uint32_t> max_iterations{};
    std::optional<std::string> write_mode{};  // "draft" or "autonomous"
};

// A null member leaves that value unchanged. max_iterations and write_mode are left out when empty.
struct UpdateRoutineParams {
    std::string id{};
    std::optional<std::string> name{};
    std::optional<std::string> description{};
    std::optional<std::string> system_prompt{};
    std::optional<std::string> cron_expr{};
    std::optional<std::string> timezone{};
    std::optional<Intelligence> intelligence{};
    std::optional<std::string> engine{};
    std::optional<std::uint32_t> max_iterations{};
    std::optional<std::string> write_mode{};
};

struct DeleteRoutineParams {
    std::string id{};
};

struct SetEnabledParams {
    std::string id{};
    bool enabled = false;
};

// engine null: the routine's own engine.
struct RunRoutineParams {
    std::string id{};
    std::optional<std::string> engine{};
};

struct RunTodoParams {
    std::string id{};
    bool mark_done = false;
};

struct InvokeToolParams {
    std::string name{};
    nlohmann::json arguments = nlohmann::json::object();
};

// dir and prompt null when empty.
struct RunClaudeTerminalParams {
    std::optional<std::string> dir{};
    std::optional<std::string> prompt{};
    bool tab = false;
};

// url null when empty.
struct RunClaudeBrowserParams {
    std::string prompt{};
    std::optional<std::string> url{};
    bool ensure_panel = false;
};

// dir null when empty.
struct RunClaudeGoalParams {
    std::string goal{};
    std::optional<std::string> dir{};
    bool tab = false;
};

// Also the record of flows_delete.
struct FlowsShowParams {
    std::string flow{};
};

// schedule and timezone null when empty.
struct FlowsCreateParams {
    std::string name{};
    std::optional<std::string> schedule{};
    std::optional<std::string> timezone{};
};

struct FlowsRenameParams {
    std::string flow{};
    std::string name{};
};

struct FlowsAddStepParams {
    std::string flow{};
    std::string routine{};
};

struct FlowsRemoveStepParams {
    std::string flow{};
    std::string step{};
};

// check, on_fail and max_loops left out when empty.
struct FlowsConnectParams {
    std::string flow{};
    std::string from{};
    std::string to{};
    std::optional<std::string> check{};
    std::optional<std::string> on_fail{};
    std::optional<std::uint32_t> max_loops{};
};

struct FlowsDisconnectParams {
    std::string flow{};
    std::string from{};
    std::string to{};
};

// hint null when empty.
struct FlowsSetInputParams {
    std::string flow{};
    bool ask = false;
    std::optional<std::string> hint{};
};

// input left out when empty.
struct FlowsRunParams {
    std::string flow{};
    std::optional<std::string> input{};
};

// run null when empty.
struct FlowsTraceParams {
    std::string flow{};
    std::optional<std::string> run{};
};

// Also the record of snippets_delete.
struct SnippetsShowParams {
    std::string snippet{};
};

struct SnippetsAddParams {
    std::string name{};
    std::string keyword{};
    std::string content{};
};

// name, keyword and content left out when empty.
struct SnippetsEditParams {
    std::string snippet{};
    std::optional<std::string> name{};
    std::optional<std::string> keyword{};
    std::optional<std::string> content{};
};

struct SnippetsSetEnabledParams {
    std::string snippet{};
    bool enabled = false;
};

struct SnippetsSetMasterEnabledParams {
    bool enabled = false;
};

// Commands without parameters send an empty object.
struct NoParams {};

// The 31 commands, in their fixed order.
enum class CommandKind : std::uint8_t {
    Handshake,
    CreateRoutine,
    UpdateRoutine,
    DeleteRoutine,
    SetEnabled,
    RunRoutine,
    RunTodo,
    ListTools,
    InvokeTool,
    RunClaudeTerminal,
    RunClaudeBrowser,
    RunClaudeGoal,
    FlowsList,
    FlowsShow,
    FlowsCreate,
    FlowsDelete,
    FlowsRename,
    FlowsAddStep,
    FlowsRemoveStep,
    FlowsConnect,
    FlowsDisconnect,
    FlowsSetInput,
    FlowsRun,
    FlowsTrace,
    SnippetsList,
    SnippetsShow,
    SnippetsAdd,
    SnippetsEdit,
    SnippetsDelete,
    SnippetsSetEnabled,
    SnippetsSetMasterEnabled,
};
inline constexpr std::size_t kCommandCount = 31;

// The `cmd` tag of a command, e.g. "create_routine".
std::string_view command_tag(CommandKind kind);
// The answer deadline the client uses for a command: 5, 120 or 600 seconds.
std::uint64_t command_deadline_secs(CommandKind kind);

// One command with its parameters. Built only through the named constructors, so the
// tag and the parameter record always belong together.
class RequestCommand {
public:
    using Params = std::variant<NoParams, HandshakeParams, CreateRoutineParams, UpdateRoutineParams,
                                DeleteRoutineParams, SetEnabledParams, RunRoutineParams, RunTodoParams,
                                InvokeToolParams, RunClaudeTerminalParams, RunClaudeBrowserParams,
                                RunClaudeGoalParams, FlowsShowParams, FlowsCreateParams, FlowsRenameParams,
                                FlowsAddStepParams, FlowsRemoveStepParams, FlowsConnectParams,
                                FlowsDisconnectParams, FlowsSetInputParams, FlowsRunParams, FlowsTraceParams,
                                SnippetsShowParams, SnippetsAddParams, SnippetsEditParams,
                                SnippetsSetEnabledParams, SnippetsSetMasterEnabledParams>;

    static RequestCommand handshake(HandshakeParams p = {});
    static RequestCommand create_routine(CreateRoutineParams p);
    static RequestCommand update_routine(UpdateRoutineParams p);
    static RequestCommand delete_routine(DeleteRoutineParams p);
    static RequestCommand set_enabled(SetEnabledParams p);
    static RequestCommand run_routine(RunRoutineParams p);
    static RequestCommand run_todo(RunTodoParams p);
    static RequestCommand list_tools();
    static RequestCommand invoke_tool(InvokeToolParams p);
    static RequestCommand run_claude_terminal(RunClaudeTerminalParams p);
    static RequestCommand run_claude_browser(RunClaudeBrowserParams p);
    static RequestCommand run_claude_goal(RunClaudeGoalParams p);
    static RequestCommand flows_list();
    static RequestCommand flows_show(FlowsShowParams p);
    static RequestCommand flows_create(FlowsCreateParams p);
    static RequestCommand flows_delete(FlowsShowParams p);
    static RequestCommand flows_rename(FlowsRenameParams p);
    static RequestCommand flows_add_step(FlowsAddStepParams p);
    static RequestCommand flows_remove_step(FlowsRemoveStepParams p);
    static RequestCommand flows_connect(FlowsConnectParams p);
    static RequestCommand flows_disconnect(FlowsDisconnectParams p);
    static RequestCommand flows_set_input(FlowsSetInputParams p);
    static RequestCommand flows_run(FlowsRunParams p);
    static RequestCommand flows_trace(FlowsTraceParams p);
    static RequestCommand snippets_list();
    static RequestCommand snippets_show(SnippetsShowParams p);
    static RequestCommand snippets_add(SnippetsAddParams p);
    static RequestCommand snippets_edit(SnippetsEditParams p);
    static RequestCommand snippets_delete(SnippetsShowParams p);
    static RequestCommand snippets_set_enabled(SnippetsSetEnabledParams p);
    static RequestCommand snippets_set_master_enabled(SnippetsSetMasterEnabledParams p);

    CommandKind kind() const noexcept { return kind_; }
    std::string_view tag() const noexcept { return command_tag(kind_); }
    std::uint64_t deadline_secs() const noexcept { return command_deadline_secs(kind_); }
    const Params& params() const noexcept { return params_; }

private:
    RequestCommand(CommandKind kind, Params params) : kind_(kind), params_(std::move(params)) {}
    CommandKind kind_;
    Params params_;
};

struct Request {
    std::uint64_t id = 0;
    RequestCommand command;
};

// The request as a JSON value: {"id":..,"cmd":..,"params":{..}} in that member order.
nlohmann::ordered_json request_to_json(const Request& request);

// The request as one compact JSON text without a trailing newline. Fails (with the JSON
// writer's message) when a text value is not valid UTF-8.
std::expected<std::string, std::string> serialize_request(const Request& request);

struct Response {
    std::uint64_t id = 0;
    bool ok = false;
    nlohmann::json data;               // null when missing
    std::optional<std::string> error{};  // as sent; missing or null gives nothing
};

// Parses one response text. Other members are ignored. Fails with a description when the
// text is not a JSON object, `id` or `ok` is missing, or a member has the wrong type.
std::expected<Response, std::string> parse_response(std::string_view text);

// False when arrays and objects (outside strings) nest deeper than `limit` in JSON text.
// Checked before parsing: the parser and every later walk over the value recurse.
bool json_nesting_within(std::string_view text, std::size_t limit);

// nlohmann's exception text without its "[json.exception.xxx.nnn] " prefix.
std::string json_error_text(const std::exception& e);

}  // namespace orvane
