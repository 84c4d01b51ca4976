#pragma once
// A test fixture with a fresh, empty data directory set as ORVANE_DATA_DIR for the test's
// duration, where a fake app can listen and a schema can be written.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "db.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::testing {

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = std::make_unique<TempDir>();
        dir_ = temp_->path();
        env_.set("ORVANE_DATA_DIR", dir_.string());
    }
    void TearDown() override {}

    // Writes the app's database in the data directory: `sql` is its schema and rows.
    void seed_database(const std::string& sql) {
        auto db = Db::open_readwrite(dir_ / "orvane.db");
        ASSERT_TRUE(db) << db.error().message;
        auto done = db->exec(sql);
        ASSERT_TRUE(done) << done.error().message;
    }

    std::filesystem::path dir_;
    // For other variables a test sets; all are put back when the test ends.
    ScopedEnv env_;

private:
    std::unique_ptr<TempDir> temp_;
};

}  // namespace orvane::testing
