#include "sample.h"
#include "seed_util.h"

#include <fmt/format.h>

namespace orvane::standin {

namespace {

constexpr std::string_view kBriefWithReport = R"(## Morning brief

- 09:30 Design review with Marco (45 min, Room 2)
- 11:00 Northwind call: they asked about invoice numbering again
- 15:00 Launch review moved to Thursday 10:00

Inbox: 2 flagged (Priya: Q3 budget; Northwind: invoices), 14 archived.
Weather: light rain, 17 degrees.

```html
<!doctype html>
<html>
<head><meta charset="utf-8"><title>Morning brief</title>
<style>body{font-family:-apple-system,sans-serif;margin:24px}h1{font-size:20px}li{margin:4px 0}</style>
</head>
<body>
<h1>Morning brief</h1>
<ul>
<li><b>09:30</b> Design review with Marco</li>
<li><b>11:00</b> Northwind call</li>
<li><b>15:00</b> Launch review (moved to Thursday)</li>
</ul>
<p>2 flagged emails, 14 archived. Light rain, 17&deg;C.</p>
</body>
</html>
```
)";

constexpr std::string_view kSummaryWithInnerReport = R"(Summary of the selected text: the proposal trades a week of
schedule for a simpler sync protocol.

```html
<p>The proposal trades a week of schedule for a simpler sync protocol.</p>
```

The visual above is only a preview; the full summary is in the text.)";

// Longer than the 2,000 characters the command line shows before cutting.
constexpr std::string_view kWeeklyReview = R"(# Weekly review

## Highlights
- Flows beta reached all internal users on Tuesday; 23 flows created, 4 with checks between steps.
- The command line passed its first end-to-end run against the app; coding agents can now list routines and search memory.
- Northwind renewed for another year after the invoice numbering fix.

## Calendar
You spent 14.5 hours in meetings (last week: 17). The longest block of focus time was Thursday morning, 3 hours 10 minutes. Tuesday had six back-to-back meetings between 10:00 and 16:00; two of them had no agenda. Consider declining the recurring "sync on sync" meeting, which overlapped with the design review three weeks in a row.

## Email and Slack
- 212 emails received, 41 answered, 9 still waiting on you. The oldest is from Dana (customer pilot feedback, 6 days).
- #launch was the busiest channel (318 messages). Decisions made there: launch date stays, release notes owned by the drafter routine, Marco finalises onboarding screens by Friday.
- Two threads mention the Gmail token expiry problem; it caused one failed morning brief.

## Projects
### Orvane 2.0 launch
Milestone 1 (flows beta) is done. Milestone 2 (command line and MCP server) is at about 70%: listing, showing and searching work; editing routines through the app still needs the socket handshake tests. Milestone 3 (launch post) has not started; the draft outline is in 02_projects/orvane-launch/plan.md.

### Sync engine
The rewrite ran two quiet weeks in beta with no data loss. Conflict rate dropped from 0.8% to 0.1% of edits. The old path is still behind the flag; plan to remove it after the launch.

## Routines
- Morning brief: 4 of 5 runs completed; one failed on the expired Gmail token.
- Inbox triage: 231 runs, 3 failed (rate limits), 5 deferred while the Mac slept.
- Release notes drafter met its success criteria on the second attempt.

## Next week
1. Send the Q3 budget draft to Priya (overdue since Wednesday).
2. Review the sync engine pull request before Thursday's launch review.
3. Block Tuesday and Thursday mornings for focus time.
4. Ask Dana for the pilot feedback summary.
5. Renew the passport appointment.

## Notes
Energy was low on Wednesday after the late customer call; consider moving customer calls in American time zones to Mondays and Thursdays only. The garden needs a watering plan while you travel next month.
)";

constexpr std::string_view kReleaseNotes = R"(## Release notes, week 27

### New
- Flows: chain routines into a graph with checks between steps.
- Command line: list routines, show outputs and search memory from a terminal.

### Fixed
- Morning brief no longer repeats yesterday's weather.
- Library captures keep their tags after re-extraction.
)";

