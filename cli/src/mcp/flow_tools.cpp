/*
 * Checks a flow tool's arguments, then hands them to the matching flow operation along with the
 * running app. A missing required text ends the call with its own message, so no operation starts
 * on incomplete arguments, while optional texts go along as optional_text returns them. Refusals
 * come up either as ready text or as a flow error, and answered() turns the second kind into the
 * text a ToolOutcome carries. Handlers differ in the order of their checks: running a flow
 * connects first, and setting an input judges the question before it looks for the flow.
 */
#include "mcp/flow_tools.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "answer_fields.h"
#include "app_port.h"
#include "flows/flow_operations.h"
#include "mcp/tools.h"
#include "protocol.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// The operation's answer, its refusal as the agent reads it.
ToolOutcome answered(FlowResult<json> result) {
    if (!result) return std::unexpected(flow_error_text(result.error()));
    return std::move(*result);
}

// The given texts in order, or the first missing one's message.
template <std::size_t N>
std::expected<std::array<std::string, N>, std::string> required(const json& args,
                                                                const std::array<std::string_view, N>& names) {
    // Reading stops at the first failure, so with both "flow" and "name" missing the agent hears
    // about "flow" alone.
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) {
        auto v = required_text(args, names[i]);
        if (!v) return std::unexpected(v.error());
        out[i] = std::move(*v);
    }
    return out;
}

}  // namespace

// The result has two layers: the outer one fails on malformed text, the inner one is empty when no
// limit was given. Callers must test the outer layer before they read the inner one.
std::expected<std::optional<std::uint32_t>, std::string> parse_max_loops(const json& args) {
    const json* v = member(args, "max_loops");
    if (!v || !is_given_text(*v)) return std::nullopt;
    // The text is kept untrimmed for the refusal, which quotes it as sent. digits is a view into
    // this string and so depends on args staying alive.
    const std::string& sent = v->get_ref<const std::string&>();
    std::string_view digits = trim_whitespace(sent);
    // One sign is dropped, so "+5" gives 5, while "++5" and "-1" still hold a sign when the loop
    // starts and are refused.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    auto refuse = [&] { return std::unexpected(fmt::format("max_loops must be a whole number, got \"{}\"", sent)); };
    // A lone "+" has nothing left at this point.
    if (digits.empty()) return refuse();
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return refuse();
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after every digit keeps n within 32 bits before the next multiplication, so the
        // 64-bit sum cannot overflow however long the text is. "4294967295" passes; "4294967296"
        // is refused at its last digit.
        if (n > 0xFFFFFFFFull) return refuse();
    }
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(n));
}

ToolOutcome tool_list_flows(const json&) { return answered(list_flows(running_app())); }

ToolOutcome tool_get_flow(const json& args) {
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    return answered(show_flow({*flow}, running_app()));
}

ToolOutcome tool_create_flow(const json& args) {
    auto name = required_text(args, "name");
    if (!name) return std::unexpected(name.error());
    // The schedule is sent as given: the app judges the expression.
    return answered(
        create_flow({*name, optional_text(args, "schedule"), optional_text(args, "timezone")}, running_app()));
}

ToolOutcome tool_delete_flow(const json& args) {
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    // The flow is read before this test because the refusal quotes its name back to the agent.
    if (!confirmed(args))
        return std::unexpected(fmt::format(
            "delete_flow removes the flow and every record of its runs, and confirm was not \"yes\". Ask the user "
            "to confirm deleting \"{}\", then call again with confirm: \"yes\". The routines the flow runs are not "
            "deleted.",
            *flow));
    return answered(delete_flow({*flow}, running_app()));
}

ToolOutcome tool_rename_flow(const json& args) {
    // The count is spelled out because it cannot be deduced from a braced list. It must equal the
    // number of names, as a larger one would add empty names.
    auto v = required<2>(args, {"flow", "name"});
    if (!v) return std::unexpected(v.error());
    return answered(rename_flow({(*v)[0], (*v)[1]}, running_app()));
}

ToolOutcome tool_add_flow_step(const json& args) {
    auto v = required<2>(args, {"flow", "routine"});
    if (!v) return std::unexpected(v.error());
    return answered(add_flow_step({(*v)[0], (*v)[1]}, running_app()));
}

ToolOutcome tool_remove_flow_step(const json& args) {
    auto v = required<2>(args, {"flow", "step"});
    if (!v) return std::unexpected(v.error());
    return answered(remove_flow_step({(*v)[0], (*v)[1]}, running_app()));
}

ToolOutcome tool_connect_flow_steps(const json& args) {
    auto v = required<3>(args, {"flow", "from", "to"});
    if (!v) return std::unexpected(v.error());
    auto loops = parse_max_loops(args);
    if (!loops) return std::unexpected(loops.error());
    // Filled by position, so the order here must follow the struct's fields. *loops opens the
    // outer layer only, which lets an absent limit travel on as absent.
    FlowsConnectParams p{(*v)[0], (*v)[1], (*v)[2], optional_text(args, "check"), optional_text(args, "on_fail"),
                         *loops};
    return answered(connect_flow_steps(p, running_app()));
}

ToolOutcome tool_disconnect_flow_steps(const json& args) {
    auto v = required<3>(args, {"flow", "from", "to"});
    if (!v) return std::unexpected(v.error());
    return answered(disconnect_flow_steps({(*v)[0], (*v)[1], (*v)[2]}, running_app()));
}

ToolOutcome tool_set_flow_input(const json& args) {
    // ask is judged before flow is looked for, so a bad ask is what the agent hears first.
    auto ask = required_text(args, "ask");
    if (!ask) return std::unexpected(ask.error());
    // A refused question ends the call here, before the app is asked to store anything.
    if (auto judged = ask_before_running(*ask); !judged) return std::unexpected(flow_error_text(judged.error()));
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    return answered(set_flow_input({*flow, *ask, optional_text(args, "hint")}, running_app()));
}

ToolOutcome tool_run_flow(const json& args) {
    // Connected before the arguments are read: without the app, that is what the agent learns.
    auto app = running_app().connect();
    if (!app) return std::unexpected(friendly(app.error()));
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    // The first star opens the result and the second the handle inside it. app has to stay in
    // scope until run_flow returns, since the operation works on what it holds.
    return answered(run_flow({*flow, optional_text(args, "input")}, **app));
}

ToolOutcome tool_get_flow_trace(const json& args) {
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    return answered(trace_flow({*flow, optional_text(args, "run")}, running_app()));
}

}  // namespace orvane::mcp
