#include <gtest/gtest.h>

#include "record_text.h"

using namespace orvane;

namespace {

constexpr auto kReplaceInvalid = nlohmann::detail::error_handler_t::replace;

// The record as a list element, written both ways: straight from the record, and through its
// JSON value and the library's dump.
template <class R>
void expect_same_text(const R& record) {
    for (int indent : {2, 0, -1}) {
        SCOPED_TRACE("indent " + std::to_string(indent));
        std::string ours = indent < 0 ? "[" : "[\n" + std::string(static_cast<std::size_t>(indent), ' ');
        append_record(ours, record, indent, indent < 0 ? 0 : indent);
        ours += indent < 0 ? "]" : "\n]";
        EXPECT_EQ(ours, ojson::array({to_json(record)}).dump(indent, ' ', false, kReplaceInvalid));
    }
}

Timestamp instant(const char* text) { return parse_rfc3339(text)->utc; }

}  // namespace

TEST(RecordText, RoutinesMatchTheirJsonValue) {
    Routine bare;
    bare.id = "r1";
    bare.created_at = instant("2026-01-02T03:04:05Z");
    bare.updated_at = instant("2026-01-02T03:04:05.120Z");
    expect_same_text(bare);

    Routine full = bare;
    full.name = "Tabs\tquotes\" and \\ back";
    full.description = "Café — 日本語\n🎉";
    full.recipe_slug = std::string("bad \xff utf-8");
    full.system_prompt = std::string("ctl \x01\x1f\x7f end");
    full.connectors = {{"c1", "gmail"}, {"builtin:web", "web"}};
    full.shared_memory_ids = {"m1", "m\"2"};
    full.trigger_config = ojson::parse(R"({"path":"/x","nested":{"a":[1,2.5,{}],"b":[]},"on":true})");
    full.engine = "direct";
    full.max_iterations = 4294967295u;
    full.iteration_budget_tokens = 18446744073709551615ULL;
    full.allow_computer_control = true;
    full.verify_output = true;
    full.lessons = "";
    full.emoji = "🧪";
    expect_same_text(full);

    full.connectors = {{"only", "slack"}};
    full.trigger_config = ojson::array();
    expect_same_text(full);

    // Plain text joins its key line when it is short enough; around that length, both ways.
    for (std::size_t len : {255u, 256u, 257u, 1000u}) {
        full.system_prompt = std::string(len, 'p');
        full.description = std::string(len, 'd') + "\n";
        expect_same_text(full);
    }
}

TEST(RecordText, DeepInsideAnIndentAsWell) {
    // Key lines are put together in a fixed room; a record nested past it is written the long way.
    Routine r;
    r.id = "r1";
    r.connectors = {{"c1", "gmail"}};
    r.created_at = instant("2026-01-02T03:04:05Z");
    r.updated_at = r.created_at;
    for (int current : {0, 58, 59, 60, 61, 62, 100}) {
        std::string ours;
        append_record(ours, r, 2, current);
        // The library's text, each line after the first moved `current` in.
        std::string want;
        for (char c : to_json(r).dump(2, ' ', false, kReplaceInvalid)) {
            want += c;
            if (c == '\n') want.append(static_cast<std::size_t>(current), ' ');
        }
        EXPECT_EQ(ours, want) << "at " << current;
    }
}

TEST(RecordText, OutputsMatchTheirJsonValue) {
    RoutineOutput o;
    o.id = "o1";
    o.routine_id = "r1";
    o.started_at = instant("2026-03-01T00:00:00.000000001Z");
    o.created_at = instant("2026-03-01T00:00:00Z");
    expect_same_text(o);

    o.content = std::string("# Report\n\n```html\n<p>\"x\"</p>\n```\n\xc0\xaf");
    o.error_msg = "none";
    o.completed_at = instant("2026-03-01T00:05:00.5Z");
    o.was_delayed = true;
    o.goal_verdict = "met";
    o.goal_iterations = -9223372036854775807LL - 1;
    o.user_rating = 0;
    expect_same_text(o);
}
