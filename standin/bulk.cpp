#include "bulk.h"
#include "seed_util.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace orvane::standin {

namespace {

// Entries must start with a lowercase ASCII letter, since titles capitalise the first one by
// arithmetic. The same holds for kVerbs, which open the sentences.
constexpr std::string_view kWords[] = {
    "budget",   "launch",    "customer", "invoice",  "meeting",  "calendar", "review",   "design",   "sync",
    "engine",   "routine",   "summary",  "report",   "email",    "slack",    "channel",  "project",  "roadmap",
    "quarter",  "release",   "notes",    "draft",    "feedback", "pilot",    "onboarding", "template", "schedule",
    "deadline", "priority",  "focus",    "garden",   "travel",   "invoice",  "contract", "hiring",   "interview",
    "metrics",  "dashboard", "error",    "rate",     "deploy",   "server",   "latency",  "database", "search",
    "index",    "memory",    "library",  "article",  "video",    "podcast",  "research", "vector",   "embedding",
    "privacy",  "offline",   "device",   "mobile",   "desktop",  "browser",  "terminal", "agent",    "prompt",
    "weekly",   "daily",     "monthly",  "morning",  "evening",  "team",     "partner",  "vendor",   "receipt",
    "expense",  "payroll",   "tax",      "legal",    "security", "backup",   "storage",  "network",  "update",
    "migration", "schema",   "query",    "cache",    "queue",    "worker",   "webhook",  "trigger",  "hotkey",
    "workflow", "checklist", "decision", "question", "answer",   "risk",     "estimate", "forecast", "growth",
    "churn",    "renewal",   "pricing",  "support",  "ticket",   "incident", "postmortem", "retro",  "standup",
};

constexpr std::string_view kVerbs[] = {"check", "draft", "summarise", "review", "collect", "send",  "update",
                                       "plan",  "fix",   "compare",   "file",   "archive", "prepare", "track"};

constexpr std::string_view kCrons[] = {"0 8 * * 1-5", "*/30 * * * *", "0 9 * * 1",  "15 7 * * *",
                                       "0 17 * * 5",  "0 */2 * * *",  "30 12 1 * *", "0 6 * * 0,6"};
// Indexed by i % 8, so the length and that divisor must change together: an extra entry would
// never be used, and a missing one would be read past the end. kIntelligence, kKinds and
// kChunkTypes are tied to their divisors 4, 6 and 4 in the same way.
constexpr std::string_view kTriggers[] = {"cron",    "manual",      "after_routine", "app_launch",
                                          "mac_wake", "webhook",    "file_change",   "hotkey"};
constexpr std::string_view kIntelligence[] = {"fast", "average", "smart", "genius"};
constexpr std::string_view kZones[] = {"Europe/Berlin", "America/New_York", "UTC", "Asia/Tokyo"};
constexpr std::string_view kKinds[] = {"article", "page", "note", "video", "pdf", "thread"};
constexpr std::string_view kChunkTypes[] = {"shared_memory", "workspace_markdown", "conversation", "library_note"};

// Words and sentences from a fixed vocabulary, so the full-text indexes have real terms.
class Text {
public:
    explicit Text(Rng& rng) : rng_(rng) {}
    std::string_view word() { return rng_.pick<std::string_view>(kWords); }
    std::string words(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            if (i) out += ' ';
            out += word();
        }
        return out;
    }
    std::string title(int n) {
        std::string out = words(n);
        // Shifts a lowercase ASCII letter to upper case: 'b' is 98 - 97 + 65 = 66, 'B'. The guard
        // covers n = 0, where there is no first character.
        if (!out.empty()) out[0] = static_cast<char>(out[0] - 'a' + 'A');
        return out;
    }
    // Gives 8 to 16 words: a verb, "the", one word and 5 to 13 more. The verb comes first, so the
    // text is never empty when its first letter is raised.
    std::string sentence() {
        std::string out = fmt::format("{} the {} {}", rng_.pick<std::string_view>(kVerbs), word(),
                                      words(5 + static_cast<int>(rng_.below(9))));
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
        return out + '.';
    }
    std::string paragraph(int sentences) {
        std::string out;
        for (int i = 0; i < sentences; ++i) {
            if (i) out += ' ';
            out += sentence();
        }
        return out;
    }
    // A Markdown report of at least `min_chars` characters.
    std::string report(std::size_t min_chars) {
        // Adds whole sections until the size is reached, so the result can overshoot by up to one
        // section. A minimum of 0 gives the heading alone.
        std::string out = fmt::format("# {}\n", title(3));
        while (out.size() < min_chars) out += fmt::format("\n## {}\n\n{}\n", title(2), paragraph(4));
        return out;
    }

private:
    // A reference, not a copy: text draws advance the same sequence as the caller's own draws, and
    // the generator must outlive this object.
    Rng& rng_;
};

std::string json_list(const std::vector<std::string>& items) { return nlohmann::json(items).dump(); }

}  // namespace

