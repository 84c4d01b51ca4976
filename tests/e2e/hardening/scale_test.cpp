// Far more rows than a real user has, and one output of 50 MB: the reads stay bounded in memory
// by what they print, not by the size of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "e2e_support.h"
#include "hardening/sanitized.h"

namespace {

constexpr long kMiB = 1024;  // in KiB, the unit of peak_kib
constexpr std::size_t kHugeBytes = 50u * 1024 * 1024;

std::size_t count_of(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// What the test keeps of one run of `list --json`: never the text itself, because the peak a
// child reports includes the memory of the test process it was forked from.
struct ListFacts {
    int status = -1;
    std::string err;
    std::size_t bytes = 0;
    std::size_t routines = 0;
    bool whole_array = false;
    long peak_kib = 0;
    std::string busy_routine_id;
};

// 100,000 routines, 1,000,000 outputs of one line each, and a 50 MB output as the newest
// run of "Morning brief"; seeded once for the suite.
class Scale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The sanitizers' own bookkeeping grows with every allocation, so peak memory would
        // measure them, not the program.
        if (kSanitized) return;
        dir_ = std::make_unique<e2e::TempDir>();
        e2e::seed(dir_->path(), {"--size", "scale", "--texts", "short"});
        auto r = e2e::orvane(dir_->path(), {"list", "--json"});
        list_.status = r.status;
        list_.err = r.err;
        list_.bytes = r.out.size();
        list_.peak_kib = r.peak_kib;
        constexpr std::string_view kItem = "\n  {\n    \"id\": \"";
        list_.routines = count_of(r.out, kItem);
        list_.whole_array = r.out.starts_with("[\n  {\n") && r.out.ends_with("\n  }\n]\n");
        // Halfway down the list: one of the generated routines, with its ten outputs.
        std::size_t at = 0;
        for (std::size_t i = 0; i < 50'000 && at != std::string::npos; ++i) at = r.out.find(kItem, at + 1);
        if (at != std::string::npos) {
            at += kItem.size();
            list_.busy_routine_id = r.out.substr(at, r.out.find('"', at) - at);
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override {
        if (kSanitized) GTEST_SKIP() << "peak memory is not the program's own under the sanitizers";
        ASSERT_EQ(list_.status, 0) << list_.err;
    }

    static std::unique_ptr<e2e::TempDir> dir_;
    static ListFacts list_;
};
std::unique_ptr<e2e::TempDir> Scale::dir_;
ListFacts Scale::list_;

// One test, so the suite seeds its data set once: ctest runs each test in a process of its own.
TEST_F(Scale, ReadsStayBoundedByWhatTheyPrint) {
    {
        SCOPED_TRACE("list --json streams a hundred thousand routines");
        EXPECT_EQ(list_.routines, 100'000u);
        EXPECT_TRUE(list_.whole_array);
        // Tens of megabytes printed; the program never holds more than a few routines of it.
        EXPECT_GT(list_.bytes, 40'000'000u);
        EXPECT_LT(list_.peak_kib, 40 * kMiB);
    }
    {
        SCOPED_TRACE("the list table of a hundred thousand routines holds none of them whole");
        auto r = e2e::orvane(dir_->path(), {"list"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 100'001);
        EXPECT_TRUE(r.out.starts_with("NAME  "));
        EXPECT_LT(r.peak_kib, 20 * kMiB);
    }
    {
        SCOPED_TRACE("recent outputs of a busy routine stay fast and small");
        const std::string& id = list_.busy_routine_id;
        ASSERT_EQ(id.size(), 36u);
        auto started = std::chrono::steady_clock::now();
        auto r = e2e::orvane(dir_->path(), {"outputs", id, "--limit", "5", "--json"});
        auto took = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count_of(r.out, "\n    \"routine_id\": \"" + id + "\""), 5u);
        EXPECT_LT(r.peak_kib, 24 * kMiB);
        // An index lookup, not a scan of the million rows (a scan takes seconds).
        EXPECT_LT(took, std::chrono::milliseconds(1500));
    }
    {
        SCOPED_TRACE("the 50 MB output costs only what it prints");
        {
            auto last = e2e::orvane(dir_->path(), {"outputs", "Morning brief", "--last"});
            ASSERT_EQ(last.status, 0) << last.err;
            EXPECT_GT(last.out.size(), kHugeBytes);
            EXPECT_LT(last.peak_kib, 4 * 50 * kMiB);
        }  // its 50 MB gone before the next run is forked

        // Listed with the others, its text is cut to 2,000 characters: the rest is never printed
        // and memory stays near what the database hands over for that one row.
        auto recent = e2e::orvane(dir_->path(), {"outputs", "Morning brief", "--limit", "5"});
        ASSERT_EQ(recent.status, 0) << recent.err;
        EXPECT_LT(recent.out.size(), 100'000u);
        EXPECT_NE(recent.out.find("more characters — rerun with --full]"), std::string::npos);
        EXPECT_LT(recent.peak_kib, 3 * 50 * kMiB);
    }
}

}  // namespace
