// The program under faults its users meet in scripts and agent clients: output that cannot be
// written, a reader that stops reading while the app needs the database, an oversized request
// line, and a data folder this user may not enter.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <sqlite3.h>

#include "hardening/sanitized.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(int fd) {
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// orvane on `dir` writing its standard output to `out_fd` (a device or a pipe the test holds).
e2e::Result run_into(const fs::path& dir, const std::vector<std::string>& args, int out_fd,
                     std::optional<e2e::RunAs> as_user = std::nullopt) {
    e2e::RunOptions opts;
    opts.stdout_fd = out_fd;
    opts.as_user = as_user;
    return e2e::orvane(dir, args, opts);
}

class Faults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new e2e::TempDir;
        // Enough routines that `list --json` is far larger than a pipe's buffer.
        e2e::seed(dir_->path(), {"--routines", "3000", "--outputs", "1"});
        // A rollback journal: there a reader's shared lock keeps the app from committing.
        sqlite3* h = nullptr;
        if (sqlite3_open((dir_->path() / "orvane.db").c_str(), &h) == SQLITE_OK)
            sqlite3_exec(h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static const fs::path& dir() { return dir_->path(); }
    static e2e::TempDir* dir_;
};
e2e::TempDir* Faults::dir_ = nullptr;

// ---- output that cannot be written -------------------------------------------------------

TEST_F(Faults, AFullDeviceFailsEveryPrintingCommand) {
    int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full on this system";
    const std::vector<std::vector<std::string>> commands = {
        {"list", "--json"}, {"list"},     {"show", "Morning brief", "--json"}, {"todos"},
        {"agent-docs"},     {"--help"},   {"skill"},
    };
    for (const auto& args : commands) {
        auto o = run_into(dir(), args, full);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_EQ(o.err, "Error: could not write the output: No space left on device\n") << args[0];
    }
    // A command that already failed keeps its own report, and says the output was lost too.
    auto o = run_into(dir(), {"show", "no such routine", "--json"}, full);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("Error: no routine found matching")) << o.err;
    EXPECT_TRUE(o.err.ends_with("Error: could not write the output: No space left on device\n")) << o.err;
    ::close(full);
}

TEST_F(Faults, AClosedStdoutFailsWithItsReason) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"list", "--json"}, {"agent-docs"}}) {
        e2e::RunOptions closed;
        closed.stdout_closed = true;
        auto o = e2e::orvane(dir(), args, closed);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_EQ(o.err, std::string("Error: could not write the output: ") + std::strerror(EBADF) + "\n") << args[0];
    }
}

TEST_F(Faults, AReaderThatLeavesOnPurposeIsNotReported) {
    e2e::RunOptions opts;
    opts.close_stdout_early = true;
    for (const auto& args : std::vector<std::vector<std::string>>{{"list", "--json"}, {"list"}}) {
        auto r = e2e::orvane(dir(), args, opts);
        EXPECT_TRUE(r.status == 0 || r.status == 128 + SIGPIPE) << r.status;
        EXPECT_EQ(r.err, "") << args[0];
    }
}

// ---- a reader that does not read ---------------------------------------------------------

// Commits a change as the app would, waiting at most `wait_ms` for readers to let go.
std::string app_write(const fs::path& db, int wait_ms) {
    sqlite3* h = nullptr;
    std::string error;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) error = sqlite3_errmsg(h);
    else {
        sqlite3_busy_timeout(h, wait_ms);
        char* msg = nullptr;
        if (sqlite3_exec(h, "BEGIN IMMEDIATE; UPDATE routines SET name = name; COMMIT;", nullptr, nullptr, &msg) !=
            SQLITE_OK)
            error = msg ? msg : "?";
        sqlite3_free(msg);
    }
    sqlite3_close(h);
    return error;
}

