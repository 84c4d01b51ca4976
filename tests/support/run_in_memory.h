#pragma once
// Runs the program inside the test process with streams of its own: standard input from a
// string, standard output and error into strings, and the terminal state as the test says.
// Nothing of the process's own descriptors is touched.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {

struct RunInput {
    std::string stdin_text;
    bool stdin_is_terminal = false;
    bool stdout_is_terminal = false;
    bool stderr_is_terminal = false;
    std::size_t columns = 0;  // the terminal's width; 0 = none known
};

struct RunResult {
    int status = 0;
    std::string out;
    std::string err;
};

// `args` without the program's name.
RunResult run_orvane(const std::vector<std::string>& args, const RunInput& input = {});

// Runs `body` with the same kind of streams as its current Io, for a test of one printer or
// one command function below the parser; its return value is the status.
RunResult run_with_io(const std::function<int()>& body, const RunInput& input = {});

}  // namespace orvane::testing