struct Refs {
    std::string gmail, calendar, slack, mcp_credentials, mcp_named, mcp_command;
    std::string morning_brief, inbox_triage, weekly_review, weekly_review_lower, release_notes, standup_prep,
        wake_digest, deploy_watcher, receipts, quick_summary, customer_pulse;
    std::string memory_morning, memory_triage;
};

class Sample {
public:
    Sample(RowWriter& w, std::int64_t now, SampleResult& out) : w_(w), now_(now), out_(out) {}
    void run();

private:
    std::string at(std::int64_t ago) { return rfc3339_utc(now_ - ago, static_cast<int>((now_ - ago) % 1000)); }
    std::string id() { return make_uuid(rng_); }
    void shared_memories();
    void connectors();
    void routines();
    void outputs();
    void flows();
    void snippets();
    void routine(RoutineRow r) {
        out_.routine_ids.push_back(r.id);
        w_.add(r);
    }
    void output(const std::string& routine_id, std::string status, std::int64_t ago, std::int64_t took,
                OptText content, OptText error = {}) {
        OutputRow o;
        o.id = id();
        o.routine_id = routine_id;
        o.status = std::move(status);
        o.content = std::move(content);
        o.error_msg = std::move(error);
        o.started_at = at(ago);
        if (took > 0) o.completed_at = at(ago - took);
        o.created_at = o.started_at;
        outputs_.push_back(std::move(o));
    }

    RowWriter& w_;
    std::int64_t now_;
    SampleResult& out_;
    Rng rng_{0x0a11ce5eed};
    Refs ref_;
    std::vector<OutputRow> outputs_;
};

void Sample::run() {
    shared_memories();
    connectors();
    routines();
    outputs();
    flows();
    snippets();
}

void Sample::shared_memories() {
    ref_.memory_morning = id();
    ref_.memory_triage = id();
    w_.add(SharedMemoryRow{ref_.memory_morning, "Morning brief memory", "03_memory/routines/morning-brief.md",
                           "What the morning brief learned about Alex's days", at(120 * kDay)});
    w_.add(SharedMemoryRow{ref_.memory_triage, "Inbox triage memory", "03_memory/routines/inbox-triage.md",
                           std::nullopt, at(100 * kDay)});
}

void Sample::connectors() {
    auto oauth = [&](std::string& ref, const char* provider, OptText email, OptText type, std::int64_t ago) {
        ref = id();
        ConnectorRow c;
        c.id = ref;
        c.provider = provider;
        c.provider_email = std::move(email);
        c.connector_type = std::move(type);
        c.created_at = at(ago);
        w_.add(c);
        out_.oauth_connector_ids.push_back(ref);
    };
    oauth(ref_.gmail, "gmail", "alex.kim@example.com", "oauth", 150 * kDay);
    // Rows from before the connector_type column existed carry NULL there.
    oauth(ref_.calendar, "google_calendar", "alex.kim@example.com", std::nullopt, 150 * kDay);
    oauth(ref_.slack, "slack", "alex@team.example.com", "oauth", 140 * kDay);

    auto mcp = [&](std::string& ref, OptText name, OptText url, OptText command, std::int64_t ago) {
        ref = id();
        ConnectorRow c;
        c.id = ref;
        c.provider = "mcp_server";
        c.connector_type = "mcp_server";
        c.server_name = std::move(name);
        c.server_url = std::move(url);
        c.server_command = std::move(command);
        c.created_at = at(ago);
        w_.add(c);
    };
    // The stored URL carries a user name, a password and a token: they must never be shown.
    mcp(ref_.mcp_credentials, std::nullopt, "https://deploybot:s3cr3t-pass@mcp.example.com:8443/sse?token=abc123&x=1#live",
        std::nullopt, 60 * kDay);
    mcp(ref_.mcp_named, "Team wiki", "https://wiki.example.com/mcp", std::nullopt, 45 * kDay);
    mcp(ref_.mcp_command, std::nullopt, std::nullopt, "npx -y @example/notes-server --stdio", 30 * kDay);
}