TEST_F(Faults, AStalledListReaderDoesNotHoldTheDatabase) {
    const fs::path db = dir() / "orvane.db";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    e2e::RunOptions into_pipe;
    into_pipe.stdout_fd = out[1];
    e2e::Running list = e2e::start_orvane(dir(), {"list", "--json"}, into_pipe);
    ::close(out[1]);
    // Once output arrives, nobody reads it: the pipe fills and the writer blocks.
    pollfd p{out[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1) << "no output at all";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto before = std::chrono::steady_clock::now();
    std::string error = app_write(db, 2000);
    const auto took = std::chrono::steady_clock::now() - before;

    std::string text = read_all(out[0]);
    ::close(out[0]);
    auto o = e2e::finish(std::move(list));
    EXPECT_EQ(error, "") << "the app could not write while the list waited on its reader";
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(text.starts_with("[\n  {\n") && text.ends_with("\n  }\n]\n"));
    EXPECT_GT(text.size(), 1u << 20);
}

// ---- an oversized request line -----------------------------------------------------------

TEST_F(Faults, AnOversizedMcpRequestIsRefusedAndTheSessionGoesOn) {
    const std::size_t cap = std::size_t{32} << 20;
    std::string input = R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"todos_add","arguments":{"text":")";
    input.append(cap + (8 << 20), 'q');
    input += "\"}}}\n{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"ping\"}\n";
    e2e::RunOptions opts;
    opts.input = std::move(input);
    auto r = e2e::orvane(dir(), {"mcp"}, opts);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"error\":{\"code\":-32600,\"message\":\"request too large: a request line may hold at most 33554432 "
              "bytes\"},\"id\":3,\"jsonrpc\":\"2.0\"}\n{\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    // The line was skipped, not held: memory stays near the cap, not the line. (Under the
    // sanitizers peak memory is theirs, not the program's.)
    if (!kSanitized) { EXPECT_LT(r.peak_kib, 100 * 1024) << "KiB"; }
}

// ---- a data folder this user may not enter -----------------------------------------------

TEST_F(Faults, AnUnreadableDataFolderIsReportedAsSuch) {
    e2e::TempDir locked;
    const fs::path folder = locked.path() / "data";
    fs::create_directory(folder);
    fs::copy_file(dir() / "orvane.db", folder / "orvane.db");
    ::chmod(folder.c_str(), 0700);
    ::chmod(locked.path().c_str(), 0755);
    std::optional<e2e::RunAs> as_user;
    std::string program = ORVANE_BIN;
    if (::geteuid() == 0) {
        // Root enters any folder: the test runs the program as an unprivileged user instead.
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "running as root and there is no user nobody to drop to";
        as_user = e2e::RunAs{nobody->pw_uid, nobody->pw_gid};
        // The build may lie where nobody cannot go (root's home is mode 700): nobody runs a copy
        // of the program from a folder open to everyone.
        const fs::path bin = locked.path() / "bin";
        fs::create_directory(bin);
        ::chmod(bin.c_str(), 0755);
        program = (bin / "orvane").string();
        fs::copy_file(ORVANE_BIN, program);
        ::chmod(program.c_str(), 0755);
        e2e::RunOptions probe;
        probe.as_user = as_user;
        if (e2e::run(program, {"--version"}, probe).status != 0)
            GTEST_SKIP() << "the user nobody cannot run " << program << " (is " << locked.path()
                         << " or a folder above it closed to others, or mounted noexec?)";
    } else {
        ::chmod(folder.c_str(), 0);
    }
    const std::string denied = std::strerror(EACCES);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"list"}, "Error: database error: cannot read " + (folder / "orvane.db").string() + ": " + denied + "\n"},
        {{"flows", "list"},
         "Error: could not talk to the Orvane app: " + (folder / "cli.sock").string() + ": " + denied + "\n"},
    };
    int null_out = ::open("/dev/null", O_WRONLY);
    for (const auto& c : cases) {
        e2e::RunOptions opts;
        opts.stdout_fd = null_out;
        opts.as_user = as_user;
        opts.env.emplace("ORVANE_DATA_DIR", folder.string());
        auto o = e2e::run(program, c.args, opts);
        EXPECT_EQ(o.status, 1) << c.args[0];
        EXPECT_EQ(o.err, c.err) << c.args[0];
    }
    ::close(null_out);
    ::chmod(folder.c_str(), 0700);
}

}  // namespace
