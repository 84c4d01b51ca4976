/*
 * Builds the text the claude commands print, leaving the writing to them. The listing uses
 * session_age_text and message_preview for each session, while the launch confirmations read the
 * app's JSON answer and put a general word where a name is missing.
 */
#include "claude/claude_printers.h"

#include <cmath>

#include <fmt/format.h>

#include "answer_fields.h"
#include "utf8.h"

namespace orvane {

std::string session_age_text(std::int64_t seconds) {
    // Units are cut, not rounded: 93599 seconds leave 7199 after the day, so "1d 1h", one second
    // short of "1d 2h".
    if (seconds >= 86400) return fmt::format("{}d {}h", seconds / 86400, seconds % 86400 / 3600);
    if (seconds >= 3600) return fmt::format("{}h {}m", seconds / 3600, seconds % 3600 / 60);
    return fmt::format("{}m", seconds / 60);
}

std::string message_preview(std::string_view text) {
    std::string_view line;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        line = trim_whitespace(text.substr(0, nl));
        // The npos test must come before remove_prefix: npos + 1 wraps to 0, which would remove
        // nothing and loop forever on a blank last line.
        if (!line.empty() || nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    if (char_count(line) <= 100) return std::string(line);
    // substr counts bytes, so byte_prefix turns 99 characters into a byte length. With the
    // ellipsis, 101 characters become 100.
    return std::string(line.substr(0, byte_prefix(line, 99))) + "…";
}

std::string sessions_text(const std::vector<ClaudeSession>& sessions) {
    if (sessions.empty()) return "No Claude Code sessions are running.\n";
    std::string text;
    for (const ClaudeSession& s : sessions) {
        // Halves round away from zero; adding 0.0 turns a rounded -0 into 0.
        double cpu = std::round(s.cpu_percent) + 0.0;
        text += fmt::format("{:<7} {:<10} {:>5.0f}%  {}\n", s.pid, session_age_text(s.elapsed_seconds), cpu,
                            s.cwd.value_or("(unknown folder)"));
        // Skips the shared-folder note too, as that note only qualifies the message.
        if (!s.last_assistant_text) continue;
        text += fmt::format("        {}\n", message_preview(*s.last_assistant_text));
        if (s.sessions_in_cwd > 1)
            text += fmt::format("        (latest message in this folder — {} sessions share it)\n", s.sessions_in_cwd);
    }
    return text;
}

std::string terminal_sent_line(const nlohmann::json& answer) {
    return fmt::format("Sent to {}.\n", str_field(answer, "app").value_or("terminal"));
}

std::string browser_sent_line(const nlohmann::json& answer) {
    std::string name = str_field(answer, "appName").value_or(str_field(answer, "app").value_or("the browser"));
    std::string evidence = str_field(answer, "evidence").value_or("");
    const auto* status = find_field(answer, "status");
    // The type is checked first because get_ref throws on a non-string. A missing or different
    // status falls through to the unverified wording.
    if (status && status->is_string() && status->get_ref<const std::string&>() == "verified") {
        if (evidence.empty()) return fmt::format("Sent to {}.\n", name);
        return fmt::format("Sent to {}. {}\n", name, evidence);
    }
    std::string text = evidence.empty() ? fmt::format("Submitted to {}, not fully verified.", name)
                                        : fmt::format("Submitted to {}, not fully verified: {}", name, evidence);
    const auto* shot = find_field(answer, "screenshotPath");
    if (shot && shot->is_string() && !trim_whitespace(shot->get_ref<const std::string&>()).empty())
        text += "\nVerify: " + shot->get<std::string>();
    return text + "\n";
}

}  // namespace orvane