void Sample::routines() {
    auto base = [&](std::string& ref, std::string name, std::string intelligence, std::string trigger,
                    std::int64_t created_ago, std::int64_t updated_ago) {
        ref = id();
        RoutineRow r;
        r.id = ref;
        r.name = std::move(name);
        r.intelligence = std::move(intelligence);
        r.trigger_type = std::move(trigger);
        r.timezone = "Europe/Berlin";
        r.created_at = at(created_ago);
        r.updated_at = at(updated_ago);
        return r;
    };

    RoutineRow r = base(ref_.morning_brief, "Morning brief", "smart", "cron", 120 * kDay, 3 * kDay);
    r.description = "Calendar, flagged email and weather before the day starts";
    r.system_prompt =
        "Every weekday morning, read today's calendar and the inbox since yesterday evening. Write a short brief: "
        "meetings with times, emails that need an answer today, and one line of weather. Follow the writing style "
        "in 01_personal/preferences.md. End with a visual html report.";
    r.shared_memory_ids = fmt::format("[\"{}\"]", ref_.memory_morning);
    r.cron_expr = "0 8 * * 1-5";
    r.builtin_tools = R"(["web_search","weather"])";
    r.allow_computer_control = 0;
    r.engine = "claude_code";
    r.mode = "scheduled";
    r.max_iterations = 5;
    r.write_mode = "draft";
    r.accent_color = "#F59E0B";
    r.emoji = "\u2600\ufe0f";
    r.provider_connectors = "[]";
    r.output_format = "html";
    r.verify_output = 0;
    r.lessons = "Alex skips the weather section most days; keep it to one line.";
    r.last_run_at = at(2 * kHour);
    routine(r);

    r = base(ref_.inbox_triage, "Inbox triage", "fast", "cron", 100 * kDay, 20 * kDay);
    r.description = "Sort new email every half hour";
    r.system_prompt = "Label, archive or flag new email following the rules in the shared memory. Never reply.";
    r.shared_memory_ids = fmt::format("[\"{}\"]", ref_.memory_triage);
    r.cron_expr = "*/30 * * * *";
    r.builtin_tools = "[]";
    r.engine = "direct";
    r.mode = "scheduled";
    r.write_mode = "autonomous";
    r.provider_connectors = R"(["gmail"])";
    r.emoji = "\U0001F4E5";
    r.last_run_at = at(3 * kMinute);
    routine(r);

    // An early routine: every column added by later versions is still NULL.
    r = base(ref_.weekly_review, "Weekly review", "genius", "cron", 200 * kDay, 200 * kDay);
    r.description = "Monday look back at the week: calendar, messages, projects";
    r.system_prompt = "Review last week's calendar, email, Slack and project notes. Summarise what happened, what "
                      "slipped and what to focus on next week.";
    r.cron_expr = "0 9 * * 1";
    routine(r);

    // Same name in other letters' case: naming it is ambiguous.
    r = base(ref_.weekly_review_lower, "weekly review", "average", "manual", 10 * kDay, 10 * kDay);
    r.enabled = false;
    r.system_prompt = "Draft a weekly review from the notes in 02_projects only.";
    r.builtin_tools = "[]";
    r.mode = "scheduled";
    routine(r);

    r = base(ref_.release_notes, "Release notes drafter", "average", "after_routine", 80 * kDay, 8 * kDay);
    r.description = "Drafts release notes after the weekly review";
    r.system_prompt = "Read the merged pull requests of the last week and draft release notes grouped by New and "
                      "Fixed. Keep it to one page.";
    r.trigger_routine_id = ref_.weekly_review;
    r.builtin_tools = R"(["git_log"])";
    r.allow_computer_control = 0;
    r.engine = "claude_code";
    r.mode = "goal";
    r.success_criteria = "Release notes cover every merged pull request and fit on one page.";
    r.max_iterations = 3;
    r.iteration_budget_tokens = 200000;
    r.write_mode = "draft";
    r.accent_color = "#10B981";
    r.output_format = "markdown";
    r.verify_output = 1;
    routine(r);

    r = base(ref_.standup_prep, "Standup prep", "fast", "app_launch", 60 * kDay, 0);
    r.system_prompt = "When the meeting app opens, list what Alex did yesterday and what is planned today, from "
                      "Slack and the calendar.";
    r.trigger_app_id = "com.example.meet";
    r.mode = "scheduled";
    // Written by an older app version with a blank between date and time.
    r.updated_at = rfc3339_utc(now_ - 5 * kDay, -1, ' ');
    routine(r);

    r = base(ref_.wake_digest, "Wake-up digest", "fast", "mac_wake", 50 * kDay, 40 * kDay);
    r.enabled = false;
    r.system_prompt = "When the Mac wakes, summarise what arrived while it slept.";
    r.shared_memory_ids = "{not a list";
    r.created_at = rfc3339_offset(now_ - 50 * kDay, 120);
    r.timezone = "UTC";
    routine(r);

    r = base(ref_.deploy_watcher, "Deploy watcher", "smart", "webhook", 40 * kDay, 2 * kDay);
    r.description = "Checks a deploy when the CI webhook fires";
    r.system_prompt = "When a deploy finishes, check the error rate on the status page and post a one-line "
                      "summary. Open the dashboard if the error rate is above 1%.";
    r.trigger_config = R"({"path":"/hooks/deploy","method":"POST","secret_set":true})";
    r.allow_computer_control = 1;
    r.engine = "claude_code";
    r.mode = "scheduled";
    r.write_mode = "autonomous";
    r.accent_color = "#6366F1";
    routine(r);

    r = base(ref_.receipts, "Receipts filer", "average", "file_change", 35 * kDay, 35 * kDay);
    r.system_prompt = "When a PDF lands in Downloads, decide whether it is a receipt, rename it "
                      "YYYY-MM-DD vendor amount.pdf and move it to Documents/Receipts.";
    r.trigger_config = R"({"path":"~/Downloads","pattern":"*.pdf","recursive":false})";
    r.builtin_tools = R"(["files"])";
    r.allow_computer_control = 1;
    r.provider_connectors = R"(["gmail","google_drive"])";
    r.timezone = "America/New_York";
    routine(r);

    r = base(ref_.quick_summary, "Quick summary", "genius", "hotkey", 25 * kDay, 25 * kDay);
    r.source = "recipe";
    r.recipe_slug = "quick-summary";
    r.system_prompt = "Summarise the selected text in three bullet points.";
    r.trigger_config = R"({"key":"cmd+shift+9"})";
    r.builtin_tools = "[]";
    r.output_format = "text";
    routine(r);

    r = base(ref_.customer_pulse, "Customer pulse", "average", "cron", 90 * kDay, 15 * kDay);
    r.enabled = false;
    r.system_prompt = "Every Friday, collect customer mentions from Slack and summarise the mood.";
    r.cron_expr = "0 17 * * 5";
    r.timezone = "America/New_York";
    routine(r);

    auto link = [&](const std::string& routine_id, const std::string& connector_id) {
        w_.link(routine_id, connector_id, at(30 * kDay));
    };
    link(ref_.morning_brief, ref_.gmail);
    link(ref_.morning_brief, ref_.calendar);
    link(ref_.morning_brief, ref_.slack);
    link(ref_.inbox_triage, ref_.gmail);
    link(ref_.weekly_review, ref_.calendar);
    link(ref_.weekly_review, ref_.slack);
    link(ref_.release_notes, ref_.mcp_named);
    link(ref_.standup_prep, ref_.slack);
    link(ref_.standup_prep, ref_.calendar);
    link(ref_.deploy_watcher, ref_.mcp_credentials);
    link(ref_.deploy_watcher, ref_.mcp_command);
    link(ref_.customer_pulse, ref_.slack);
}

