#pragma once
// The flow verbs as the commands and the MCP tools both run them: each builds its one request to
// the running app from typed values, checks what must be checked before sending, and gives the
// app's answer data. Printing and the wording of face-specific refusals stay with the callers.
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "errors.h"
#include "protocol.h"

namespace orvane {

// A refusal made before anything is sent; each face words it in its own way.
struct UnknownTimezone {
    std::string zone;
};
struct AskNotOnOff {
    std::string given;
};
using FlowError = std::variant<UnknownTimezone, AskNotOnOff, ActionError>;
template <class T>
using FlowResult = std::expected<T, FlowError>;

struct CreateFlowRequest {
    std::string name;
    std::optional<std::string> schedule;  // a cron expression, sent as given; the app judges it
    std::optional<std::string> timezone;  // this machine's zone when not given
};

struct SetFlowInputRequest {
    std::string flow;
    std::string ask;  // "on" or "off"
    std::optional<std::string> hint;
};

// "on" asks before each run, "off" stops asking; any other text is refused.
std::expected<bool, AskNotOnOff> ask_before_running(const std::string& ask);

FlowResult<nlohmann::json> list_flows(AppPort& app);
FlowResult<nlohmann::json> show_flow(const FlowsShowParams& request, AppPort& app);
FlowResult<nlohmann::json> create_flow(const CreateFlowRequest& request, AppPort& app);
FlowResult<nlohmann::json> delete_flow(const FlowsDeleteParams& request, AppPort& app);
FlowResult<nlohmann::json> rename_flow(const FlowsRenameParams& request, AppPort& app);
FlowResult<nlohmann::json> add_flow_step(const FlowsAddStepParams& request, AppPort& app);
FlowResult<nlohmann::json> remove_flow_step(const FlowsRemoveStepParams& request, AppPort& app);
FlowResult<nlohmann::json> connect_flow_steps(const FlowsConnectParams& request, AppPort& app);
FlowResult<nlohmann::json> disconnect_flow_steps(const FlowsDisconnectParams& request, AppPort& app);
FlowResult<nlohmann::json> set_flow_input(const SetFlowInputRequest& request, AppPort& app);
FlowResult<nlohmann::json> trace_flow(const FlowsTraceParams& request, AppPort& app);
// Starts a run on a connection the caller has opened, so each face can act once the app is
// reached and before the run is asked for: the command says it is starting, the tool reads its
// arguments only then (without the app, that is what the agent learns first).
FlowResult<nlohmann::json> run_flow(const FlowsRunParams& request, AppConnection& app);

// The refusal's sentence shared by both faces when they have no wording of their own.
std::string flow_error_text(const FlowError& error);

}  // namespace orvane
