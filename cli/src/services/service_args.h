#pragma once
// The argument objects of the service commands, built from what was typed. Pure functions:
// no app, no printing, so each command line's object can be checked on its own.
//
// The objects are nlohmann::json, whose keys print in ascending byte order; an option that was
// not given leaves its key out entirely.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {

// What --limit becomes: within lo..hi, 0 counting as lo.
std::uint64_t clamp_limit(std::uint64_t typed, std::uint64_t lo, std::uint64_t hi);

struct EmailSearchOptions {
    std::optional<std::string> query;
    std::uint64_t limit = 10;
    std::optional<std::string> account;
};
// get_gmail_messages
nlohmann::json email_search_args(const EmailSearchOptions& o);

struct EmailSendOptions {
    std::string to, subject, body;
    std::vector<std::string> cc, bcc, attach;
    std::optional<std::string> account;
};
// send_gmail_message
nlohmann::json email_send_args(const EmailSendOptions& o);

struct EmailAttachmentOptions {
    std::optional<std::string> message_id, attachment_id, query, pattern, output, account;
};
// download_gmail_attachment
nlohmann::json email_attachment_args(const EmailAttachmentOptions& o);

// get_calendar_events: today only (0 days ahead) or the next 7 days.
nlohmann::json calendar_args(std::uint32_t days_ahead, const std::optional<std::string>& account);

// get_slack_messages
nlohmann::json slack_read_args(const std::vector<std::string>& channels, std::uint64_t limit);

// The sentence every malformed --link ends with.
inline constexpr std::string_view kLinkForms = "--link must be output:<id>, meeting:<id>, todo:<id>, or an https:// URL";

// A --link as typed, made into {"type": "url", "url"} or {"type", "id"}; or the message that
// says what is wrong with it.
std::expected<nlohmann::json, std::string> parse_notify_link(std::string_view typed);

struct NotifyOptions {
    std::string body;
    std::optional<std::string> title;
    std::string kind = "task_done";
    std::optional<std::string> link;
};
// notify_phone, or the message that refuses it (nothing to send, a bad link).
std::expected<nlohmann::json, std::string> notify_args(const NotifyOptions& o);

// tools call --args: nothing gives {}; otherwise the text must be a JSON object.
std::expected<nlohmann::json, std::string> parse_tool_args(const std::optional<std::string>& typed);

}  // namespace orvane
