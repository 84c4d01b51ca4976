#pragma once
// Running the built programs as a user would: arguments, environment, stdin in; status,
// stdout and stderr out. Shared by the end-to-end tests.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace e2e {

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    long peak_kib = 0;  // the child's peak resident memory
};

struct RunOptions {
    std::map<std::string, std::string> env;  // added to (or replacing) the inherited environment
    std::vector<std::string> unset;          // removed from it
    std::optional<std::string> input;        // stdin; /dev/null when absent
    bool close_stdout_early = false;         // reader goes away after the first bytes
    bool stdout_closed = false;              // the program starts with no standard output at all
};

Result run(const std::string& program, const std::vector<std::string>& args, const RunOptions& opts = {});
// orvane with ORVANE_DATA_DIR set to `data_dir`.
Result orvane(const std::filesystem::path& data_dir, const std::vector<std::string>& args, RunOptions opts = {});

// Standard input on a pseudo-terminal, for the prompts that ask only a person at a terminal.
struct TerminalInput {
    std::string typed;             // what the person types
    std::string after;             // typed once standard error shows this; empty: typed ahead
    bool stderr_on_terminal = false;  // then `err` is what the terminal showed
};
// orvane with ORVANE_DATA_DIR set to `data_dir` and standard input on a terminal; standard
// output (and standard error, unless on the terminal) captured.
Result orvane_at_terminal(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
                          const TerminalInput& input);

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

private:
    int pid_ = -1;
};

// Whether `id` is a random (version 4) UUID in lower case, as the app makes new ids.
bool is_uuid_v4(const std::string& id);

// The local date `days` from today (YYYY-MM-DD), as the app writes to-do due dates.
std::string local_date(int days);

}  // namespace e2e
