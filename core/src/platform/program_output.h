#pragma once
// Running another program (found on PATH, started without a shell) and collecting what it
// writes on standard output. Its standard input and standard error are /dev/null.
#include <expected>
#include <string>
#include <vector>

namespace orvane {

struct ProgramOutput {
    std::string out;  // standard output, every byte, undecoded
    // How the program ended: "0" for success, the exit status otherwise ("1"), or
    // "signal 9" when a signal ended it.
    bool success = false;
    std::string status;
};

// One environment variable set for the child only: name and value.
struct EnvSetting {
    std::string name;
    std::string value;
};

// The file `name` names: `name` itself when it holds a "/", else the first executable file of
// that name in an absolute entry of `path_value` (a PATH; unset: "/usr/bin:/bin"). Empty and
// relative entries are skipped: they mean the current folder, where anyone may have put a
// program of that name. Fails with errno's code (ENOENT, or EACCES when only files that may
// not be run were found).
std::expected<std::string, int> find_program(const std::string& name, const char* path_value);

// Runs `argv` (argv[0] is looked up with find_program on this process's PATH), reads its output to the end and waits for it,
// so no zombie is left behind. Fails with the system's error text when it cannot be started.
// The child gets this process's environment with `env` set on top of it.
std::expected<ProgramOutput, std::string> run_program(const std::vector<std::string>& argv,
                                                      const std::vector<EnvSetting>& env = {});

}  // namespace orvane
