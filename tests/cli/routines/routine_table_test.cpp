// The `list` table of a long list: made a row at a time, yet lined up over every row (the
// widest cell may come last), in id order, and fitted to a terminal as a short table is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/app_schema.h"
#include "support/data_dir_test.h"
#include "support/run_in_memory.h"
#include "support/scoped_env.h"
#include "terminal_text.h"

namespace orvane {
namespace {

using orvane::testing::run_orvane;
using orvane::testing::RunInput;

std::vector<std::string> table_lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    EXPECT_EQ(start, text.size()) << "the table does not end with a line break";
    return lines;
}

class RoutineTable : public orvane::testing::DataDirTest {
protected:
    static constexpr int kRoutines = 3000;  // far more lines than one write holds

    void SetUp() override {
        DataDirTest::SetUp();
        // Names of one, two (CJK) and two-column (emoji) characters; every third paused,
        // every fifth run by hand. The widest name has the last id.
        seed_database(orvane::testing::app_schema_sql() +
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kRoutines) +
                      ") INSERT INTO routines (id, name, enabled, trigger_type, system_prompt, cron_expr, "
                      "created_at, updated_at) SELECT printf('r-%05d', i), printf('Routine %d', i) || "
                      "CASE i % 3 WHEN 0 THEN ' 日本' WHEN 1 THEN ' 🎉' ELSE '' END, i % 3 <> 0, "
                      "CASE WHEN i % 5 = 0 THEN 'manual' ELSE 'cron' END, 'p', '0 8 * * 1-5', "
                      "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z' FROM n;"
                      "UPDATE routines SET name = 'A much longer name than all the others, 名前' WHERE id = 'r-03000';");
    }

    // Each line's ID cell starts at the same column: the line's width less the id's.
    static void expect_lined_up(const std::vector<std::string>& lines) {
        ASSERT_FALSE(lines.empty());
        const std::size_t id_column = display_width(lines[0]) - 2;  // "ID"
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const std::string id = line.substr(line.rfind(' ') + 1);
            ASSERT_EQ(display_width(line) - id.size(), id_column) << "line " << i << ": " << line;
        }
    }
};

TEST_F(RoutineTable, EveryRowLinesUpInIdOrder) {
    auto run = run_orvane({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = table_lines_of(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRoutines) + 1);
    EXPECT_EQ(lines[0].substr(0, 4), "NAME");
    expect_lined_up(lines);
    for (int i = 1; i <= kRoutines; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "r-%05d", i);
        const std::string& line = lines[static_cast<std::size_t>(i)];
        ASSERT_EQ(line.substr(line.rfind(' ') + 1), id);
        EXPECT_NE(line.find(i % 3 ? "  active  " : "  paused  "), std::string::npos) << line;
        EXPECT_NE(line.find(i % 5 ? "  Weekdays at 8:00 AM  " : "  on manual  "), std::string::npos) << line;
    }
    EXPECT_TRUE(lines.back().starts_with("A much longer name than all the others, 名前  ")) << lines.back();
}

TEST_F(RoutineTable, OnANarrowTerminalTheNamesGiveWay) {
    // Widths are measured on the text; the colour codes a terminal gets are tested apart.
    orvane::testing::ScopedEnv no_colour("NO_COLOR", "1");
    RunInput input;
    input.stdout_is_terminal = true;
    input.columns = 60;
    auto run = run_orvane({"list"}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = table_lines_of(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRoutines) + 1);
    expect_lined_up(lines);
    for (const auto& line : lines) EXPECT_LE(display_width(line), 60u) << line;
    EXPECT_NE(lines.back().find("…"), std::string::npos) << lines.back();
}

TEST_F(RoutineTable, NoRoutinesSaysHowToMakeOne) {
    seed_database("DELETE FROM routines");
    auto run = run_orvane({"list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "No routines yet. Create one in the Orvane app or with `orvane create`.\n");
}

}  // namespace
}  // namespace orvane
