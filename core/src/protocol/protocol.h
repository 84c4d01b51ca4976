#pragma once
// The request/response messages exchanged with the running app over its socket.
// One compact JSON object per message; request members are written in a fixed order.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "bounded_json.h"
#include "models.h"

namespace orvane {

inline constexpr std::uint32_t kProtocolVersion = 1;
// The program's version, set once in the top-level CMakeLists.txt.
inline constexpr const char* kCliVersion = ORVANE_VERSION;

// How long the client waits for the app's answer, by kind of command.
inline constexpr std::uint64_t kQuickDeadlineSecs = 5;
inline constexpr std::uint64_t kToolDeadlineSecs = 120;
inline constexpr std::uint64_t kRunDeadlineSecs = 600;

// One record per app request, in the fixed order of the protocol. Each record declares
// its `cmd` tag and the answer deadline the client waits for it; its members are the
// request's parameters. std::optional members are either written as null or left out
// when empty; each record's comment says which. A record without members sends an
// empty object.

struct HandshakeParams {
    static constexpr std::string_view tag = "handshake";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::uint32_t protocol_version = kProtocolVersion;
    std::string cli_version = kCliVersion;
};

// null when empty: description, timezone, intelligence, engine.
// left out when empty: max_iterations, write_mode.
struct CreateRoutineParams {
    static constexpr std::string_view tag = "create_routine";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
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
    static constexpr std::string_view tag = "update_routine";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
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
    static constexpr std::string_view tag = "delete_routine";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string id{};
};

struct SetEnabledParams {
    static constexpr std::string_view tag = "set_enabled";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string id{};
    bool enabled = false;
};

// engine null: the routine's own engine.
struct RunRoutineParams {
    static constexpr std::string_view tag = "run_routine";
    static constexpr std::uint64_t deadline_secs = kRunDeadlineSecs;
    std::string id{};
    std::optional<std::string> engine{};
};

struct RunTodoParams {
    static constexpr std::string_view tag = "run_todo";
    static constexpr std::uint64_t deadline_secs = kRunDeadlineSecs;
    std::string id{};
    bool mark_done = false;
};

struct ListToolsParams {
    static constexpr std::string_view tag = "list_tools";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
};

struct InvokeToolParams {
    static constexpr std::string_view tag = "invoke_tool";
    static constexpr std::uint64_t deadline_secs = kToolDeadlineSecs;
    std::string name{};
    nlohmann::json arguments = nlohmann::json::object();
};

// dir and prompt null when empty.
struct RunClaudeTerminalParams {
    static constexpr std::string_view tag = "run_claude_terminal";
    static constexpr std::uint64_t deadline_secs = kToolDeadlineSecs;
    std::optional<std::string> dir{};
    std::optional<std::string> prompt{};
    bool tab = false;
};

// url null when empty.
struct RunClaudeBrowserParams {
    static constexpr std::string_view tag = "run_claude_browser";
    static constexpr std::uint64_t deadline_secs = kToolDeadlineSecs;
    std::string prompt{};
    std::optional<std::string> url{};
    bool ensure_panel = false;
};

// dir null when empty.
struct RunClaudeGoalParams {
    static constexpr std::string_view tag = "run_claude_goal";
    static constexpr std::uint64_t deadline_secs = kToolDeadlineSecs;
    std::string goal{};
    std::optional<std::string> dir{};
    bool tab = false;
};

struct FlowsListParams {
    static constexpr std::string_view tag = "flows_list";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
};

struct FlowsShowParams {
    static constexpr std::string_view tag = "flows_show";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
};

// schedule and timezone null when empty.
struct FlowsCreateParams {
    static constexpr std::string_view tag = "flows_create";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string name{};
    std::optional<std::string> schedule{};
    std::optional<std::string> timezone{};
};

struct FlowsDeleteParams {
    static constexpr std::string_view tag = "flows_delete";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
};

struct FlowsRenameParams {
    static constexpr std::string_view tag = "flows_rename";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
    std::string name{};
};

struct FlowsAddStepParams {
    static constexpr std::string_view tag = "flows_add_step";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
    std::string routine{};
};

struct FlowsRemoveStepParams {
    static constexpr std::string_view tag = "flows_remove_step";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
    std::string step{};
};

// check, on_fail and max_loops left out when empty.
struct FlowsConnectParams {
    static constexpr std::string_view tag = "flows_connect";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
    std::string from{};
    std::string to{};
    std::optional<std::string> check{};
    std::optional<std::string> on_fail{};
    std::optional<std::uint32_t> max_loops{};
};

struct FlowsDisconnectParams {
    static constexpr std::string_view tag = "flows_disconnect";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
    std::string from{};
    std::string to{};
};

// hint null when empty.
struct FlowsSetInputParams {
    static constexpr std::string_view tag = "flows_set_input";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
    bool ask = false;
    std::optional<std::string> hint{};
};

// input left out when empty.
struct FlowsRunParams {
    static constexpr std::string_view tag = "flows_run";
    static constexpr std::uint64_t deadline_secs = kRunDeadlineSecs;
    std::string flow{};
    std::optional<std::string> input{};
};

// run null when empty.
struct FlowsTraceParams {
    static constexpr std::string_view tag = "flows_trace";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string flow{};
    std::optional<std::string> run{};
};

struct SnippetsListParams {
    static constexpr std::string_view tag = "snippets_list";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
};

struct SnippetsShowParams {
    static constexpr std::string_view tag = "snippets_show";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string snippet{};
};

struct SnippetsAddParams {
    static constexpr std::string_view tag = "snippets_add";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string name{};
    std::string keyword{};
    std::string content{};
};

// name, keyword and content left out when empty.
struct SnippetsEditParams {
    static constexpr std::string_view tag = "snippets_edit";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string snippet{};
    std::optional<std::string> name{};
    std::optional<std::string> keyword{};
    std::optional<std::string> content{};
};

struct SnippetsDeleteParams {
    static constexpr std::string_view tag = "snippets_delete";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string snippet{};
};

struct SnippetsSetEnabledParams {
    static constexpr std::string_view tag = "snippets_set_enabled";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    std::string snippet{};
    bool enabled = false;
};

struct SnippetsSetMasterEnabledParams {
    static constexpr std::string_view tag = "snippets_set_master_enabled";
    static constexpr std::uint64_t deadline_secs = kQuickDeadlineSecs;
    bool enabled = false;
};

// Every request, in the protocol's fixed order. Adding a request is adding its record
// above and here, and its writer in protocol.cpp; the compiler refuses a record left out
// of either.
using RequestParams =
    std::variant<HandshakeParams, CreateRoutineParams, UpdateRoutineParams, DeleteRoutineParams, SetEnabledParams,
                 RunRoutineParams, RunTodoParams, ListToolsParams, InvokeToolParams, RunClaudeTerminalParams,
                 RunClaudeBrowserParams, RunClaudeGoalParams, FlowsListParams, FlowsShowParams, FlowsCreateParams,
                 FlowsDeleteParams, FlowsRenameParams, FlowsAddStepParams, FlowsRemoveStepParams,
                 FlowsConnectParams, FlowsDisconnectParams, FlowsSetInputParams, FlowsRunParams, FlowsTraceParams,
                 SnippetsListParams, SnippetsShowParams, SnippetsAddParams, SnippetsEditParams,
                 SnippetsDeleteParams, SnippetsSetEnabledParams, SnippetsSetMasterEnabledParams>;

inline constexpr std::size_t kCommandCount = std::variant_size_v<RequestParams>;

template <class P, class Variant>
inline constexpr bool is_alternative_of = false;
template <class P, class... Ps>
inline constexpr bool is_alternative_of<P, std::variant<Ps...>> = (std::is_same_v<P, Ps> || ...);

// A parameter record of one of the requests above.
template <class P>
concept RequestRecord = is_alternative_of<P, RequestParams>;

// One command with its parameters. The record's type names the command, so the tag,
// the deadline and the parameters always belong together.
class RequestCommand {
public:
    using Params = RequestParams;