void Sample::outputs() {
    const std::string& mb = ref_.morning_brief;
    output(mb, "completed", 2 * kHour, 95, std::string(kBriefWithReport));
    outputs_.back().tokens_used = 18234;
    outputs_.back().engine = "claude_code";
    output(mb, "completed", kDay + 2 * kHour, 88,
           "## Morning brief\n\n- 10:00 Launch review\n- 14:00 1:1 with Marco\n\nInbox: nothing flagged.");
    outputs_.back().user_rating = 1;
    output(mb, "failed", 2 * kDay + 2 * kHour, 12, std::nullopt,
           "Gmail connector: the access token has expired. Reconnect Gmail in Settings > Connectors.");
    output(mb, "completed", 3 * kDay + 2 * kHour, 102,
           "## Morning brief (late)\n\nThe Mac was asleep at 08:00; this brief ran at 09:12.\n\n- 09:30 Standup");
    outputs_.back().was_delayed = true;
    output(mb, "deferred", 4 * kDay + 2 * kHour, 0, std::nullopt,
           "Deferred: the Mac was asleep at the scheduled time.");

    const std::string& it = ref_.inbox_triage;
    output(it, "running", 3 * kMinute, 0, std::nullopt);
    output(it, "completed", 33 * kMinute, 21, "Archived 6, labelled 3, flagged 1 (Northwind: invoice question).");
    output(it, "completed", 63 * kMinute, 18, "Archived 2. Nothing to flag.");
    output(it, "deferred", 93 * kMinute, 0, std::nullopt);
    outputs_.back().was_delayed = true;
    output(it, "failed", 5 * kHour, 4, "Processed 12 of 40 messages before stopping.",
           "Rate limited by the mail provider (429). Retrying at the next run.");

    output(ref_.weekly_review, "completed", 6 * kDay, 241, std::string(kWeeklyReview));
    outputs_.back().user_rating = 1;
    output(ref_.weekly_review, "completed", 13 * kDay, 198,
           "# Weekly review\n\nA quiet week: 9 hours of meetings, flows beta prepared.");
    // Written by an older app version with a blank between date and time.
    outputs_.back().completed_at = rfc3339_utc(now_ - 13 * kDay + 198, -1, ' ');

    output(ref_.release_notes, "completed", 6 * kDay - 10 * kMinute, 412, std::string(kReleaseNotes));
    outputs_.back().goal_verdict = "met";
    outputs_.back().goal_iterations = 2;
    outputs_.back().verify_status = "passed";
    outputs_.back().verify_note = "All 14 merged pull requests are covered.";
    output(ref_.release_notes, "completed", 13 * kDay - 10 * kMinute, 530,
           "## Release notes, week 26\n\n### Fixed\n- Snippets expand in more apps.");
    outputs_.back().goal_verdict = "not_met";
    outputs_.back().goal_iterations = 3;
    outputs_.back().verify_status = "failed";
    outputs_.back().verify_note = "Two merged pull requests are missing.";

    output(ref_.standup_prep, "completed", kDay + 30 * kMinute, 40,
           "Yesterday: reviewed the sync engine PR, Northwind call.\nToday: launch review prep, onboarding screens.");

    output(ref_.deploy_watcher, "failed", 20 * kHour, 31, "Checked deploy #812: build passed.",
           "MCP server mcp.example.com:8443 did not answer within 30 seconds.");
    output(ref_.deploy_watcher, "completed", 2 * kDay, 64, "Deploy #811 is healthy: error rate 0.02%.");

    output(ref_.receipts, "completed", 4 * kHour, 9, "Filed 2026-07-03 Hardware Store 42.90.pdf in Receipts.");
    output(ref_.receipts, "deferred", 28 * kHour, 0, std::nullopt);

    output(ref_.quick_summary, "completed", 50 * kMinute, 7, std::string(kSummaryWithInnerReport));

    for (const OutputRow& o : outputs_) w_.add(o);
    out_.outputs = static_cast<std::int64_t>(outputs_.size());
}

