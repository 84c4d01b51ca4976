/*
 * Builds the JSON argument objects that the service commands send, one function per tool. The
 * email, calendar and Slack builders cannot refuse their input: they bring limits into range and
 * use put_if and put_list_if to drop options that were not given. The notify and --args functions
 * can refuse, and return a message in place of the object. notify_args relies on parse_notify_link
 * for its link.
 */
#include "services/service_args.h"

#include <algorithm>

#include <fmt/format.h>

#include "answer_fields.h"
#include "protocol.h"

namespace orvane {

namespace {

using nlohmann::json;

// Deep enough for any real argument object; deeper text would only strain the writers, which recurse.
constexpr std::size_t kMaxArgsNesting = 512;

// Presence decides, not content: an option that holds an empty string is still written.
void put_if(json& j, const char* key, const std::optional<std::string>& value) {
    if (value) j[key] = *value;
}

void put_list_if(json& j, const char* key, const std::vector<std::string>& values) {
    if (!values.empty()) j[key] = values;
}

// Lowers the ASCII letters of the text but not those of the prefix, so the prefix must be passed
// in lower case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::uint64_t clamp_limit(std::uint64_t typed, std::uint64_t lo, std::uint64_t hi) {
    // std::clamp needs lo <= hi. With 1 and 20, a typed 0 becomes 1 and 255 becomes 20.
    return std::clamp(typed, lo, hi);
}

json email_search_args(const EmailSearchOptions& o) {
    json j = json::object();
    // The default applies only when no query was given; an empty query is passed on as it is.
    j["query"] = o.query.value_or("newer_than:1d");
    j["max_results"] = clamp_limit(o.limit, 1, 20);
    put_if(j, "account_email", o.account);
    return j;
}

json email_send_args(const EmailSendOptions& o) {
    json j = json::object();
    j["to"] = o.to;
    j["subject"] = o.subject;
    j["body"] = o.body;
    put_list_if(j, "cc", o.cc);
    put_list_if(j, "bcc", o.bcc);
    put_list_if(j, "attachments", o.attach);
    put_if(j, "account_email", o.account);
    return j;
}

json email_attachment_args(const EmailAttachmentOptions& o) {
    json j = json::object();
    put_if(j, "message_id", o.message_id);
    put_if(j, "attachment_id", o.attachment_id);
    put_if(j, "query", o.query);
    put_if(j, "filename_pattern", o.pattern);
    put_if(j, "output_folder", o.output);
    put_if(j, "account_email", o.account);
    return j;
}

json calendar_args(std::uint32_t days_ahead, const std::optional<std::string>& account) {
    json j = json::object();
    j["days_back"] = 0;
    j["days_ahead"] = days_ahead;
    put_if(j, "account_email", account);
    return j;
}

json slack_read_args(const std::vector<std::string>& channels, std::uint64_t limit) {
    json j = json::object();
    j["message_limit"] = clamp_limit(limit, 1, 200);
    put_list_if(j, "channel_ids", channels);
    return j;
}

std::expected<json, std::string> parse_notify_link(std::string_view typed) {
    std::string_view link = trim_whitespace(typed);
    if (link.empty()) return std::unexpected(std::string(kLinkForms));
    // Web addresses are taken before the split at the colon, which would otherwise read "https" as
    // a link type and refuse it.
    if (starts_with_ci(link, "https://") || starts_with_ci(link, "http://"))
        return json{{"type", "url"}, {"url", std::string(link)}};
    auto colon = link.find(':');
    if (colon == std::string_view::npos) return std::unexpected(std::string(kLinkForms));
    std::string type(trim_whitespace(link.substr(0, colon)));
    std::string id(trim_whitespace(link.substr(colon + 1)));
    if (type != "output" && type != "meeting" && type != "todo")
        return std::unexpected(fmt::format("\"{}\" is not a link type. {}", type, kLinkForms));
    if (id.empty()) return std::unexpected(fmt::format("{}: needs an id after the colon. {}", type, kLinkForms));
    return json{{"type", type}, {"id", id}};
}

std::expected<json, std::string> notify_args(const NotifyOptions& o) {
    std::string body(trim_whitespace(o.body));
    if (body.empty()) return std::unexpected(std::string("There is nothing to send."));
    std::string title = o.title ? std::string(trim_whitespace(*o.title)) : std::string();
    // A title that is missing or blank falls back to the same default, so the key is present in
    // each object built.
    if (title.empty()) title = "Orvane";
    json j = json::object();
    j["title"] = title;
    j["body"] = body;
    j["kind"] = std::string(trim_whitespace(o.kind));
    if (o.link) {
        auto link = parse_notify_link(*o.link);
        // A bad link refuses the whole notification rather than sending it without the link.
        if (!link) return std::unexpected(link.error());
        j["link"] = std::move(*link);
    }
    return j;
}

std::expected<json, std::string> parse_tool_args(const std::optional<std::string>& typed) {
    if (!typed) return json::object();
    // Checked on the raw text, before the parser builds a value from it.
    if (!json_nesting_within(*typed, kMaxArgsNesting))
        return std::unexpected(
            fmt::format("--args is not valid JSON: arrays and objects nested deeper than {} levels", kMaxArgsNesting));
    json value;
    try {
        // Empty text makes the parser throw, so an empty --args is refused, while an absent one
        // has already given {}.
        value = json::parse(*typed);
    } catch (const std::exception& e) {
        return std::unexpected(fmt::format("--args is not valid JSON: {}", json_error_text(e)));
    }
    // Arrays, strings, numbers and null are valid JSON and parse, but are turned away here.
    if (!value.is_object())
        return std::unexpected(std::string("--args must be a JSON object, e.g. '{\"query\": \"is:unread\"}'"));
    return value;
}

}  // namespace orvane
