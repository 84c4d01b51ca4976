// Output held while a read is open comes out whole and in order, from memory or from the
// temporary file it spilled into.
#include "output_spool.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::string released(OutputSpool& spool) {
    ::testing::internal::CaptureStdout();
    auto done = spool.release();
    std::fflush(stdout);
    std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(done) << done.error();
    return text;
}

TEST(OutputSpool, NothingIsWrittenBeforeTheRelease) {
    OutputSpool spool(16);
    ::testing::internal::CaptureStdout();
    spool.write("[\n  1");
    spool.write(std::string(100, 'x'));
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(OutputSpool, ReleasesEverythingInOrderFromMemoryAndFile) {
    struct Case {
        std::size_t memory;
        bool spills;
    };
    for (const auto& c : {Case{1 << 20, false}, Case{16, true}, Case{0, true}}) {
        OutputSpool spool(c.memory);
        std::string expected;
        for (int i = 0; i < 2000; ++i) {
            std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), '.') + ",";
            spool.write(piece);
            expected += piece;
        }
        EXPECT_EQ(spool.spilled(), c.spills) << c.memory;
        EXPECT_EQ(released(spool), expected) << c.memory;
        // Emptied: a second release writes nothing.
        EXPECT_EQ(released(spool), "") << c.memory;
    }
}

}  // namespace
}  // namespace orvane
