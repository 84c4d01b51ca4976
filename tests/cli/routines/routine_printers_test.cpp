/*
 * Checks the text shown for routines and their outputs against exact strings. Cases for the
 * trailing HTML block run from a table, while the labels, details and output listings are built
 * from small hand-made records. Nothing is read from a database or sent to an app.
 */
#include <gtest/gtest.h>

#include "routines/routine_printers.h"

using namespace orvane;

// The block must close the text: blank lines may follow it, a sentence may not. Fences may be
// indented and the language may be in capitals, but "htmlx" and an opening fence ending in a
// carriage return do not count. A ```js line inside the block stays part of the body, and
// surrounding blanks are trimmed, so " <b>x</b> " gives "<b>x</b>".
TEST(ExtractTrailingHtml, FindsOnlyTheLastTrailingBlock) {
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> want;
    } cases[] = {
        {"plain", "Report\n```html\n<p>hi</p>\n```\n", "<p>hi</p>"},
        {"blank lines after", "Report\n```html\n<p>hi</p>\n```\n\n  \n", "<p>hi</p>"},
        {"capitals and blanks", "x\n  ```HTML  \n <b>x</b> \n  ```  ", "<b>x</b>"},
        {"sentence after", "```html\n<p>hi</p>\n```\nThanks!", std::nullopt},
        {"last of several", "```html\none\n```\nmid\n```html\ntwo\n```", "two"},
        {"no closing fence", "```html\n<p>open", std::nullopt},
        {"fence with CR", "```html\r\n<p>x</p>\n```\n", std::nullopt},
        {"other language fence inside", "```html\n<p>a</p>\n```js\nmore\n```\n", "<p>a</p>\n```js\nmore"},
        {"no block", "just text", std::nullopt},
        {"empty", "", std::nullopt},
        {"htmlx is not html", "```htmlx\n<p>a</p>\n```", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(extract_trailing_html(c.content), c.want) << c.name;
}

namespace {
// Cron and timezone are set whatever the trigger, so a test can show that they are left out when
// the trigger is not a schedule.
Routine sample(TriggerType t) {
    Routine r;
    r.id = "r-1";
    r.name = "Morning brief";
    r.trigger_type = t;
    r.cron_expr = "0 8 * * 1-5";
    r.timezone = "Europe/Bucharest";
    r.write_mode = "draft";
    r.system_prompt = "Summarise my inbox.";
    r.created_at = parse_rfc3339("2025-03-01T09:30:00Z")->utc;
    r.updated_at = r.created_at;
    return r;
}
}  // namespace

TEST(ScheduleLabel, CronInWordsOtherwiseTrigger) {
    EXPECT_EQ(schedule_label(sample(TriggerType::Cron)), "Weekdays at 8:00 AM");
    EXPECT_EQ(schedule_label(sample(TriggerType::AfterRoutine)), "on after routine");
    EXPECT_EQ(schedule_label(sample(TriggerType::MacWake)), "on mac wake");
}

TEST(RoutineDetails, ManualRoutineHasTriggerAndNoTimezone) {
    Routine r = sample(TriggerType::Manual);
    r.connectors = {{"c1", "mcp_server"}, {"builtin:web", "web"}};
    // Only c1 has a summary, so it is listed by its name, Notes; the other connector falls back to
    // its type, web.
    ConnectorSummary svc{"c1", "mcp_server", std::nullopt, "mcp_server", std::string("Notes"), std::nullopt, std::nullopt};
    EXPECT_EQ(routine_details(r, {svc}),
              "Morning brief\n"
              "  ID             r-1\n"
              "  Status         active\n"
              "  Trigger        on manual\n"
              "  Intelligence   fast\n"
              "  Write mode     draft\n"
              "  Max iterations 5\n"
              "  Connectors     Notes, web\n"
              "  Created        2025-03-01 09:30 UTC\n"
              "  Updated        2025-03-01 09:30 UTC\n"
              "\nPrompt:\nSummarise my inbox.\n");
}

// Outputs keep the order given, with the separator between them and not after the last.
TEST(OutputsText, SeparatorErrorAndMissingContent) {
    RoutineOutput a;
    a.id = "o2";
    a.status = OutputStatus::Failed;
    a.error_msg = "boom";
    a.started_at = parse_rfc3339("2025-03-02T10:00:00Z")->utc;
    RoutineOutput b;
    b.id = "o1";
    b.status = OutputStatus::Success;
    b.content = "done";
    b.started_at = parse_rfc3339("2025-03-01T10:00:00Z")->utc;
    EXPECT_EQ(outputs_text("R", {a, b}),
              "[failed] 2025-03-02 10:00 UTC  (id: o2)\nError: boom\n(no content)\n"
              "\n────────\n\n"
              "[success] 2025-03-01 10:00 UTC  (id: o1)\ndone\n");
    // The routine's name appears only when there is nothing to list.
    EXPECT_EQ(outputs_text("R", {}), "No outputs yet for \"R\".\n");
}