    template <RequestRecord P>
    explicit RequestCommand(P p) : params_(std::move(p)) {}

    // Named constructors, so a call reads as the request it sends.
    static RequestCommand handshake(HandshakeParams p = {}) { return RequestCommand(std::move(p)); }
    static RequestCommand create_routine(CreateRoutineParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand update_routine(UpdateRoutineParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand delete_routine(DeleteRoutineParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand set_enabled(SetEnabledParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand run_routine(RunRoutineParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand run_todo(RunTodoParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand list_tools() { return RequestCommand(ListToolsParams{}); }
    static RequestCommand invoke_tool(InvokeToolParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand run_claude_terminal(RunClaudeTerminalParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand run_claude_browser(RunClaudeBrowserParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand run_claude_goal(RunClaudeGoalParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_list() { return RequestCommand(FlowsListParams{}); }
    static RequestCommand flows_show(FlowsShowParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_create(FlowsCreateParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_delete(FlowsDeleteParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_rename(FlowsRenameParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_add_step(FlowsAddStepParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_remove_step(FlowsRemoveStepParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_connect(FlowsConnectParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_disconnect(FlowsDisconnectParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_set_input(FlowsSetInputParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_run(FlowsRunParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand flows_trace(FlowsTraceParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand snippets_list() { return RequestCommand(SnippetsListParams{}); }
    static RequestCommand snippets_show(SnippetsShowParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand snippets_add(SnippetsAddParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand snippets_edit(SnippetsEditParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand snippets_delete(SnippetsDeleteParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand snippets_set_enabled(SnippetsSetEnabledParams p) { return RequestCommand(std::move(p)); }
    static RequestCommand snippets_set_master_enabled(SnippetsSetMasterEnabledParams p) {
        return RequestCommand(std::move(p));
    }

    // The command's position in the protocol's fixed order.
    std::size_t kind() const noexcept { return params_.index(); }
    // The `cmd` tag, e.g. "create_routine".
    std::string_view tag() const noexcept {
        return std::visit([](const auto& p) { return std::decay_t<decltype(p)>::tag; }, params_);
    }
    // The answer deadline the client uses: 5, 120 or 600 seconds.
    std::uint64_t deadline_secs() const noexcept {
        return std::visit([](const auto& p) { return std::decay_t<decltype(p)>::deadline_secs; }, params_);
    }
    const Params& params() const noexcept { return params_; }

private:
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

}  // namespace orvane
