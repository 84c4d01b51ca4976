#include "mcp/flow_tools.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "answer_fields.h"
#include "client.h"
#include "mcp/tools.h"
#include "protocol.h"
#include "timezone.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

constexpr std::uint64_t kFlowRunDeadlineSecs = 600;

// The given texts in order, or the first missing one's message.
template <std::size_t N>
std::expected<std::array<std::string, N>, std::string> required(const json& args,
                                                                const std::array<std::string_view, N>& names) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) {
        auto v = required_text(args, names[i]);
        if (!v) return std::unexpected(v.error());
        out[i] = std::move(*v);
    }
    return out;
}

}  // namespace

std::expected<std::optional<std::uint32_t>, std::string> parse_max_loops(const json& args) {
    const json* v = member(args, "max_loops");
    if (!v || !is_given_text(*v)) return std::nullopt;
    const std::string& sent = v->get_ref<const std::string&>();
    std::string_view digits = trim_whitespace(sent);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    auto refuse = [&] { return std::unexpected(fmt::format("max_loops must be a whole number, got \"{}\"", sent)); };
    if (digits.empty()) return refuse();
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return refuse();
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > 0xFFFFFFFFull) return refuse();
    }
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(n));
}

ToolOutcome tool_list_flows(const json&) { return send_to_app(RequestCommand::flows_list()); }

ToolOutcome tool_get_flow(const json& args) {
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    return send_to_app(RequestCommand::flows_show({*flow}));
}

ToolOutcome tool_create_flow(const json& args) {
    auto name = required_text(args, "name");
    if (!name) return std::unexpected(name.error());
    FlowsCreateParams p;
    p.name = *name;
    // Sent as given: the app judges the expression.
    p.schedule = optional_text(args, "schedule");
    p.timezone = optional_text(args, "timezone");
    if (p.timezone && !is_known_timezone(*p.timezone)) return std::unexpected(unknown_timezone_message(*p.timezone));
    if (!p.timezone) p.timezone = system_timezone();
    return send_to_app(RequestCommand::flows_create(std::move(p)));
}

ToolOutcome tool_delete_flow(const json& args) {
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    const json* confirm = member(args, "confirm");
    if (!confirm || !confirm->is_string() || confirm->get_ref<const std::string&>() != "yes")
        return std::unexpected(fmt::format(
            "delete_flow removes the flow and every record of its runs, and confirm was not \"yes\". Ask the user "
            "to confirm deleting \"{}\", then call again with confirm: \"yes\". The routines the flow runs are not "
            "deleted.",
            *flow));
    return send_to_app(RequestCommand::flows_delete({*flow}));
}

ToolOutcome tool_rename_flow(const json& args) {
    auto v = required<2>(args, {"flow", "name"});
    if (!v) return std::unexpected(v.error());
    return send_to_app(RequestCommand::flows_rename({(*v)[0], (*v)[1]}));
}

ToolOutcome tool_add_flow_step(const json& args) {
    auto v = required<2>(args, {"flow", "routine"});
    if (!v) return std::unexpected(v.error());
    return send_to_app(RequestCommand::flows_add_step({(*v)[0], (*v)[1]}));
}

ToolOutcome tool_remove_flow_step(const json& args) {
    auto v = required<2>(args, {"flow", "step"});
    if (!v) return std::unexpected(v.error());
    return send_to_app(RequestCommand::flows_remove_step({(*v)[0], (*v)[1]}));
}

ToolOutcome tool_connect_flow_steps(const json& args) {
    auto v = required<3>(args, {"flow", "from", "to"});
    if (!v) return std::unexpected(v.error());
    auto loops = parse_max_loops(args);
    if (!loops) return std::unexpected(loops.error());
    // on_fail goes as sent; the app knows halt and retry.
    FlowsConnectParams p{(*v)[0], (*v)[1], (*v)[2], optional_text(args, "check"), optional_text(args, "on_fail"),
                         *loops};
    return send_to_app(RequestCommand::flows_connect(std::move(p)));
}

ToolOutcome tool_disconnect_flow_steps(const json& args) {
    auto v = required<3>(args, {"flow", "from", "to"});
    if (!v) return std::unexpected(v.error());
    return send_to_app(RequestCommand::flows_disconnect({(*v)[0], (*v)[1], (*v)[2]}));
}

ToolOutcome tool_set_flow_input(const json& args) {
    auto ask = required_text(args, "ask");
    if (!ask) return std::unexpected(ask.error());
    if (*ask != "on" && *ask != "off") return std::unexpected(fmt::format("ask must be \"on\" or \"off\", got \"{}\"", *ask));
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    return send_to_app(RequestCommand::flows_set_input({*flow, *ask == "on", optional_text(args, "hint")}));
}

ToolOutcome tool_run_flow(const json& args) {
    // Connected before the arguments are read: without the app, that is what the agent learns.
    auto client = Client::connect();
    if (!client) return std::unexpected(friendly(client.error()));
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    auto data = client->call_with_timeout(RequestCommand::flows_run({*flow, optional_text(args, "input")}),
                                          kFlowRunDeadlineSecs);
    if (!data) return std::unexpected(friendly(data.error()));
    return std::move(*data);
}

ToolOutcome tool_get_flow_trace(const json& args) {
    auto flow = required_text(args, "flow");
    if (!flow) return std::unexpected(flow.error());
    return send_to_app(RequestCommand::flows_trace({*flow, optional_text(args, "run")}));
}

}  // namespace orvane::mcp
