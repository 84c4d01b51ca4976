#pragma once
// Running the built programs as a user would: arguments, environment, stdin in; status,
// stdout and stderr out. Shared by the end-to-end tests.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "support/temp_dir.h"

namespace e2e {

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    long peak_kib = 0;  // the child's peak resident memory
};

// Another user to run the program as (the test must be root to switch).
struct RunAs {
    uid_t uid;
    gid_t gid;
};

struct RunOptions {
    std::map<std::string, std::string> env{};  // added to (or replacing) the inherited environment
    std::vector<std::string> unset{};          // removed from it
    std::optional<std::string> input{};        // stdin; /dev/null when absent
    bool stdin_pipe = false;                   // stdin is a pipe the test writes itself (Running::in_fd)
    bool close_stdout_early = false;           // reader goes away after the first bytes
    bool stdout_closed = false;                // the program starts with no standard output at all
    bool stderr_closed = false;                // nor standard error (`err` stays empty)
    // The program's standard output is this descriptor (a device such as /dev/full, or a pipe the
    // test reads or leaves unread itself) and `out` stays empty; -1: captured.
    int stdout_fd = -1;
    std::optional<RunAs> as_user{};
};

// A program started and not yet waited for, so a test can act while it runs.
struct Running {
    pid_t pid = -1;
    int in_fd = -1;   // the write end of stdin with RunOptions::stdin_pipe; the test closes it
    int out_fd = -1;  // -1 when standard output is not captured
    int err_fd = -1;
    bool close_stdout_early = false;
    std::thread feeder;  // writes the input, so a large one cannot block against full output pipes
};
Running start(const std::string& program, const std::vector<std::string>& args, const RunOptions& opts = {});
// Reads what is left of the captured output and waits for the program to end.
Result finish(Running running);

Result run(const std::string& program, const std::vector<std::string>& args, const RunOptions& opts = {});
// orvane with ORVANE_DATA_DIR set to `data_dir`.
Result orvane(const std::filesystem::path& data_dir, const std::vector<std::string>& args, RunOptions opts = {});
Running start_orvane(const std::filesystem::path& data_dir, const std::vector<std::string>& args, RunOptions opts = {});

// orvane on a pseudo-terminal: standard input on it, for the prompts that ask only a person at a
// terminal, and standard error or all of the output on it too when asked.
struct TerminalOptions {
    std::string typed{};              // what the person types
    std::string after{};              // typed once standard error shows this; empty: typed ahead
    bool stderr_on_terminal = false;  // then `err` is what the terminal showed
    // Standard output and error both on the terminal, `columns` wide and raw (no "\n" to "\r\n",
    // no echo), so `out` is every byte the program wrote there, as written. COLUMNS is unset: the
    // window alone gives the width.
    bool output_on_terminal = false;
    unsigned short columns = 80;
    std::map<std::string, std::string> env{};  // added to (or replacing) the inherited environment
};
// orvane with ORVANE_DATA_DIR set to `data_dir` and standard input on a terminal; what is not on
// the terminal is captured.
Result orvane_at_terminal(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
                          const TerminalOptions& terminal);

// A fresh temporary directory, removed when the object goes.
using TempDir = orvane::testing::TempDir;

// Seeds `dir` with the stand-in's sample data; fails the calling test on error.
void seed(const std::filesystem::path& dir, const std::vector<std::string>& extra = {});

// The stand-in app answering on `dir`/cli.sock for the object's lifetime.
class StandinApp {
public:
    explicit StandinApp(const std::filesystem::path& dir);
    ~StandinApp();
    StandinApp(const StandinApp&) = delete;
    StandinApp& operator=(const StandinApp&) = delete;
    bool ready() const { return pid_ > 0; }
    // Sends `signal` and waits for the stand-in to end: its exit status, or 128 + the signal
    // that ended it; -1 when it was not running.
    int stop(int signal);

private:
    int pid_ = -1;
};

// Whether `id` is a random (version 4) UUID in lower case, as the app makes new ids.
bool is_uuid_v4(const std::string& id);

// The local date `days` from today (YYYY-MM-DD), as the app writes to-do due dates.
std::string local_date(int days);

}  // namespace e2e
