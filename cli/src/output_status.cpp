#include "output_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "io.h"

namespace orvane {

namespace {
int g_stdout_errno = 0;
}  // namespace

void note_stdout_failure(int error) {
    if (g_stdout_errno == 0) g_stdout_errno = error != 0 ? error : EIO;
}

bool stdout_failed() { return g_stdout_errno != 0; }

void reset_output_status() { g_stdout_errno = 0; }

int finish_output(int status) {
    const Io& io = current_io();
    errno = 0;
    if (std::fflush(io.out) != 0) note_stdout_failure(errno);
    // std::cout shares stdout's buffer; a failure there shows as the stream's error flag.
    if (!stdout_failed() && (std::ferror(io.out) || (io.out == stdout && std::cout.bad()))) note_stdout_failure(EIO);
    if (!stdout_failed()) return status;
    // The reader went away on purpose (`orvane list | head -1`): nothing to report.
    if (g_stdout_errno == EPIPE) return status;
    std::string text = std::string("Error: could not write the output: ") + std::strerror(g_stdout_errno) + "\n";
    std::fwrite(text.data(), 1, text.size(), io.err);
    std::fflush(io.err);
    return 1;
}

void output_failure_reported() {
    g_stdout_errno = 0;
    const Io& io = current_io();
    std::clearerr(io.out);
    if (io.out == stdout) std::cout.clear();
}

}  // namespace orvane
