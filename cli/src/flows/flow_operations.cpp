/*
 * Turns typed flow requests into commands for the running app and returns the answer's data or a
 * typed refusal. Most functions hand their command to `sent`, which goes through an AppPort, while
 * run_flow uses a connection its caller has already opened. Creating a flow and setting its input
 * check their values first, so a refusal there means nothing was sent. flow_error_text turns any
 * refusal into a sentence.
 */
#include "flows/flow_operations.h"

#include <fmt/format.h>

#include "services/invoke_tool.h"
#include "timezone.h"

namespace orvane {

using nlohmann::json;

namespace {

// Sends with the request's own deadline; the client's failure is the refusal.
FlowResult<json> sent(const RequestCommand& command, AppPort& app) {
    auto data = send_to_app(command, app);
    if (!data) return std::unexpected(data.error());
    return std::move(*data);
}

}  // namespace

FlowResult<json> list_flows(AppPort& app) { return sent(RequestCommand::flows_list(), app); }

FlowResult<json> show_flow(const FlowsShowParams& request, AppPort& app) {
    return sent(RequestCommand::flows_show(request), app);
}

FlowResult<json> create_flow(const CreateFlowRequest& request, AppPort& app) {
    // Only a zone the caller gave is checked. The refusal carries the zone so that each caller can
    // word it.
    if (request.timezone && !is_known_timezone(*request.timezone))
        return std::unexpected(UnknownTimezone{*request.timezone});
    FlowsCreateParams p;
    p.name = request.name;
    p.schedule = request.schedule;
    // The zone is filled in even when there is no schedule.
    p.timezone = request.timezone ? request.timezone : system_timezone();
    return sent(RequestCommand::flows_create(std::move(p)), app);
}

FlowResult<json> delete_flow(const FlowsDeleteParams& request, AppPort& app) {
    return sent(RequestCommand::flows_delete(request), app);
}

FlowResult<json> rename_flow(const FlowsRenameParams& request, AppPort& app) {
    return sent(RequestCommand::flows_rename(request), app);
}

FlowResult<json> add_flow_step(const FlowsAddStepParams& request, AppPort& app) {
    return sent(RequestCommand::flows_add_step(request), app);
}

FlowResult<json> remove_flow_step(const FlowsRemoveStepParams& request, AppPort& app) {
    return sent(RequestCommand::flows_remove_step(request), app);
}

FlowResult<json> connect_flow_steps(const FlowsConnectParams& request, AppPort& app) {
    // check, on_fail and max_loops go as given: the app judges the mix and knows halt and retry.
    return sent(RequestCommand::flows_connect(request), app);
}

FlowResult<json> disconnect_flow_steps(const FlowsDisconnectParams& request, AppPort& app) {
    return sent(RequestCommand::flows_disconnect(request), app);
}

FlowResult<json> run_flow(const FlowsRunParams& request, AppConnection& app) {
    auto data = app.send(RequestCommand::flows_run(request));
    // Wrapped by hand because this path skips `sent` and holds the connection's own error.
    if (!data) return std::unexpected(ActionError(data.error()));
    return std::move(*data);
}

// The match is exact: "On", " on" and an empty string are all refused, and the refusal keeps the
// text for the message.
std::expected<bool, AskNotOnOff> ask_before_running(const std::string& ask) {
    if (ask == "on") return true;
    if (ask == "off") return false;
    return std::unexpected(AskNotOnOff{ask});
}

FlowResult<json> set_flow_input(const SetFlowInputRequest& request, AppPort& app) {
    auto ask = ask_before_running(request.ask);
    if (!ask) return std::unexpected(ask.error());
    // The hint is passed along for off as well as for on.
    return sent(RequestCommand::flows_set_input({request.flow, *ask, request.hint}), app);
}

FlowResult<json> trace_flow(const FlowsTraceParams& request, AppPort& app) {
    return sent(RequestCommand::flows_trace(request), app);
}

std::string flow_error_text(const FlowError& error) {
    struct Text {
        std::string operator()(const UnknownTimezone& e) const { return unknown_timezone_message(e.zone); }
        std::string operator()(const AskNotOnOff& e) const {
            return fmt::format("ask must be \"on\" or \"off\", got \"{}\"", e.given);
        }
        std::string operator()(const ActionError& e) const { return e.message(); }
    };
    // Each alternative needs its own overload in Text, so adding one to FlowError fails to compile
    // until it has a sentence here.
    return std::visit(Text{}, error);
}

}  // namespace orvane
