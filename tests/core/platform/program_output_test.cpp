// Running real programs: output read whole, exit statuses and signals told apart, programs
// that cannot start reported, and no child left unreaped. Then ps and lsof themselves.
#include "program_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include "claude_sessions.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// No child of this process is left to reap.
bool no_children_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(RunProgram, ReadsAllOutputAndTheExitStatus) {
    // Far more than a pipe holds: the reader must keep draining while the program writes.
    auto big = run_program({"head", "-c", "1000000", "/dev/zero"});
    ASSERT_TRUE(big) << big.error();
    EXPECT_TRUE(big->success);
    EXPECT_EQ(big->status, "0");
    EXPECT_EQ(big->out.size(), 1000000u);

    // Arguments reach the program as they are: no shell between.
    auto echoed = run_program({"printf", "%s|", "a b", "$HOME", "*", "; exit 3"});
    ASSERT_TRUE(echoed) << echoed.error();
    EXPECT_EQ(echoed->out, "a b|$HOME|*|; exit 3|");

    auto failed = run_program({"sh", "-c", "echo partial; echo noise >&2; exit 3"});
    ASSERT_TRUE(failed) << failed.error();
    EXPECT_FALSE(failed->success);
    EXPECT_EQ(failed->status, "3");
    EXPECT_EQ(failed->out, "partial\n");  // standard error is not mixed in

    auto killed = run_program({"sh", "-c", "kill -9 $$"});
    ASSERT_TRUE(killed) << killed.error();
    EXPECT_FALSE(killed->success);
    EXPECT_EQ(killed->status, "signal 9");

    EXPECT_TRUE(no_children_left());
}

TEST(RunProgram, ProgramsThatCannotStart) {
    auto missing = run_program({"orvane-no-such-program-here"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    EXPECT_FALSE(run_program({}));
    EXPECT_FALSE(run_program({""}));
    EXPECT_TRUE(no_children_left());
}

TEST(RunProgram, SetsVariablesForTheChildOnly) {
    orvane::testing::ScopedEnv env;
    env.set("ORVANE_TEST_KEPT", "kept");
    env.set("ORVANE_TEST_SET", "before");
    env.set("ORVANE_TEST_NEW", std::nullopt);
    auto ran = run_program({"sh", "-c", R"(printf '%s|%s|%s|' "$ORVANE_TEST_KEPT" "$ORVANE_TEST_SET" "$ORVANE_TEST_NEW"; env | grep -c '^ORVANE_TEST_SET=')"},
                           {{"ORVANE_TEST_SET", "after"}, {"ORVANE_TEST_NEW", "new"}});
    ASSERT_TRUE(ran) << ran.error();
    // Replaced, not doubled; the rest of the environment is passed on.
    EXPECT_EQ(ran->out, "kept|after|new|1\n");
    EXPECT_STREQ(std::getenv("ORVANE_TEST_SET"), "before");
    EXPECT_EQ(std::getenv("ORVANE_TEST_NEW"), nullptr);
    // A variable whose name only starts like a set one stays.
    env.set("ORVANE_TEST_SETX", "other");
    auto prefix = run_program({"sh", "-c", R"(printf '%s' "$ORVANE_TEST_SETX")"}, {{"ORVANE_TEST_SET", "after"}});
    ASSERT_TRUE(prefix) << prefix.error();
    EXPECT_EQ(prefix->out, "other");
}

TEST(RunProgram, StandardInputIsEmpty) {
    // A program that reads its input must not hang on the test's terminal.
    auto cat = run_program({"cat"});
    ASSERT_TRUE(cat) << cat.error();
    EXPECT_EQ(cat->out, "");
}

// ps and lsof as they are on this machine.
TEST(RunPs, ListsThisProcess) {
    auto ps = run_ps();
    ASSERT_TRUE(ps) << ps.error().message();
    bool found = false;
    std::string_view text = *ps;
    while (!text.empty() && !found) {
        auto nl = text.find('\n');
        auto row = parse_ps_row(text.substr(0, nl));
        found = row && row->pid == ::getpid() && row->args.find("core_tests") != std::string::npos &&
                parse_etime(row->etime).has_value();
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    EXPECT_TRUE(found) << *ps;
    EXPECT_TRUE(no_children_left());
}

class FakePath : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.path();
        env_.set("PATH", dir_.string());
    }
    void script(const std::string& name, const std::string& body) {
        const fs::path p = dir_ / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    orvane::testing::TempDir temp_{"orvane-path"};
    fs::path dir_;
    orvane::testing::ScopedEnv env_;
};

TEST_F(FakePath, PsMissingOrFailing) {
    auto missing = run_ps();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "could not list processes: No such file or directory");

    script("ps", "echo '  1 00:01 0.0 ttys001 claude'; exit 1");
    auto failing = run_ps();
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().message(), "could not list processes: ps exited with 1");

    // The listing's bytes arrive as valid UTF-8 whatever ps printed.
    script("ps", R"(printf '  7 00:01 0.0 ttys001 claude \377\n')");
    auto odd = run_ps();
    ASSERT_TRUE(odd) << odd.error().message();
    EXPECT_EQ(*odd, "  7 00:01 0.0 ttys001 claude \xEF\xBF\xBD\n");
}