// The totals are targets, not amounts to add: with 12 routines in the sample and a total of 1000,
// 988 are written; with a total of 10, none are.
void seed_bulk(RowWriter& w, const BulkCounts& totals, std::int64_t now, SampleResult& sample) {
    Rng rng(0xb01dface);
    Text text(rng);
    // Turns an age in seconds into a timestamp with random milliseconds, so each call uses up a
    // draw.
    auto at = [&](std::int64_t ago) { return rfc3339_utc(now - ago, static_cast<int>(rng.below(1000))); };

    std::vector<std::string>& routine_ids = sample.routine_ids;
    const auto sample_routines = static_cast<std::int64_t>(routine_ids.size());
    for (std::int64_t i = sample_routines; i < totals.routines; ++i) {
        RoutineRow r;
        r.id = make_uuid(rng);
        // The zero-padded index keeps generated names distinct even when the title words repeat.
        r.name = fmt::format("{} {:05}", text.title(2 + static_cast<int>(rng.below(3))), i);
        // Short and full texts take different numbers of draws, so the flag also changes the ids
        // and choices that follow.
        r.description = totals.short_texts ? text.title(2) : text.sentence();
        r.enabled = !rng.chance(0.2);
        r.intelligence = std::string(kIntelligence[i % 4]);
        r.system_prompt = totals.short_texts ? text.title(3) : text.paragraph(2 + static_cast<int>(rng.below(4)));
        // As 8 is a multiple of 4, each trigger type always meets the same intelligence level:
        // cron gets "fast" and webhook gets "average".
        r.trigger_type = std::string(kTriggers[i % 8]);
        if (r.trigger_type == "cron") r.cron_expr = std::string(rng.pick<std::string_view>(kCrons));
        // The list holds only routines from before this one, so a routine never triggers itself.
        // It cannot be empty either: this type first comes up at i = 2 at the earliest.
        if (r.trigger_type == "after_routine") r.trigger_routine_id = routine_ids[rng.below(routine_ids.size())];
        if (r.trigger_type == "app_launch") r.trigger_app_id = fmt::format("com.example.app{}", rng.below(50));
        if (r.trigger_type == "webhook") r.trigger_config = fmt::format(R"({{"path":"/hooks/{}"}})", text.word());
        r.timezone = std::string(rng.pick<std::string_view>(kZones));
        std::int64_t created = (30 + static_cast<std::int64_t>(rng.below(300))) * kDay;
        r.created_at = at(created);
        // Half the age puts the update midway between creation and now: created 100 days ago,
        // updated 50 days ago.
        r.updated_at = at(created / 2);
        if (i % 3 == 0) r.builtin_tools = json_list({std::string(text.word())});
        if (i % 5 == 0) r.provider_connectors = R"(["gmail"])";
        if (i % 2 == 0) {
            r.engine = i % 4 == 0 ? "claude_code" : "direct";
            r.mode = "scheduled";
            r.write_mode = "draft";
            r.max_iterations = 5;
        }
        w.add(r);
        // Rows with i % 3 == 0 get built-in tools instead, so no generated routine has both those
        // and a linked connector.
        if (i % 3 == 1 && !sample.oauth_connector_ids.empty())
            w.link(r.id, sample.oauth_connector_ids[rng.below(sample.oauth_connector_ids.size())], r.created_at);
        routine_ids.push_back(r.id);
    }

    // Outputs: the k-th pass over the routines is k six-hour steps back, so each routine has a
    // time series and the stored text order is the time order.
    const auto n = static_cast<std::int64_t>(routine_ids.size());
    for (std::int64_t i = sample.outputs; i < totals.outputs; ++i) {
        OutputRow o;
        o.id = make_uuid(rng);
        o.routine_id = routine_ids[i % n];
        // The + 1 puts even the first pass six hours back. With n = 1000, i = 2003 is in pass 2 at
        // position 3: 3 * 6 hours + 21 seconds ago. The seven-second offsets stay inside one step
        // for up to 3086 routines; beyond that, passes overlap in time.
        std::int64_t ago = (i / n + 1) * 6 * kHour + (i % n) * 7;
        o.started_at = rfc3339_utc(now - ago, static_cast<int>(i % 1000));
        o.created_at = o.started_at;
        // The first matching branch wins, so an index that fits both this test and the 997 one is
        // failed, not running.
        if (i % 40 == 0) {
            o.status = "failed";
            o.error_msg = fmt::format("The {} connector did not answer within 30 seconds.", text.word());
        } else if (i % 25 == 1) {
            o.status = "deferred";
            o.was_delayed = true;
        } else if (i % 997 == 2) {
            o.status = "running";
        } else {
            o.status = "completed";
            if (totals.short_texts) o.content = text.title(3);
            else if (i % 50 == 3) o.content = text.report(3000 + rng.below(5000));
            else o.content = text.paragraph(1 + static_cast<int>(rng.below(4)));
            // i % 200 == 3 implies i % 50 == 3, so the HTML block lands only on long reports, on
            // about one in four.
            if (i % 200 == 3 && !totals.short_texts)
                *o.content += fmt::format("\n\n```html\n<h1>{}</h1>\n<p>{}</p>\n```\n", text.title(3), text.sentence());
            o.tokens_used = static_cast<std::int64_t>(500 + rng.below(40000));
        }
        // Ends 5 to 304 seconds after the start. As starts lie at least six hours back, no end is
        // in the future.
        if (o.status != "running" && o.status != "deferred") o.completed_at = rfc3339_utc(now - ago + 5 + (i % 300));
        w.add(o);
    }

    sample.outputs = std::max(sample.outputs, totals.outputs);

    // One output beyond the total, newer than the generated ones above. It is counted after the
    // max, which would otherwise swallow the extra one.
    if (totals.huge_output_bytes > 0 && !routine_ids.empty()) {
        OutputRow o;
        o.id = make_uuid(rng);
        o.routine_id = routine_ids.front();
        o.started_at = rfc3339_utc(now - 60);
        o.created_at = o.started_at;
        o.completed_at = rfc3339_utc(now - 30);
        o.status = "completed";
        o.content = text.report(static_cast<std::size_t>(totals.huge_output_bytes));
        o.tokens_used = 1'000'000;
        w.add(o);
        ++sample.outputs;
    }

    for (std::int64_t i = sample.memory_chunks; i < totals.memory_chunks; ++i) {
        MemoryChunkRow c;
        c.id = make_uuid(rng);
        c.source_path = fmt::format("03_memory/generated/{}-{:05}.md", text.word(), i / 6);
        // The type changes every six chunks while the index runs from 0 to 5, and index 0 has no
        // heading. For i = 13 that gives "conversation", index 1, with a heading.
        c.source_type = std::string(kChunkTypes[(i / 6) % 4]);
        if (i % 6 != 0) c.heading = text.title(2);
        c.chunk_index = i % 6;
        c.chunk_text = text.paragraph(2 + static_cast<int>(rng.below(4)));
        c.modified_at = rfc3339_utc(now - static_cast<std::int64_t>(rng.below(120 * kDay)));
        w.add(c, c.modified_at);
    }

    for (std::int64_t i = sample.library_items; i < totals.library_items; ++i) {
        LibraryRow l;
        l.id = make_uuid(rng);
        l.title = text.title(3 + static_cast<int>(rng.below(5)));
        l.kind = std::string(kKinds[i % 6]);
        // Needs the title set above for its slug. The site number matches the one in the source,
        // so the two agree.
        if (l.kind != "note") l.url = fmt::format("https://site{}.example.com/{}", i % 500, slugify(*l.title));
        l.source = fmt::format("Site {}", i % 500);
        // Items lie 53 seconds apart, and a higher index is older.
        l.captured_at = rfc3339_utc(now - i * 53);
        if (i % 100 == 7) {
            l.status = "failed";
            l.error = "Timed out fetching the page";
        } else {
            l.summary = text.paragraph(2);
            l.key_points_json = json_list({text.sentence(), text.sentence()});
            l.tags_json = json_list({std::string(text.word()), std::string(text.word())});
            l.extracted_via = "readability";
        }
        w.add(l, l.captured_at);
    }

    std::array<std::string, 121> dates;  // local dates from 60 days ago to 60 days ahead
    for (int d = -60; d <= 60; ++d) dates[static_cast<std::size_t>(d + 60)] = local_date(now, d);
    for (std::int64_t i = sample.todos; i < totals.todos; ++i) {
        TodoRow t;
        t.id = make_uuid(rng);
        t.text = fmt::format("{} {}", text.title(1), text.words(2 + static_cast<int>(rng.below(5))));
        std::int64_t created = static_cast<std::int64_t>(rng.below(90 * kDay));
        t.created_at = rfc3339_utc(now - created);
        t.completed = rng.chance(0.35);
        // Half the age keeps completion between creation and now: created 10 days ago, completed 5
        // days ago.
        if (t.completed) t.completed_at = rfc3339_utc(now - created / 2);
        if (rng.chance(0.6)) t.due_date = dates[rng.below(dates.size())];
        if (rng.chance(0.6)) t.priority = static_cast<std::int64_t>(1 + rng.below(3));
        t.source_type = i % 3 == 0 ? "routine" : "manual";
        t.deleted = rng.chance(0.02);
        w.add(t, t.created_at);
    }

    // Raised only after the loops, which start from the old counts; max keeps a sample that
    // already exceeded its target.
    sample.memory_chunks = std::max(sample.memory_chunks, totals.memory_chunks);
    sample.library_items = std::max(sample.library_items, totals.library_items);
    sample.todos = std::max(sample.todos, totals.todos);
}

}  // namespace orvane::standin
