// The whole routine list: routines and their links read side by side and merged, giving what
// one join of the three tables grouped by routine gives.
#include "routine_queries.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/app_schema.h"

namespace orvane {
namespace {

std::string routine_row(const std::string& id, const std::string& builtin, const std::string& providers) {
    return "INSERT INTO routines (id, name, system_prompt, created_at, updated_at, builtin_tools, provider_connectors) "
           "VALUES ('" + id + "', 'n-" + id + "', 'p', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', " + builtin +
           ", " + providers + ");";
}
std::string link_row(const std::string& routine, const std::string& connector) {
    return "INSERT INTO routine_connectors VALUES ('" + routine + "', '" + connector + "', '2026-01-01');";
}

// "uuid/provider" of each connector, in order.
std::string connectors_of(const Routine& r) {
    std::string s;
    for (const auto& c : r.connectors) s += (s.empty() ? "" : " ") + c.uuid + "/" + c.provider;
    return s;
}

TEST(RoutineList, LinksMergeIntoTheirRoutinesInTheJoinsOrder) {
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(orvane::testing::create_app_schema(*db));
    std::string sql = "PRAGMA foreign_keys = OFF;";
    for (const char* c : {"c3", "c1", "c2"})  // stored out of order too
        sql += std::string("INSERT INTO connectors (id, provider, created_at, updated_at) VALUES ('") + c + "', 'p" +
               c + "', 'x', 'x');";
    sql += routine_row("b", "'[\"web\"]'", "'[\"gmail\"]'");  // three links, stored out of order
    sql += routine_row("a", "NULL", "NULL");                   // no links at all
    sql += routine_row("c", "NULL", "'[\"slack\"]'");         // a link to a connector that is gone
    sql += routine_row("d", "'[\"files\"]'", "NULL");         // the last routine, one link
    sql += link_row("b", "c3") + link_row("b", "c1") + link_row("b", "c2");
    sql += link_row("c", "gone") + link_row("c", "c2");
    sql += link_row("d", "c1");
    // Links of routines that are not there: before the first, between two, after the last.
    sql += link_row("0", "c1") + link_row("bb", "c2") + link_row("z", "c3");
    ASSERT_TRUE(db->exec(sql));

    auto list = list_routines(*db);
    ASSERT_TRUE(list) << list.error().message;
    std::vector<std::string> got;
    for (const auto& r : *list) got.push_back(r.id + ": " + connectors_of(r));
    const std::vector<std::string> want = {
        "a: ",
        // The first linked connector, the built-in tools, the providers, then the other links.
        "b: c1/pc1 builtin:web/web /gmail c2/pc2 c3/pc3",
        "c: c2/pc2 /slack",
        "d: c1/pc1 builtin:files/files",
    };
    EXPECT_EQ(got, want);
    // The read transaction it took is over.
    EXPECT_TRUE(sqlite3_get_autocommit(db->handle()));
}

TEST(RoutineList, AConnectorRowWithoutIdOrProviderIsPassedOver) {
    // The app's table cannot hold such rows; one made without its constraints can, and the list
    // still reads, as the join it replaces did, leaving out the link that reaches one.
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(orvane::testing::create_app_schema(*db));
    std::string sql = "PRAGMA foreign_keys = OFF; DROP TABLE connectors;"
                      "CREATE TABLE connectors (id TEXT, provider TEXT, created_at TEXT, updated_at TEXT);"
                      "INSERT INTO connectors VALUES ('c1', NULL, 'x', 'x'), (NULL, 'orphan', 'x', 'x'),"
                      " ('c2', 'slack', 'x', 'x');";
    sql += routine_row("a", "NULL", "NULL") + link_row("a", "c1") + link_row("a", "c2");
    ASSERT_TRUE(db->exec(sql));
    auto list = list_routines(*db);
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(connectors_of(list->front()), "c2/slack");
}

TEST(RoutineList, EachRoutineHasOnlyItsOwnFields) {
    // The list is read into one record row after row: a field set by one routine must not be
    // left standing in the next, whose column is empty.
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(orvane::testing::create_app_schema(*db));
    std::string sql = "PRAGMA foreign_keys = OFF;"
                      "INSERT INTO connectors (id, provider, created_at, updated_at) VALUES ('c1', 'p1', 'x', 'x');";
    sql += "INSERT INTO routines (id, name, description, system_prompt, shared_memory_ids, trigger_config, "
           "iteration_budget_tokens, emoji, lessons, engine, builtin_tools, provider_connectors, created_at, updated_at) "
           "VALUES ('a', 'full', 'a long description that needs the heap', 'p', '[\"m1\",\"m2\"]', "
           "'{\"path\":\"/x\"}', 500, 'x', 'learnt', 'direct', '[\"web\",\"files\"]', '[\"gmail\"]', "
           "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');";
    sql += routine_row("b", "NULL", "NULL");
    sql += link_row("a", "c1");
    ASSERT_TRUE(db->exec(sql));

    auto list = list_routines(*db);
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->size(), 2u);
    const Routine& full = (*list)[0];
    EXPECT_EQ(full.description, "a long description that needs the heap");
    EXPECT_EQ(full.shared_memory_ids, (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(full.trigger_config, ojson::parse(R"({"path":"/x"})"));
    EXPECT_EQ(full.iteration_budget_tokens, 500u);
    EXPECT_EQ(connectors_of(full), "c1/p1 builtin:web/web builtin:files/files /gmail");

    const Routine& bare = (*list)[1];
    EXPECT_EQ(bare.id, "b");
    EXPECT_EQ(bare.name, "n-b");
    EXPECT_EQ(bare.description, std::nullopt);
    EXPECT_TRUE(bare.shared_memory_ids.empty());
    EXPECT_TRUE(bare.trigger_config.is_null());
    EXPECT_EQ(bare.iteration_budget_tokens, std::nullopt);
    EXPECT_EQ(bare.emoji, std::nullopt);
    EXPECT_EQ(bare.lessons, std::nullopt);
    EXPECT_EQ(bare.engine, std::nullopt);
    EXPECT_EQ(connectors_of(bare), "");
    // And the one routine read alone is the same as in the list.
    auto alone = get_routine(*db, "a");
    ASSERT_TRUE(alone && *alone);
    EXPECT_EQ(to_json(**alone), to_json(full));
}

TEST(RoutineList, ColumnsOlderRowsLeaveNullReadAsTheirDefaults) {
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(orvane::testing::create_app_schema(*db));
    // The columns added after the first rows, all NULL; then the same columns set.
    std::string sql = routine_row("a", "NULL", "NULL");
    sql += "INSERT INTO routines (id, name, system_prompt, created_at, updated_at, builtin_tools, "
           "allow_computer_control, mode, max_iterations, write_mode, provider_connectors, output_format, "
           "verify_output) VALUES ('b', 'set', 'p', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', '[\"web\"]', "
           "1, 'goal', 9, 'autonomous', '[\"gmail\"]', 'html', 1);";
    ASSERT_TRUE(db->exec(sql));
    auto list = list_routines(*db);
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->size(), 2u);
    struct Want {
        bool allow_computer_control;
        const char* mode;
        std::uint32_t max_iterations;
        const char* write_mode;
        const char* output_format;
        bool verify_output;
        const char* connectors;
    };
    const Want want[] = {
        {false, "scheduled", 5, "draft", "text", false, ""},                  // the old row: defaults
        {true, "goal", 9, "autonomous", "html", true, "builtin:web/web /gmail"},  // as stored
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const Routine& r = (*list)[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.allow_computer_control, want[i].allow_computer_control);
        EXPECT_EQ(r.mode, want[i].mode);
        EXPECT_EQ(r.max_iterations, want[i].max_iterations);
        EXPECT_EQ(r.write_mode, want[i].write_mode);
        EXPECT_EQ(r.output_format, want[i].output_format);
        EXPECT_EQ(r.verify_output, want[i].verify_output);
        EXPECT_EQ(connectors_of(r), want[i].connectors);
    }
    for (const Routine& r : *list) {
        auto alone = get_routine(*db, r.id);
        ASSERT_TRUE(alone && *alone);
        EXPECT_EQ(to_json(**alone), to_json(r));
    }
    // A value of the wrong type is still a fault of the row, not a default.
    ASSERT_TRUE(db->exec("UPDATE routines SET max_iterations = 'many' WHERE id = 'b'"));
    auto bad = list_routines(*db);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("expected integer"), std::string::npos) << bad.error().message;
}

TEST(RoutineList, ReadsInsideATransactionTheCallerHolds) {
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(orvane::testing::create_app_schema(*db));
    ASSERT_TRUE(db->exec(routine_row("a", "NULL", "NULL")));
    ASSERT_TRUE(db->exec("BEGIN"));
    auto list = list_routines(*db);
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(list->size(), 1u);
    // The caller's transaction is still the caller's to end.
    EXPECT_FALSE(sqlite3_get_autocommit(db->handle()));
    EXPECT_TRUE(db->exec("COMMIT"));
}

}  // namespace
}  // namespace orvane
