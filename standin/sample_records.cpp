#include "sample.h"
#include "seed_util.h"
#include "workspace.h"

#include <fmt/format.h>

namespace orvane::standin {

namespace {

// A planning meeting long enough (over 5,000 characters) to be cut when shown.
constexpr std::string_view kPlanningLines[] = {
    "Priya: Okay, let's start. The goal today is to agree on the Q3 budget and the launch date.",
    "Alex: Before the numbers, can we confirm the launch is still the last week of September?",
    "Priya: Yes, unless the sync engine slips. Marco, where are the onboarding screens?",
    "Marco: Four of six screens are final. The routine template picker still needs copy, and I want one more "
    "round of testing with the pilot customers.",
    "Alex: The sync engine rewrite has been quiet in beta for two weeks. Conflict rate is down to a tenth of a "
    "percent. I'd like to keep the old path behind a flag until after the launch, just in case.",
    "Priya: Fine by me. What does that cost us?",
    "Alex: Mostly test time. Every release has to run both paths. Roughly a day a week of CI time, nothing more.",
    "Priya: Then the budget. We have three lines that grew: infrastructure, the contractor for the Windows "
    "prototype, and the design tools.",
    "Marco: The design tools line is mostly the prototyping seats. We can drop two of them after the launch.",
    "Alex: Infrastructure grew because of the model calls from routines. Genius-level routines are about eight "
    "times the cost of fast ones, and people pick genius for everything.",
    "Priya: Can we nudge people toward the cheaper levels?",
    "Alex: We could show the estimated cost per run next to the intelligence picker. The command line already "
    "defaults to fast when you create a routine.",
    "Marco: I can mock that up this week. A small label, not a warning.",
    "Priya: Good. The contractor line is the one I need a decision on. Do we keep the Windows prototype going?",
    "Alex: I'd pause it until after the launch. We don't have anyone to review the work right now.",
    "Marco: Agreed. It keeps pulling questions into the design channel.",
    "Priya: Then we pause it at the end of the month and revisit in October. I'll tell the contractor.",
    "Alex: For the record, I still owe you the budget draft with the new numbers. I'll send it by Wednesday.",
    "Priya: Please do. Next topic: the launch post. Who writes it?",
    "Marco: The release notes drafter can produce a first version from the merged pull requests, and then one "
    "of us rewrites it for humans.",
    "Alex: It met its success criteria on the second try last week. The verification caught two missing pull "
    "requests the week before, so I trust it for a draft.",
    "Priya: Fine, but a person signs off. Last item: customer feedback from the pilots.",
    "Marco: Dana sent a summary. Northwind loves the morning brief but wants invoice numbers in the subject "
    "line of the follow-up emails. The other two pilots mostly asked for flows with checks.",
    "Alex: Flows with checks are in the beta. Retry on a failed check works; we're still deciding whether it "
    "should retry automatically or ask first.",
    "Priya: Ask first for anything that sends email. Automatic for everything else.",
    "Alex: That matches what I wrote in my preferences note, so the routines already behave that way.",
    "Marco: One more thing on onboarding: should the command line show up in the first-run screens?",
    "Alex: Only after the second routine. Agents are a power-user feature and the first run should stay simple.",
    "Priya: Agreed. Before we wrap up, hiring. We have budget for one more engineer in Q3, not two.",
    "Alex: Then it should be someone for the Mac app. The command line and the MCP server are mostly done, but "
    "the app side of flows still has a long list of small things.",
    "Marco: Could we make it a design engineer? Half the onboarding work is front-end polish.",
    "Priya: Write down what the role needs by Friday, both of you, and Dana can tell us what the pilots "
    "struggle with most. We'll pick one profile next week.",
    "Alex: Also the support rotation. Right now I'm answering most of the sync questions myself, which is "
    "why the pull request reviews are slipping.",
    "Priya: Let's put everyone on a weekly rotation, one person per week, with the inbox triage routine "
    "doing the first sort so nobody reads every message.",
    "Marco: I can take the first week after the onboarding screens are done.",
    "Alex: Good. I'll write a short guide for the common sync questions so the rotation doesn't need me.",
    "Priya: And please put it in the workspace, so the routines can use it too. They already read the "
    "project notes before every run.",
    "Alex: Will do. It goes next to the launch plan in 02_projects.",
    "Marco: One small thing for the guide: add screenshots of the connector settings. Half the questions are "
    "people who cannot find where to reconnect an expired account.",
    "Alex: Good point. The app should really warn a day before a token expires; I'll open a ticket for that too.",
    "Priya: Put it on the list for after the launch unless it is trivial. We said no new scope before September.",
    "Priya: Then let's wrap up. Decisions: launch stays in September, Windows prototype paused, cost labels "
    "on the intelligence picker, release notes drafted by the routine and signed off by a person.",
    "Alex: And my action item is the budget draft by Wednesday.",
    "Marco: Mine are the cost label mockup and the last two onboarding screens.",
    "Priya: Thanks everyone. Same time next week.",
};

std::string planning_transcript() {
    std::string out;
    int second = 4;
    for (std::string_view line : kPlanningLines) {
        out += fmt::format("[{:02}:{:02}] {}\n", second / 60, second % 60, line);
        second += 37 + static_cast<int>(line.size() % 53);
    }
    return out;
}

struct LibrarySample {
    const char* note_path;  // nullptr: no note
    const char* title;      // nullptr: untitled
    const char* url;
    const char* canonical_url;
    const char* source;
    const char* author;
    const char* kind;
    const char* published_at;
    std::int64_t captured_ago;
    const char* summary;
    const char* key_points_json;
    const char* tags_json;
    const char* status;
    const char* error;
    const char* extracted_via;
    bool write_note;  // false: the row names a note file that is not on disk
};

constexpr LibrarySample kLibrary[] = {
    {"Library/articles/local-first-software.md", "Local-first software: you own your data",
     "https://www.example.org/essays/local-first?utm_source=rss#intro", "https://www.example.org/essays/local-first",
     "Example Essays", "Jordan Reyes", "article", "2019-04-30", 9 * kDay,
     "Argues that apps should keep the primary copy of data on the user's device and sync in the background, "
     "combining the speed and offline use of desktop software with the collaboration of the cloud.",
     R"(["Conflict-free replicated data types make merging automatic","The cloud becomes a relay, not the owner","Seven ideals: fast, multi-device, offline, collaboration, longevity, privacy, user control"])",
     R"(["local-first","sync","crdt"])", "ready", nullptr, "readability", true},
    {"Library/articles/local-first-sync-in-practice.md", "Local-first sync in practice",
     "https://blog.example.net/posts/local-first-sync", nullptr, "Example Blog", "Sam Patel", "article",
     "2025-11-02T09:00:00Z", 4 * kDay,
     "A field report on shipping sync for a notes app: operation logs, compaction and how to test merges with "
     "recorded traces.",
     R"(["Keep an operation log and compact it","Record real traces to test merge logic"])",
     R"(["local-first","sync","testing"])", "ready", nullptr, "readability", true},
    {nullptr, nullptr, "https://reader:pa55word@docs.example.com:8443/guide/setup?session=xyz#top", nullptr, nullptr,
     nullptr, "page", nullptr, 2 * kDay, nullptr, "[]", "[]", "failed", "Timed out after 30 seconds fetching the page",
     nullptr, false},
    {"Library/videos/cron-expressions-explained.md", "Cron expressions explained in ten minutes",
     "https://videos.example.net/watch?v=cr0n10", nullptr, "VideoHub", "Lee Morgan", "video", "2024-02-14",
     20 * kDay,
     "Walks through the five cron fields, ranges, steps and lists, and the classic mistake of combining "
     "day-of-month with day-of-week.",
     R"(["*/30 in the minute field means every thirty minutes","1-5 in the weekday field means Monday to Friday"])",
     R"(["cron","scheduling"])", "ready", nullptr, "transcript", true},
    {"Library/notes/onboarding-ideas.md", "Ideas for the Orvane onboarding", nullptr, nullptr, "manual", nullptr,
     "note", nullptr, 12 * kDay, "Start with one routine template per persona and show the first output within a minute.",
     R"(["One template per persona","First output within a minute","Command line after the second routine"])",
     R"(["onboarding","product"])", "ready", nullptr, nullptr, true},
    {nullptr, "Quarterly board memo", nullptr, "https://files.example.com/memos/2026-q2-board.pdf", "Drive",
     "Priya Shah", "pdf", "2026-04-05", 6 * kHour, nullptr, "[]", R"(["board","finance"])", "processing", nullptr,
     nullptr, false},
    {"Library/articles/focus-time.md", "The 50% rule for focus time", "http://focus.example.io/50-percent-rule",
     nullptr, "Focus Weekly", "Ana Torres", "article", "2025-06-01", 30 * kDay,
     "Keep half of every working day free of meetings; schedule shallow work in the other half.",
     R"(["Half the day without meetings"])", "not json at all", "ready", nullptr, "readability", false},
    {"Library/threads/sqlite-fts5-tips.md", "SQLite FTS5 tips", "https://social.example.com/@dbnerd/1234567", nullptr,
     "Social", "@dbnerd", "thread", nullptr, 45 * kDay,
     "bm25 scores are negative and smaller is better; snippet() marks matches; the porter tokenizer stems English "
     "words.",
     R"(["bm25: lower is better","Use snippet() for previews","Quote user terms to disable operators"])",
     R"(["sqlite","search"])", "ready", nullptr, "api", true},
};

OptText opt(const char* s) { return s ? OptText(s) : std::nullopt; }

}  // namespace

std::expected<void, std::string> seed_sample_records(RowWriter& w, const std::filesystem::path& workspace_root,
                                                     std::int64_t now, SampleResult& out) {
    Rng rng(0x70d05eed);
    auto at = [&](std::int64_t ago) { return rfc3339_utc(now - ago); };
    auto day = [&](int offset) { return local_date(now, offset); };

    // Settings: the workspace location, and what else the app keeps there.
    std::string updated = at(30 * kDay);
    w.setting("workspace_path", workspace_root.string(), updated);
    w.setting("memory_custom_root", "", updated);
    w.setting("snippets_enabled", "true", updated);
    w.setting("default_intelligence", "smart", updated);
    w.setting("default_timezone", "Europe/Berlin", updated);
    w.setting("onboarding_completed", "true", updated);
    w.setting("cli_enabled", "true", updated);

    // Meetings first: a to-do points back to the planning meeting.
    std::string planning_id = make_uuid(rng);
    auto meeting = [&](std::string id, const char* title, std::int64_t start_ago, std::optional<double> duration,
                       std::string attendees, OptText transcript, OptText notes, const char* status) {
        MeetingRow m;
        m.id = std::move(id);
        m.meeting_title = title;
        m.start_time = at(start_ago);
        if (duration) m.end_time = at(start_ago - static_cast<std::int64_t>(*duration));
        m.duration_seconds = duration;
        m.attendees = std::move(attendees);
        m.transcription = std::move(transcript);
        m.notes = std::move(notes);
        m.status = status;
        if (m.transcription) m.audio_path = fmt::format("recordings/{}.m4a", m.id);
        w.add(m);
    };
    meeting(planning_id, "Q3 planning sync", kDay + 3 * kHour, 2712.5,
            R"(["Alex Kim","Priya Shah","Marco Rossi"])", planning_transcript(),
            "Launch stays in September. Windows prototype paused. Alex sends the budget draft by Wednesday.",
            "completed");
    meeting(make_uuid(rng), "1:1 with Marco", 3 * kDay, 1800.0, R"(["Marco Rossi", "Alex Kim")",
            "[00:03] Marco: Quick one today. The onboarding copy is stuck on the template picker.\n"
            "[00:41] Alex: Let's ask Dana which templates the pilots actually used.\n",
            std::nullopt, "completed");
    meeting(make_uuid(rng), "Customer call: Northwind", 5 * kDay, 1426.0, "",
            "[00:10] Dana: Thanks for joining. Northwind wants invoice numbers in the follow-up subject lines.\n"
            "[01:02] Alex: That's a small change to the triage rules; we can do it this week.\n",
            "Northwind: invoice numbers in subjects.", "completed");
    meeting(make_uuid(rng), "Hiring debrief", 8 * kDay, 905.25, R"(["Dana Lee", 42])", "[00:05] Dana: Strong yes.\n",
            "", "completed");
    meeting(make_uuid(rng), "Design review", 20 * kMinute, std::nullopt, "[]", std::nullopt, std::nullopt,
            "recording");

    // To-dos around today's local date.
    auto todo = [&](const char* text, OptText due, OptInt priority, bool completed, std::int64_t created_ago,
                    const char* source) {
        TodoRow t;
        t.id = make_uuid(rng);
        t.text = text;
        t.completed = completed;
        t.created_at = at(created_ago);
        if (completed) t.completed_at = at(created_ago / 2);
        t.due_date = std::move(due);
        t.priority = priority;
        t.source_type = opt(source);
        return t;
    };
    std::vector<TodoRow> todos;
    todos.push_back(todo("Send Q3 budget draft to Priya", day(-3), 1, false, 5 * kDay, "meeting"));
    todos.back().source_id = planning_id;
    todos.push_back(todo("Renew passport", day(-1), 2, false, 20 * kDay, "manual"));
    todos.push_back(todo("Review the sync engine pull request", day(0), 1, false, 2 * kDay, "routine"));
    todos.back().prompt = "Open the sync engine pull request, read the diff and the test results, and list "
                          "anything that could lose data during a merge.";
    todos.push_back(todo("Buy milk", day(0), std::nullopt, false, 6 * kHour, "manual"));
    todos.push_back(todo("Call the bank about the 50% fee refund", day(1), 2, false, 3 * kDay, "manual"));
    todos.push_back(todo("Book dentist appointment", day(7), 3, false, 9 * kDay, nullptr));
    todos.push_back(todo("Draft the weekly report", std::nullopt, 2, false, kDay, "routine"));
    todos.back().prompt = "Collect this week's routine outputs and meeting notes and draft the weekly report.";
    todos.push_back(todo("Read the local-first article", std::nullopt, std::nullopt, false, 9 * kDay, "library"));
    todos.push_back(todo("Update a_b test notes", std::nullopt, 3, false, 4 * kDay, nullptr));
    todos.push_back(todo("Return milk crates", day(-1), 3, true, 4 * kDay, "manual"));
    todos.push_back(todo("Submit the monthly report", day(-2), 1, true, 10 * kDay, "manual"));
    todos.push_back(todo("Plan team offsite", std::nullopt, std::nullopt, true, 30 * kDay, "meeting"));
    todos.push_back(todo("Cancel old gym membership", day(2), 3, false, 15 * kDay, "manual"));
    todos.back().deleted = true;
    todos.push_back(todo("Old quarterly report checklist", day(-10), 2, true, 40 * kDay, "manual"));
    todos.back().deleted = true;
    for (const TodoRow& t : todos) w.add(t, t.completed_at.value_or(t.created_at));
    out.todos = static_cast<std::int64_t>(todos.size());

    // Library items, with their enriched notes in the workspace.
    for (const LibrarySample& s : kLibrary) {
        LibraryRow l;
        l.id = make_uuid(rng);
        l.note_path = opt(s.note_path);
        l.title = opt(s.title);
        l.url = opt(s.url);
        l.canonical_url = opt(s.canonical_url);
        l.source = opt(s.source);
        l.author = opt(s.author);
        l.kind = s.kind;
        l.published_at = opt(s.published_at);
        l.captured_at = at(s.captured_ago);
        l.summary = opt(s.summary);
        l.key_points_json = s.key_points_json;
        l.tags_json = s.tags_json;
        l.status = s.status;
        l.error = opt(s.error);
        l.extracted_via = opt(s.extracted_via);
        w.add(l, l.captured_at);
        ++out.library_items;
        // Notes that the workspace module writes as part of the knowledge base are left to it.
        if (!s.write_note || !s.note_path) continue;
        bool in_workspace = false;
        for (const WorkspaceNote& n : workspace_notes()) in_workspace |= (n.path == s.note_path);
        if (in_workspace) continue;
        std::string text = fmt::format("# {}\n\nSource: {}\n\n## Summary\n\n{}\n", s.title, s.url ? s.url : "-",
                                       s.summary ? s.summary : "");
        auto r = write_text_file(workspace_root / s.note_path, text, now - s.captured_ago);
        if (!r) return r;
    }

    // Memory chunks: one per section of every workspace note.
    for (const WorkspaceNote& note : workspace_notes()) {
        std::int64_t index = 0;
        for (const NoteSection& section : note.sections) {
            MemoryChunkRow c;
            c.id = make_uuid(rng);
            c.source_path = std::string(note.path);
            c.source_type = std::string(note.source_type);
            if (!section.heading.empty()) c.heading = std::string(section.heading);
            c.chunk_index = index++;
            c.chunk_text = std::string(section.text);
            c.modified_at = rfc3339_utc(now - note.age_seconds);
            // One chunk indexed by an old app version that wrote a free-form date.
            if (note.path == "Inbox.MD") c.modified_at = "last Tuesday";
            w.add(c, at(note.age_seconds / 2));
            ++out.memory_chunks;
        }
    }
    return {};
}

}  // namespace orvane::standin
