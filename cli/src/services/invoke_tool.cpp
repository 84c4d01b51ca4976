#include "services/invoke_tool.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "client.h"
#include "output.h"

namespace orvane {

ActionResult<nlohmann::json> send_to_app(const RequestCommand& command, std::uint64_t deadline_secs) {
    auto client = Client::connect();
    if (!client) return std::unexpected(client.error());
    auto data = client->call_with_timeout(command, deadline_secs);
    if (!data) return std::unexpected(data.error());
    return std::move(*data);
}

std::optional<std::string> unknown_tool_sentence(std::string_view tool) {
    if (tool == "notify_phone") {
        return "Sending to your iPhone needs an account signed in — open Orvane and sign in under Settings, then "
               "try again. (If you are signed in, the Orvane app is older than this command: Orvane, Check for "
               "Updates.)";
    }
    struct Service {
        const char* label;
        std::array<std::string_view, 5> tools;
    };
    static const std::array<Service, 3> kServices{{
        {"Gmail",
         {"get_gmail_messages", "send_gmail_message", "trash_gmail_message", "archive_gmail_message",
          "download_gmail_attachment"}},
        {"Slack", {"get_slack_messages", "post_slack_message", {}, {}, {}}},
        {"Google Calendar",
         {"get_calendar_events", "create_calendar_event", "update_calendar_event", "delete_calendar_event", {}}},
    }};
    for (const auto& s : kServices) {
        if (!tool.empty() && std::find(s.tools.begin(), s.tools.end(), tool) != s.tools.end()) {
            return fmt::format("{} is not connected — connect it in the Orvane app (Settings → Connectors)", s.label);
        }
    }
    return std::nullopt;
}

ActionResult<nlohmann::json> invoke_tool(const std::string& name, nlohmann::json arguments,
                                         std::uint64_t deadline_secs) {
    InvokeToolParams p;
    p.name = name;
    p.arguments = std::move(arguments);
    auto data = send_to_app(RequestCommand::invoke_tool(std::move(p)), deadline_secs);
    if (data) return data;
    // The app answers "Unknown tool: x" when it does not offer x right now; say why when we know.
    const std::string text = data.error().message();
    if (data.error().kind == ActionError::Kind::Client && text.starts_with("Unknown tool:")) {
        if (auto sentence = unknown_tool_sentence(name)) return std::unexpected(ActionError::message(*sentence));
    }
    return data;
}

ActionResult<nlohmann::json> invoke_tool(const std::string& name, nlohmann::json arguments) {
    return invoke_tool(name, std::move(arguments), kToolDeadlineSecs);
}

std::string tool_result_text(const nlohmann::json& answer) {
    if (!answer.is_object()) return {};
    auto it = answer.find("result");
    if (it == answer.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

ActionResult<void> invoke_tool_and_print(const std::string& name, nlohmann::json arguments, bool json) {
    auto answer = invoke_tool(name, std::move(arguments));
    if (!answer) return std::unexpected(answer.error());
    if (json) print_json(*answer);
    else out(tool_result_text(*answer) + "\n");
    return {};
}

}  // namespace orvane
