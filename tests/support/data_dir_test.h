#pragma once
// A test fixture with a fresh, empty data directory set as ORVANE_DATA_DIR for the test's
// duration, where a fake app can listen and a schema can be written.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <stdlib.h>

#include <gtest/gtest.h>

namespace orvane::testing {

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        if (const char* old = std::getenv("ORVANE_DATA_DIR")) saved_ = old;
        ::setenv("ORVANE_DATA_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("ORVANE_DATA_DIR", saved_->c_str(), 1);
        else ::unsetenv("ORVANE_DATA_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;

private:
    std::optional<std::string> saved_;
};

}  // namespace orvane::testing
