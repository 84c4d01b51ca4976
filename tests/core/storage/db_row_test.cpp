// Reading one row's columns: text that is not UTF-8 is mended, not refused, and a row that
// cannot be read is named by its id in the error.
#include "db.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

class DbRow : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Db::open_readwrite(":memory:");
        ASSERT_TRUE(opened) << opened.error().message;
        db_.emplace(std::move(*opened));
        auto made = db_->exec(
            "CREATE TABLE notes (id TEXT, body TEXT, n INTEGER);"
            "CREATE TABLE chunks (memory_chunk_id TEXT, body TEXT);"
            "INSERT INTO notes VALUES ('n-1', CAST(X'4D6FFF726E' AS TEXT), 1), ('n-2', NULL, 2), ('n-3', 'x', 'three');"
            "INSERT INTO chunks VALUES ('c-9', NULL);");
        ASSERT_TRUE(made) << made.error().message;
    }

    // The second column of every row as required text, or the error of the first row that failed.
    DbResult<std::vector<std::string>> texts(const std::string& sql) {
        return query_rows(*db_, sql, [](Row& row) { return row.text(1); });
    }

    std::optional<Db> db_;
};

TEST_F(DbRow, TextThatIsNotUtf8IsShownWithReplacementCharacters) {
    auto r = texts("SELECT id, body FROM notes WHERE id = 'n-1'");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, std::vector<std::string>{"Mo\xEF\xBF\xBDrn"});
}

TEST_F(DbRow, AnUnreadableRowIsNamedByItsId) {
    struct Case {
        std::string sql;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"SELECT id, body FROM notes WHERE id = 'n-2'",
         "the row with id \"n-2\" could not be read: unexpected NULL value at index: 1, name: body"},
        // The id need not come first.
        {"SELECT n, body, id FROM notes WHERE id = 'n-2'",
         "the row with id \"n-2\" could not be read: unexpected NULL value at index: 1, name: body"},
        // A first column named for what it identifies.
        {"SELECT memory_chunk_id, body FROM chunks",
         "the row with id \"c-9\" could not be read: unexpected NULL value at index: 1, name: body"},
        // Without an id column the column alone is named.
        {"SELECT n, body FROM notes WHERE id = 'n-2'", "unexpected NULL value at index: 1, name: body"},
    };
    for (const auto& c : cases) {
        auto r = texts(c.sql);
        ASSERT_FALSE(r) << c.sql;
        EXPECT_EQ(r.error().message, c.message) << c.sql;
    }
}

TEST_F(DbRow, AWrongTypeNamesTheRowToo) {
    auto r = query_rows(*db_, "SELECT id, n FROM notes ORDER BY id", [](Row& row) { return row.integer(1); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message,
              "the row with id \"n-3\" could not be read: invalid column type (expected integer) at index: 1, name: n");
}

}  // namespace
