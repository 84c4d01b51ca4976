#pragma once
// A test fixture with a fresh, empty data directory set as ORVANE_DATA_DIR for the test's
// duration, where a fake app can listen and a schema can be written.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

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

    std::filesystem::path dir_;
    // For other variables a test sets; all are put back when the test ends.
    ScopedEnv env_;

private:
    std::unique_ptr<TempDir> temp_;
};

}  // namespace orvane::testing
