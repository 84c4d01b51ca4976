#include <gtest/gtest.h>

#include "record_text.h"
#include "routine_queries.h"
#include "support/app_schema.h"

using namespace orvane;

namespace {

// Some samples hold bytes that are not UTF-8, on which the library's default strict handler would
// throw.
constexpr auto kReplaceInvalid = nlohmann::detail::error_handler_t::replace;

// The record as a list element, written both ways: straight from the record, and through its
// JSON value and the library's dump.
template <class R>
void expect_same_text(const R& record) {
    // In the library's dump, 0 still breaks lines but adds no spaces, and a negative indent writes
    // everything on one line.
    for (int indent : {2, 0, -1}) {
        SCOPED_TRACE("indent " + std::to_string(indent));
        std::string ours = indent < 0 ? "[" : "[\n" + std::string(static_cast<std::size_t>(indent), ' ');
        // The record sits one level deep in the array, so it starts at a depth of one indent.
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
    // The smallest 64-bit value, written as a subtraction because its magnitude does not fit a
    // signed literal.
    o.goal_iterations = -9223372036854775807LL - 1;
    o.user_rating = 0;
    expect_same_text(o);
}

TEST(RecordText, ARowsViewWritesWhatItsRoutineWrites) {
    // The whole list is written from views into each row; each must give the bytes its copied
    // routine's JSON value gives. The rows hold what the views treat apart: bad UTF-8 in two
    // columns of one row, text that needs escapes, long plain text, and timestamps in and out of
    // the form they are written in.
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(orvane::testing::create_app_schema(*db));
    const std::string long_plain(300, 'p');
    std::string sql =
        "PRAGMA foreign_keys = OFF;"
        "INSERT INTO connectors (id, provider, created_at, updated_at) VALUES ('c1', 'gmail', 'x', 'x');"
        "INSERT INTO routine_connectors VALUES ('b', 'c1', 'x');"
        "INSERT INTO routines (id, name, system_prompt, created_at, updated_at) VALUES "
        "('a', 'plain', 'p', '2026-01-02T03:04:05Z', '2026-01-02T03:04:05.120Z');"
        "INSERT INTO routines (id, name, description, system_prompt, shared_memory_ids, trigger_config, "
        "builtin_tools, provider_connectors, emoji, lessons, created_at, updated_at) VALUES "
        "('b', CAST(X'626164ff6e616d65' AS TEXT), CAST(X'78c0af79' AS TEXT), "
        R"sql('tabs	quotes" back\ and
lines', '["m1", "m\"2"]', '{"path":"/x","n":[1,2.5]}', '["web"]', '["slack"]', '🧪', ')sql" + long_plain +
        "', '2026-01-01 10:00:00', '2026-01-01T10:00:00.000Z');"
        "INSERT INTO routines (id, name, system_prompt, created_at, updated_at) VALUES "
        "('c', 'later', '" + long_plain + "', '2026-01-01T10:00:00.100000Z', '2026-01-01T12:00:00+02:00');";
    ASSERT_TRUE(db->exec(sql));

    std::vector<std::string> names;
    auto done = for_each_routine_view(*db, [&](const RoutineView& view) {
        Routine r;
        assign_routine(r, view);
        names.push_back(r.name);
        for (int indent : {2, -1}) {
            std::string ours = indent < 0 ? "[" : "[\n  ";
            append_record(ours, view, indent, indent < 0 ? 0 : 2);
            ours += indent < 0 ? "]" : "\n]";
            EXPECT_EQ(ours, ojson::array({to_json(r)}).dump(indent, ' ', false, kReplaceInvalid)) << r.id;
        }
    });
    ASSERT_TRUE(done) << done.error().message;
    // Every row was seen, the bad byte mended where it was read.
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "bad\xEF\xBF\xBDname", "later"}));
}
