/*
 * Turns the parameters of three launch requests into JSON answers, touching neither the database
 * path nor any process. Each handler reads its parameters in turn and returns the first reading
 * error, then refuses blank text where a text is required, then builds the answer from the values
 * and two fixed application names.
 */
#include "claude_requests.h"
#include "seed_util.h"

#include <fmt/format.h>

namespace orvane::standin {

namespace {

constexpr const char* kTerminal = "Terminal";
constexpr const char* kBrowser = "Dia";

// An absent value becomes an explicit JSON null, so the key is there in the answer either way.
Json text_or_null(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

Answer run_claude_terminal(const std::filesystem::path&, const Params& params) {
    auto dir = params.opt_text("dir");
    if (!dir) return std::unexpected(dir.error());
    auto prompt = params.opt_text("prompt");
    if (!prompt) return std::unexpected(prompt.error());
    auto tab = params.flag("tab");
    if (!tab) return std::unexpected(tab.error());
    // The test above asks whether the flag could be read; *tab is the flag's own value.
    return Json{{"app", kTerminal},
                {"opened", *tab ? "tab" : "window"},
                {"dir", text_or_null(*dir)},
                {"prompt", text_or_null(*prompt)}};
}

Answer run_claude_browser(const std::filesystem::path&, const Params& params) {
    auto prompt = params.text("prompt");
    if (!prompt) return std::unexpected(prompt.error());
    auto url = params.opt_text("url");
    if (!url) return std::unexpected(url.error());
    auto panel = params.flag("ensure_panel");
    if (!panel) return std::unexpected(panel.error());
    // Tested after all three reads, so a malformed url or ensure_panel is reported before an empty
    // prompt.
    if (blank(*prompt)) return std::unexpected("the prompt is empty");
    // The match is case-sensitive and may be anywhere in the prompt, so "Unverified" takes the
    // verified path below. This answer has no panelOpened, even when ensure_panel was set.
    if (prompt->find("unverified") != std::string::npos) {
        return Json{{"app", kBrowser},
                    {"appName", kBrowser},
                    {"status", "posted"},
                    {"evidence", "keystrokes posted; the composer could not be read back"},
                    {"screenshotPath", "/tmp/orvane-standin/claude-browser.png"},
                    {"url", text_or_null(*url)}};
    }
    return Json{{"app", kBrowser},
                {"appName", kBrowser},
                {"status", "verified"},
                {"evidence", fmt::format("read back \"{}\" from the composer", *prompt)},
                {"url", text_or_null(*url)},
                {"panelOpened", *panel}};
}

Answer run_claude_goal(const std::filesystem::path&, const Params& params) {
    auto goal = params.text("goal");
    if (!goal) return std::unexpected(goal.error());
    auto dir = params.opt_text("dir");
    if (!dir) return std::unexpected(dir.error());
    auto tab = params.flag("tab");
    if (!tab) return std::unexpected(tab.error());
    if (blank(*goal)) return std::unexpected("the goal is empty");
    return Json{{"app", kTerminal},
                {"browser", kBrowser},
                {"opened", *tab ? "tab" : "window"},
                {"goal", *goal},
                {"dir", text_or_null(*dir)}};
}

}  // namespace orvane::standin
