// Output made while a read is open: what the reader takes at once goes out at once, the rest
// is held (memory, then a temporary file) and comes out whole and in order at the release; a
// reader that takes nothing never makes a write wait.
#include "output_spool.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "io.h"
#include "output_status.h"
#include "support/run_in_memory.h"

namespace orvane {
namespace {

using orvane::testing::RunInput;
using orvane::testing::run_with_io;

// A terminal's output is held whole, so these cases see the holding itself.
RunInput on_a_terminal() {
    RunInput in;
    in.stdout_is_terminal = true;
    return in;
}

std::string released(OutputSpool& spool, const RunInput& input = on_a_terminal()) {
    auto r = run_with_io([&] {
        auto done = spool.release();
        EXPECT_TRUE(done) << done.error();
        return done ? 0 : 1;
    }, input);
    EXPECT_EQ(r.err, "");
    return r.out;
}

TEST(OutputSpool, ATerminalGetsNothingBeforeTheRelease) {
    OutputSpool spool(16);
    auto r = run_with_io([&] {
        spool.write("[\n  1");
        spool.write(std::string(100, 'x'));
        return 0;
    }, on_a_terminal());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(spool.passed(), 0u);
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
        run_with_io([&] {
            for (int i = 0; i < 2000; ++i) {
                std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), '.') + ",";
                spool.write(piece);
                expected += piece;
            }
            return 0;
        }, on_a_terminal());
        EXPECT_EQ(spool.spilled(), c.spills) << c.memory;
        EXPECT_EQ(released(spool), expected) << c.memory;
        // Emptied: a second release writes nothing.
        EXPECT_EQ(released(spool), "") << c.memory;
    }
}

TEST(OutputSpool, AFileTakesTheOutputAsItIsMade) {
    OutputSpool spool(16);
    auto r = run_with_io([&] {
        spool.write("[\n  1");
        spool.write(std::string(100, 'x'));
        EXPECT_EQ(spool.passed(), 105u);
        EXPECT_FALSE(spool.spilled());
        return spool.release() ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[\n  1" + std::string(100, 'x'));
}

TEST(OutputSpool, AnUnreleasedSpoolEndsTheLineItLeftOpen) {
    // A read that failed part-way: its error must start on a line of its own.
    struct Case {
        const char* written;
        RunInput input;
        const char* want;
    } cases[] = {
        {"[\n  {", {}, "[\n  {\n"},
        {"[\n", {}, "[\n"},
        {"[\n  {", on_a_terminal(), ""},  // held, then dropped: nothing went out
    };
    for (const auto& c : cases) {
        auto r = run_with_io([&] {
            OutputSpool spool;
            spool.write(c.written);
            return 0;
        }, c.input);
        EXPECT_EQ(r.out, c.want) << ::testing::PrintToString(c.written);
    }
}

// The process's own output, pointed at a pipe for one test.
class PipeOutput {
public:
    PipeOutput() {
        EXPECT_EQ(::pipe(fds_), 0);
        stream_ = ::fdopen(fds_[1], "w");
        io_.out = stream_;
    }
    ~PipeOutput() {
        if (stream_) std::fclose(stream_);
        ::close(fds_[0]);
    }
    const Io& io() const { return io_; }
    int reader() const { return fds_[0]; }
    int writer() const { return fds_[1]; }
    // Everything in the pipe now, without waiting for more.
    std::string take() {
        std::string got;
        char buf[1 << 16];
        pollfd p{fds_[0], POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(fds_[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int fds_[2] = {-1, -1};
    std::FILE* stream_ = nullptr;
    Io io_;
};

std::string numbered(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; text.size() < n; ++i) text += std::to_string(i) + (i % 16 == 15 ? "\n" : " ");
    text.resize(n);
    return text;
}

TEST(OutputSpool, APipeNobodyReadsNeverMakesAWriteWait) {
    for (std::size_t memory : {std::size_t{1} << 22, std::size_t{1000}}) {
        PipeOutput pipe;
        const std::string text = numbered(std::size_t{3} << 20);  // far more than a pipe holds
        OutputSpool spool(memory);
        std::string got;
        {
            IoScope scope(pipe.io());
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t at = 0; at < text.size(); at += 65536) spool.write(std::string_view(text).substr(at, 65536));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            // Part went out, the rest is held; the pipe is left as it was: blocking.
            EXPECT_GT(spool.passed(), 0u);
            EXPECT_LT(spool.passed(), text.size());
            EXPECT_EQ(spool.spilled(), memory < text.size());
            EXPECT_EQ(::fcntl(pipe.writer(), F_GETFL) & O_NONBLOCK, 0);
            got = pipe.take();
            EXPECT_EQ(got.size(), spool.passed());
            // A reader that starts reading again gets the rest after what it had, in order.
            std::thread reader([&] {
                char buf[1 << 16];
                while (got.size() < text.size()) {
                    const ssize_t n = ::read(pipe.reader(), buf, sizeof buf);
                    if (n <= 0) break;
                    got.append(buf, static_cast<std::size_t>(n));
                }
            });
            auto done = spool.release();
            EXPECT_TRUE(done) << (done ? "" : done.error());
            std::fflush(pipe.io().out);
            reader.join();
        }
        EXPECT_TRUE(got == text) << "memory " << memory << ": " << got.size() << " of " << text.size() << " bytes";
    }
}

TEST(OutputSpool, APipeThatReadsGetsTheOutputAsItIsMade) {
    PipeOutput pipe;
    OutputSpool spool;
    IoScope scope(pipe.io());
    spool.write("[\n  1,\n");
    EXPECT_EQ(pipe.take(), "[\n  1,\n");
    spool.write("  2\n]\n");
    EXPECT_EQ(pipe.take(), "  2\n]\n");
    EXPECT_TRUE(spool.release());
    EXPECT_EQ(spool.passed(), 13u);
}

#if defined(F_GETPIPE_SZ)
TEST(OutputSpool, OnlyALongOutputGrowsItsPipe) {
    for (const std::size_t piece : {std::size_t{4096}, std::size_t{1} << 16}) {
        PipeOutput pipe;
        const int before = ::fcntl(pipe.writer(), F_GETPIPE_SZ);
        OutputSpool spool;
        IoScope scope(pipe.io());
        spool.write(numbered(piece));
        const int after = ::fcntl(pipe.writer(), F_GETPIPE_SZ);
        if (piece < (std::size_t{1} << 16)) EXPECT_EQ(after, before);
        else EXPECT_GE(after, 1 << 20) << "the system may refuse only a user over its pipe quota";
        EXPECT_EQ(pipe.take(), numbered(piece));
        EXPECT_TRUE(spool.release());
    }
}
#endif

}  // namespace
}  // namespace orvane
