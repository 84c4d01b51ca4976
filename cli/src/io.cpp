/*
 * Settles which streams a command uses and how wide its tables may be. IoScope puts an Io in a
 * per-thread pointer that current_io reads; with none set, the process's own streams are asked.
 * FileOstream passes stream output on to a FILE*.
 */
#include "io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvane {

namespace {

constexpr std::size_t kFallbackColumns = 80;

std::size_t process_columns() {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    if (const char* cols = std::getenv("COLUMNS"); cols && *cols) {
        char* end = nullptr;
        long n = std::strtol(cols, &end, 10);
        // "120" is taken, while "120x" stops strtol at the x and falls back to 80.
        if (*end == '\0' && n > 0 && n < 100000) return static_cast<std::size_t>(n);
    }
    return kFallbackColumns;
}

thread_local const Io* t_current = nullptr;

}  // namespace

bool ensure_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, so `fd` itself: the ones below it are open by now.
        int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held < 0) return false;
        if (held != fd) {
            if (::dup2(held, fd) != fd) return false;
            ::close(held);
        }
    }
    return true;
}

Io Io::process() {
    Io io;
    io.in_is_terminal = isatty(STDIN_FILENO) == 1;
    io.out_is_terminal = isatty(STDOUT_FILENO) == 1;
    io.err_is_terminal = isatty(STDERR_FILENO) == 1;
    io.columns = process_columns();
    return io;
}

const Io& current_io() {
    if (t_current) return *t_current;
    thread_local Io fallback;
    // The next call on this thread overwrites the same object, so a reference kept from outside
    // any scope can change under its holder.
    fallback = Io::process();
    return fallback;
}

// Points at its own copy, so the caller's Io may go away first. Scopes nest, and must end in
// reverse order on the thread that made them.
IoScope::IoScope(const Io& io) : io_(io), previous_(t_current) { t_current = &io_; }
IoScope::~IoScope() { t_current = previous_; }

// The base is built before buf_, so it starts without a buffer; rdbuf then attaches it and clears
// the badbit that the null buffer set.
FileOstream::FileOstream(std::FILE* f) : std::ostream(nullptr), buf_(f) { rdbuf(&buf_); }

FileOstream::Buf::int_type FileOstream::Buf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, f_) == EOF ? traits_type::eof() : c;
}

// A short count from fwrite is what makes the stream set badbit.
std::streamsize FileOstream::Buf::xsputn(const char* s, std::streamsize n) {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), f_));
}

int FileOstream::Buf::sync() { return std::fflush(f_) == 0 ? 0 : -1; }

}  // namespace orvane
