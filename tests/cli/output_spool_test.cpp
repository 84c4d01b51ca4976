// Output held while a read is open comes out whole and in order, from memory or from the
// temporary file it spilled into.
#include "output_spool.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/run_in_memory.h"

namespace orvane {
namespace {

using orvane::testing::run_with_io;

std::string released(OutputSpool& spool) {
    auto r = run_with_io([&] {
        auto done = spool.release();
        EXPECT_TRUE(done) << done.error();
        return done ? 0 : 1;
    });
    EXPECT_EQ(r.err, "");
    return r.out;
}

TEST(OutputSpool, NothingIsWrittenBeforeTheRelease) {
    OutputSpool spool(16);
    auto r = run_with_io([&] {
        spool.write("[\n  1");
        spool.write(std::string(100, 'x'));
        return 0;
    });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(released(spool), "[\n  1" + std::string(100, 'x'));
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