TEST_F(FakePath, PsAndLsofAskForWholeLinesInTheCLocale) {
    // As under a comma-decimal locale: ps and lsof must still print "0.7" and ASCII.
    env_.set("LC_ALL", "de_DE.UTF-8");
    script("ps", R"([ "$*" = "-ww -Ao pid=,etime=,pcpu=,tty=,args=" ] || exit 7; [ "$LC_ALL" = C ] || exit 8
echo '  5 00:01 0.7 ttys001 claude')");
    script("lsof", R"([ "$LC_ALL" = C ] || exit 8; printf 'p5\nfcwd\nn/work/here\n')");
    auto ps = run_ps();
    auto cwd = read_process_cwd(5);
    ASSERT_TRUE(ps) << ps.error().message();
    EXPECT_EQ(*ps, "  5 00:01 0.7 ttys001 claude\n");
    EXPECT_EQ(cwd, "/work/here");
}

TEST_F(FakePath, LsofMissingFailingOrSilent) {
    EXPECT_FALSE(read_process_cwd(1));  // no lsof at all

    // lsof's arguments, and a folder reported despite a failing status.
    script("lsof", R"([ "$*" = "-a -p 4242 -d cwd -Fn" ] || exit 9; printf 'p4242\nfcwd\nn/work/here\n'; exit 1)");
    EXPECT_EQ(read_process_cwd(4242), "/work/here");
    EXPECT_FALSE(read_process_cwd(4243));
}

// A program of the same name in the current folder, and under a relative folder, must never
// be the one that runs: only absolute PATH entries are searched.
TEST_F(FakePath, OnlyAbsolutePathEntriesAreSearched) {
    struct Cwd {
        fs::path before = fs::current_path();
        ~Cwd() { fs::current_path(before); }
    } restore;
    fs::create_directories(dir_ / "here" / "bin");
    fs::create_directories(dir_ / "abs");
    auto tool = [&](const fs::path& p, const std::string& says) {
        std::ofstream(p) << "#!/bin/sh\necho " << says << "\n";
        fs::permissions(p, fs::perms::owner_all);
    };
    for (const char* name : {"ps", "orvane-tool"}) {
        tool(dir_ / "here" / name, "planted");
        tool(dir_ / "here" / "bin" / name, "planted");
        tool(dir_ / "abs" / name, "real");
    }
    fs::current_path(dir_ / "here");
    const std::string abs = (dir_ / "abs").string();
    struct Case {
        std::string path;
        std::string says;  // "" when nothing may run
    };
    const std::vector<Case> cases = {
        {":" + abs, "real"},      {"." + std::string(":") + abs, "real"}, {"bin:" + abs, "real"},
        {"./bin:" + abs, "real"}, {abs + ":", "real"},                    {abs + "/", "real"},
        {"", ""},                 {":", ""},                              {".:bin", ""},
    };
    for (const auto& c : cases) {
        env_.set("PATH", c.path);
        auto ran = run_program({"orvane-tool"});
        if (c.says.empty()) {
            ASSERT_FALSE(ran) << c.path;
            EXPECT_EQ(ran.error(), "No such file or directory") << c.path;
        } else {
            ASSERT_TRUE(ran) << c.path << ": " << ran.error();
            EXPECT_EQ(ran->out, c.says + "\n") << c.path;
        }
    }
    // ps itself, as `claude sessions` runs it.
    env_.set("PATH", ":" + abs);
    auto ps = run_ps();
    ASSERT_TRUE(ps) << ps.error().message();
    EXPECT_EQ(*ps, "real\n");
    // A file that may not be run is skipped for a later one, and named when it is the only one.
    fs::permissions(dir_ / "abs" / "orvane-tool", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(find_program("orvane-tool", abs.c_str()).error(), EACCES);
    EXPECT_EQ(find_program("orvane-tool", (abs + ":" + (dir_ / "here" / "bin").string()).c_str()).value(),
              (dir_ / "here" / "bin" / "orvane-tool").string());
    // A name with a folder in it is the caller's own choice, used as it is.
    EXPECT_EQ(find_program("./bin/orvane-tool", "").value(), "./bin/orvane-tool");
}

TEST(ReadProcessCwd, ThisProcessWhenLsofIsThere) {
    if (!run_program({"lsof", "-v"})) GTEST_SKIP() << "lsof is not installed";
    auto cwd = read_process_cwd(::getpid());
    if (!cwd) GTEST_SKIP() << "lsof cannot see this process here";
    EXPECT_EQ(fs::path(*cwd), fs::current_path());
}

}  // namespace
