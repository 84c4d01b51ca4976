#include "tool_requests.h"

#include "decide_tool.h"

#include <fmt/format.h>

namespace orvane::standin {

namespace {

std::string text_or(const Json& args, std::string_view key, std::string_view fallback) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

std::int64_t number_or(const Json& args, std::string_view key, std::int64_t fallback) {
    auto it = args.find(key);
    return it != args.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

Answer gmail_search(const std::filesystem::path&, const Json& args) {
    std::string query = text_or(args, "query", "newer_than:1d");
    Json messages = Json::array({
        Json{{"id", "18f3a1c2b4d5e6f7"}, {"from", "Priya Shah <priya@example.com>"}, {"subject", "Q3 budget"},
             {"snippet", "Could you send the draft before Friday?"}},
        Json{{"id", "18f3a1c2b4d5e6f8"}, {"from", "Northwind Billing <billing@northwind.example>"},
             {"subject", "Invoice numbering"}, {"snippet", "Following up on the invoice numbering change."}},
    });
    std::int64_t limit = number_or(args, "max_results", 10);
    while (limit >= 0 && static_cast<std::int64_t>(messages.size()) > limit) messages.erase(messages.size() - 1);
    std::string result = fmt::format("{} message{} matching \"{}\"", messages.size(),
                                     messages.size() == 1 ? "" : "s", query);
    for (const Json& m : messages)
        result += fmt::format("\n- {} — {}", m["from"].get<std::string>(), m["subject"].get<std::string>());
    return Json{{"result", result}, {"messages", messages}};
}

Answer gmail_send(const std::filesystem::path&, const Json& args) {
    return Json{{"result", fmt::format("Sent \"{}\" to {}.", text_or(args, "subject", ""), text_or(args, "to", ""))},
                {"message_id", "18f3a1c2b4d5e700"}};
}

Answer calendar_events(const std::filesystem::path&, const Json& args) {
    std::int64_t ahead = number_or(args, "days_ahead", 0);
    Json events = Json::array({Json{{"title", "Design review"}, {"start", "09:30"}, {"end", "10:15"}},
                               Json{{"title", "Northwind call"}, {"start", "11:00"}, {"end", "11:30"}}});
    std::string result = ahead == 0 ? "Today:" : fmt::format("The next {} days:", ahead);
    for (const Json& e : events)
        result += fmt::format("\n- {}–{} {}", e["start"].get<std::string>(), e["end"].get<std::string>(),
                              e["title"].get<std::string>());
    return Json{{"result", result}, {"events", events}};
}

Answer slack_messages(const std::filesystem::path&, const Json&) {
    Json messages = Json::array({Json{{"channel", "#launch"}, {"user", "marco"}, {"text", "Onboarding screens ready for review."}}});
    return Json{{"result", "#launch\n- marco: Onboarding screens ready for review."}, {"messages", messages}};
}

Answer notify(const std::filesystem::path&, const Json& args) {
    return Json{{"result", fmt::format("Sent \"{}\" to your iPhone.", text_or(args, "title", "Orvane"))},
                {"delivered", true}};
}

Answer memory_search(const std::filesystem::path&, const Json& args) {
    return Json{{"result", fmt::format("No memory matches \"{}\".", text_or(args, "query", ""))},
                {"hits", Json::array()}};
}

constexpr Tool kServiceTools[] = {
    {"get_gmail_messages", "Search Gmail messages with a Gmail query. Returns sender, subject and a snippet.",
     R"({"type":"object","properties":{"query":{"type":"string"},"max_results":{"type":"integer","minimum":1,"maximum":20},"account_email":{"type":"string"}}})",
     gmail_search},
    {"send_gmail_message", "Send an email from a connected Gmail account. Plain-text body.",
     R"({"type":"object","properties":{"to":{"type":"string"},"subject":{"type":"string"},"body":{"type":"string"},"cc":{"type":"array","items":{"type":"string"}},"bcc":{"type":"array","items":{"type":"string"}},"attachments":{"type":"array","items":{"type":"string"}},"account_email":{"type":"string"}},"required":["to","subject","body"]})",
     gmail_send},
    {"get_calendar_events", "List Google Calendar events around today. days_ahead 0 means today only.",
     R"({"type":"object","properties":{"days_back":{"type":"integer","minimum":0},"days_ahead":{"type":"integer","minimum":0},"account_email":{"type":"string"}}})",
     calendar_events},
    {"get_slack_messages", "Read recent messages from connected Slack channels.",
     R"({"type":"object","properties":{"message_limit":{"type":"integer","minimum":1,"maximum":200},"channel_ids":{"type":"array","items":{"type":"string"}}}})",
     slack_messages},
    {"notify_phone", "Send a push notification to the user's iPhone. It also lands in the app's Notifications list.",
     R"({"type":"object","properties":{"title":{"type":"string"},"body":{"type":"string"},"kind":{"type":"string"},"link":{"type":"object"}},"required":["body"]})",
     notify},
    {"memory_search", "Search the shared memory that routines read and write. Returns matching passages.",
     R"({"type":"object","properties":{"query":{"type":"string"},"limit":{"type":"integer","minimum":1}},"required":["query"]})",
     memory_search},
};

// Every tool this app offers, family by family; a family's table lives beside its handlers.
constexpr std::span<const Tool> kFamilies[] = {kServiceTools, kDecideTools};

Json schema_of(const Tool& t) {
    Json schema = Json::parse(t.input_schema, nullptr, /*allow_exceptions=*/false);
    return schema.is_discarded() ? Json::object() : schema;
}

}  // namespace

Answer list_tools(const Params&) {
    Json tools = Json::array();
    for (auto family : kFamilies)
        for (const Tool& t : family)
        tools.push_back(Json{{"name", t.name}, {"description", t.description}, {"input_schema", schema_of(t)}});
    return Json{{"tools", tools}, {"issues", Json::array()}};
}

Answer invoke_tool(const std::filesystem::path& db_file, const Params& params) {
    auto name = params.text("name");
    if (!name) return std::unexpected(name.error());
    auto args = params.any("arguments");
    if (!args) return std::unexpected(args.error());

    const Tool* tool = nullptr;
    for (auto family : kFamilies)
        for (const Tool& t : family)
            if (t.name == *name) tool = &t;
    if (!tool) return std::unexpected(fmt::format("Unknown tool: {}", *name));
    if (!args->is_object()) return std::unexpected(fmt::format("{}: arguments must be a JSON object", *name));
    Json schema = schema_of(*tool);
    if (auto required = schema.find("required"); required != schema.end())
        for (const Json& key : *required) {
            auto it = args->find(key.get<std::string>());
            if (it == args->end() || it->is_null())
                return std::unexpected(fmt::format("{}: missing required argument \"{}\"", *name, key.get<std::string>()));
        }

    auto answer = tool->answer(db_file, *args);
    if (!answer) return answer;
    (*answer)["arguments"] = *args;
    return answer;
}

}  // namespace orvane::standin
