// A connection that keeps its statements: each text prepared once, every use starting afresh
// (no row, no binding, no read left over from the last), two uses of one text at once apart.
#include "db.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace orvane {
namespace {

// The first column of the next row as text, "" at the end.
std::string next_text(Stmt& st) {
    auto more = st.step();
    if (!more || !*more) return "";
    Row row(st);
    return row.opt_text(0).value_or("NULL");
}

TEST(KeptStatements, EachUseStartsAfreshAndHoldsNoReadOpen) {
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a'), ('b'), ('c');"));
    db->keep_statements();
    const std::string sql = "SELECT v FROM t ORDER BY v";
    for (int use = 0; use < 3; ++use) {
        auto st = db->prepare(sql);
        ASSERT_TRUE(st);
        EXPECT_EQ(next_text(*st), "a") << "use " << use;  // stopped here: the next use starts over
    }
    EXPECT_EQ(sqlite3_txn_state(db->handle(), nullptr), SQLITE_TXN_NONE);

    {
        auto bound = db->prepare("SELECT ?1");
        ASSERT_TRUE(bound);
        ASSERT_TRUE(bound->bind(1, std::string_view("x")));
        EXPECT_EQ(next_text(*bound), "x");
    }
    auto unbound = db->prepare("SELECT ?1");
    ASSERT_TRUE(unbound);
    EXPECT_EQ(next_text(*unbound), "NULL");
}

TEST(KeptStatements, OneTextReadTwiceAtOnce) {
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a'), ('b');"));
    db->keep_statements();
    auto outer = db->prepare("SELECT v FROM t ORDER BY v");
    ASSERT_TRUE(outer);
    EXPECT_EQ(next_text(*outer), "a");
    {
        auto inner = db->prepare("SELECT v FROM t ORDER BY v");
        ASSERT_TRUE(inner);
        EXPECT_EQ(next_text(*inner), "a");
        EXPECT_EQ(next_text(*inner), "b");
    }
    EXPECT_EQ(next_text(*outer), "b");
}

TEST(KeptStatements, ATableMadeAgainWithAnotherShapeIsReadAsItIsNow) {
    auto db = Db::open_readwrite(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('old');"));
    db->keep_statements();
    const std::string sql = "SELECT * FROM t";
    {
        auto st = db->prepare(sql);
        ASSERT_TRUE(st);
        EXPECT_EQ(next_text(*st), "old");
    }
    ASSERT_TRUE(db->exec("DROP TABLE t"));
    {
        auto st = db->prepare(sql);
        // Kept, it fails when run; prepared afresh it would fail at once.
        EXPECT_TRUE(!st || !st->step());
    }
    ASSERT_TRUE(db->exec("CREATE TABLE t (w TEXT, v TEXT); INSERT INTO t VALUES ('new', 'x');"));
    auto st = db->prepare(sql);
    ASSERT_TRUE(st);
    EXPECT_EQ(next_text(*st), "new");
}

}  // namespace
}  // namespace orvane