void Sample::flows() {
    FlowRow pipeline;
    pipeline.id = id();
    pipeline.name = "Morning pipeline";
    pipeline.trigger_type = "cron";
    pipeline.cron_expr = "0 7 * * 1-5";
    pipeline.timezone = "Europe/Berlin";
    pipeline.created_at = at(30 * kDay);
    w_.add(pipeline);

    auto node = [&](const std::string& flow_id, OptText routine_id, double x) {
        FlowNodeRow n;
        n.id = id();
        n.flow_id = flow_id;
        n.routine_id = std::move(routine_id);
        n.position_x = x;
        n.position_y = 120;
        n.created_at = at(30 * kDay);
        w_.add(n);
        return n.id;
    };
    std::string brief = node(pipeline.id, ref_.morning_brief, 80);
    std::string triage = node(pipeline.id, ref_.inbox_triage, 320);
    std::string notes = node(pipeline.id, ref_.release_notes, 560);

    FlowEdgeRow plain{id(), pipeline.id, brief, triage, std::nullopt, "halt", 0, at(30 * kDay)};
    w_.add(plain);
    const std::string check = "The triage found at least one customer email that needs an answer today";
    FlowEdgeRow gated{id(), pipeline.id, triage, notes, check, "retry_source", 2, at(30 * kDay)};
    w_.add(gated);

    // One finished run in which the check sent the triage back once.
    FlowRunRow run{id(), pipeline.id, "completed", "Focus on Northwind", at(kDay), at(kDay - 9 * kMinute),
                   std::nullopt};
    w_.add(run);
    auto attempt = [&](const std::string& node_id, const char* routine_name, std::int64_t iteration,
                       std::int64_t start_ago, std::int64_t ms, OptText feedback) {
        FlowRunNodeRow a;
        a.id = id();
        a.run_id = run.id;
        a.node_id = node_id;
        a.routine_name = routine_name;
        a.iteration = iteration;
        a.status = "completed";
        a.started_at = at(start_ago);
        a.completed_at = at(start_ago - ms / 1000);
        a.duration_ms = ms;
        a.retry_feedback = std::move(feedback);
        w_.add(a);
    };
    attempt(brief, "Morning brief", 0, kDay, 94210, std::nullopt);
    attempt(triage, "Inbox triage", 0, kDay - 2 * kMinute, 21877, std::nullopt);
    w_.add(GateVerdictRow{id(), run.id, gated.id, triage, notes, 0, "fail", check,
                          "No customer email was flagged; the Northwind thread was archived.", at(kDay - 3 * kMinute)});
    attempt(triage, "Inbox triage", 1, kDay - 4 * kMinute, 19002,
            "No customer email was flagged; the Northwind thread was archived.");
    w_.add(GateVerdictRow{id(), run.id, gated.id, triage, notes, 1, "pass", check,
                          "The Northwind invoice question is flagged.", at(kDay - 5 * kMinute)});
    attempt(notes, "Release notes drafter", 0, kDay - 6 * kMinute, 171400, std::nullopt);

    FlowRow digest;
    digest.id = id();
    digest.name = "Research digest";
    digest.ask_for_input = true;
    digest.input_hint = "e.g. vector databases for on-device search";
    digest.created_at = at(12 * kDay);
    w_.add(digest);
    std::string summary = node(digest.id, ref_.quick_summary, 80);
    // Its routine was deleted, which leaves the step without one.
    std::string orphan = node(digest.id, std::nullopt, 320);
    w_.add(FlowEdgeRow{id(), digest.id, summary, orphan, std::nullopt, "halt", 0, at(12 * kDay)});

    FlowRow paused;
    paused.id = id();
    paused.name = "Paused experiment";
    paused.enabled = false;
    paused.created_at = at(70 * kDay);
    w_.add(paused);
}

void Sample::snippets() {
    struct S {
        const char* name;
        const char* keyword;
        std::string_view content;
        bool enabled;
    };
    constexpr S kSnippets[] = {
        {"Signature", ";sig", "Best,\nAlex Kim\nProduct engineer\n", true},
        {"Office address", ";addr", "Example GmbH\nMusterstrasse 12\n10115 Berlin", true},
        {"Meeting notes", ";mtg", "## Meeting notes\n\tDate: \nAttendees: \n\nDecisions:\n- \n\nNext steps:\n- ", true},
        {"Thanks", ";ty", "Thanks, much appreciated!", false},
        {"Scheduling link", ";cal",
         "You can pick any free half hour on my calendar here: https://cal.example.com/alex-kim/30min", true},
    };
    std::int64_t ago = 90 * kDay;
    for (const S& s : kSnippets) {
        w_.add(SnippetRow{id(), s.name, s.keyword, std::string(s.content), s.enabled, at(ago), at(ago - 7 * kDay)});
        ago -= 11 * kDay;
    }
}

}  // namespace

void seed_sample_routines(RowWriter& w, std::int64_t now, SampleResult& out) { Sample(w, now, out).run(); }

}  // namespace orvane::standin
