#include "support/run_in_memory.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "cli.h"
#include "io.h"
#include "output_status.h"

namespace orvane::testing {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Unnamed temporary files rather than memory streams: they have descriptors, which the
// readers of standard input that read(2) directly need.
File temporary_file() {
    File f(std::tmpfile());
    if (!f) throw std::runtime_error("run_orvane: no temporary file");
    return f;
}

std::string read_back(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[1 << 14];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    return text;
}

}  // namespace

RunResult run_with_io(const std::function<int()>& body, const RunInput& input) {
    File in = temporary_file(), out = temporary_file(), err = temporary_file();
    if (!input.stdin_text.empty()) std::fwrite(input.stdin_text.data(), 1, input.stdin_text.size(), in.get());
    std::fflush(in.get());
    std::rewind(in.get());

    Io io;
    io.in = in.get();
    io.out = out.get();
    io.err = err.get();
    io.in_is_terminal = input.stdin_is_terminal;
    io.out_is_terminal = input.stdout_is_terminal;
    io.err_is_terminal = input.stderr_is_terminal;
    io.columns = input.columns;

    RunResult r;
    {
        IoScope scope(io);
        reset_output_status();
        r.status = body();
    }
    r.out = read_back(out.get());
    r.err = read_back(err.get());
    return r;
}

RunResult run_orvane(const std::vector<std::string>& args, const RunInput& input) {
    std::vector<std::string> owned{"orvane"};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    // cli_main makes the Io it is given current itself; handing it the scope's is the same.
    return run_with_io([&] { return cli_main(static_cast<int>(owned.size()), argv.data(), current_io()); }, input);
}

}  // namespace orvane::testing
