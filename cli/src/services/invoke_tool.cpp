/*
 * Carries requests to the app through an AppPort and turns what comes back into either JSON data
 * or an error. Tool calls pass through layers: invoke_tool_and_print calls invoke_tool, which
 * calls call_app_tool, which does the sending. call_app_tool marks a failure that means the tool
 * is not offered, and invoke_tool uses that mark to swap the app's wording for a more helpful
 * sentence. send_to_app is the separate route for a ready-made RequestCommand.
 */
#include "services/invoke_tool.h"

#include <fmt/format.h>

#include "answer_fields.h"
#include "output.h"

namespace orvane {

ActionResult<nlohmann::json> send_to_app(const RequestCommand& command, std::uint64_t deadline_secs, AppPort& app) {
    auto data = app.send(command, deadline_secs);
    if (!data) return std::unexpected(data.error());
    return std::move(*data);
}

std::optional<std::string> unknown_tool_sentence(std::string_view tool) {
    if (tool == "notify_phone") {
        return "Sending to your iPhone needs an account signed in — open Orvane and sign in under Settings, then "
               "try again. (If you are signed in, the Orvane app is older than this command: Orvane, Check for "
               "Updates.)";
    }
    // Tools that come with a connected service, and the service's name.
    struct ServiceTool {
        std::string_view tool;
        std::string_view service;
    };
    // Names are compared whole and case-sensitively. A tool that is not listed here gets no
    // sentence, so invoke_tool passes on the app's own error.
    static constexpr ServiceTool kServiceTools[] = {
        {"get_gmail_messages", "Gmail"},
        {"send_gmail_message", "Gmail"},
        {"trash_gmail_message", "Gmail"},
        {"archive_gmail_message", "Gmail"},
        {"download_gmail_attachment", "Gmail"},
        {"get_slack_messages", "Slack"},
        {"post_slack_message", "Slack"},
        {"get_calendar_events", "Google Calendar"},
        {"create_calendar_event", "Google Calendar"},
        {"update_calendar_event", "Google Calendar"},
        {"delete_calendar_event", "Google Calendar"},
    };
    for (const auto& s : kServiceTools) {
        if (s.tool == tool)
            return fmt::format("{} is not connected — connect it in the Orvane app (Settings → Connectors)", s.service);
    }
    return std::nullopt;
}

std::expected<nlohmann::json, ToolCallError> call_app_tool(const std::string& name, nlohmann::json arguments,
                                                           std::uint64_t deadline_secs, AppPort& app) {
    InvokeToolParams p;
    p.name = name;
    p.arguments = std::move(arguments);
    auto data = app.send(RequestCommand::invoke_tool(std::move(p)), deadline_secs);
    if (data) return std::move(*data);
    // The app's wire answer carries only text; this is the one place that reads it.
    const auto* refusal = std::get_if<ClientError::App>(&data.error().value);
    // refusal is null when the failure is not an answer from the app, so the null test must come
    // before the text is read. The match depends on the app's exact opening words.
    const bool unknown = refusal != nullptr && refusal->text.starts_with("Unknown tool:");
    return std::unexpected(ToolCallError{.unknown_tool = unknown, .error = data.error()});
}

ActionResult<nlohmann::json> invoke_tool(const std::string& name, nlohmann::json arguments,
                                         std::uint64_t deadline_secs, AppPort& app) {
    auto data = call_app_tool(name, std::move(arguments), deadline_secs, app);
    if (data) return std::move(*data);
    // Say why the app does not offer the tool when we know.
    if (data.error().unknown_tool) {
        // For example, an unknown get_slack_messages yields "Slack is not connected", while an
        // unknown tool without a sentence drops through to the original error below.
        if (auto sentence = unknown_tool_sentence(name)) return std::unexpected(ActionError::message(*sentence));
    }
    return std::unexpected(std::move(data.error().error));
}

ActionResult<nlohmann::json> invoke_tool(const std::string& name, nlohmann::json arguments, AppPort& app) {
    return invoke_tool(name, std::move(arguments), kToolDeadlineSecs, app);
}

std::string tool_result_text(const nlohmann::json& answer) { return str_field(answer, "result").value_or(""); }

ActionResult<void> invoke_tool_and_print(const std::string& name, nlohmann::json arguments, bool json) {
    // Uses the default app and the usual tool deadline. On failure nothing is printed here; the
    // error goes back to the caller.
    auto answer = invoke_tool(name, std::move(arguments));
    if (!answer) return std::unexpected(answer.error());
    if (json) print_json(*answer);
    else out(tool_result_text(*answer) + "\n");
    return {};
}

}  // namespace orvane
