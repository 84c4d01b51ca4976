#include "output_spool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "output.h"
#include "output_status.h"

namespace orvane {

namespace {

// Writes as much of `text` as the pipe or socket `fd` takes without waiting. Its open file may
// be shared with other processes, so it is non-blocking only for these writes, with signals
// held meanwhile so none can end the program between setting the flag and clearing it (one
// that arrives is delivered just after). Returns the bytes written; a failed write is noted as
// stdout's failure and ends the passing, as a failed stdio write does.
std::size_t write_without_waiting(int fd, std::string_view text, bool& failed) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    const int flags = ::fcntl(fd, F_GETFL);
    const bool set = flags >= 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    std::size_t done = 0;
    if (set || (flags >= 0 && (flags & O_NONBLOCK) != 0)) {
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                note_stdout_failure(errno);
                failed = true;
            }
            break;
        }
    }
    const int saved = errno;
    if (set) ::fcntl(fd, F_SETFL, flags);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
    return done;
}

// A long output reaches its reader sooner through a larger pipe: fewer turns of filling it and
// waiting for it to be emptied. Grown, never shrunk, once the output is long, and only as far as
// the system lets any user (a refusal leaves it as it was). Elsewhere the pipe keeps the size the
// system gives it.
void grow_pipe(int fd) {
#if defined(F_GETPIPE_SZ) && defined(F_SETPIPE_SZ)
    constexpr int kPipeBytes = 1 << 20;
    const int now = ::fcntl(fd, F_GETPIPE_SZ);
    if (now >= 0 && now < kPipeBytes) (void)::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
#else
    (void)fd;
#endif
}

}  // namespace

OutputSpool::~OutputSpool() {
    close_file();
    if (line_open_ && !stdout_failed()) out("\n");
}

void OutputSpool::close_file() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void OutputSpool::decide() {
    const Io& io = current_io();
    passing_ = Passing::Held;
    if (io.out_is_terminal || stdout_failed()) return;
    struct stat st {};
    const int fd = ::fileno(io.out);
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) {
        // A file or a device that is not a terminal (/dev/null) takes every write at once.
        passing_ = Passing::Blocking;
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        passing_ = Passing::Nonblocking;
        // What stdio holds goes first, so the bytes stay in order.
        if (std::fflush(io.out) != 0) passing_ = Passing::Held;
    }
}

// Sends the front of `text` that the reader takes now, and removes it from `text`.
void OutputSpool::pass(std::string_view& text) {
    if (text.empty()) return;
    std::size_t n = 0;
    if (passing_ == Passing::Blocking) {
        out(text);
        n = text.size();
    } else {
        const int fd = ::fileno(current_io().out);
        if (!pipe_grown_ && text.size() >= kLongOutput) {
            pipe_grown_ = true;
            grow_pipe(fd);
        }
        bool failed = false;
        n = write_without_waiting(fd, text, failed);
        if (failed) passing_ = Passing::Held;
    }
    if (n > 0) {
        passed_ += n;
        line_open_ = text[n - 1] != '\n';
    }
    text.remove_prefix(n);
}

void OutputSpool::write(std::string_view text) {
    if (text.empty() || file_errno_ != 0) return;
    if (passing_ == Passing::Undecided) decide();
    // Nothing may overtake what is held; once the file holds some, all waits for the release.
    if (passing_ != Passing::Held && !file_) {
        if (sent_ < memory_.size()) {
            std::string_view waiting(memory_.data() + sent_, memory_.size() - sent_);
            pass(waiting);
            sent_ = memory_.size() - waiting.size();
            if (sent_ == memory_.size()) memory_.clear(), sent_ = 0;
        }
        if (sent_ == memory_.size()) pass(text);
        if (text.empty()) return;
    }
    hold(text);
}

void OutputSpool::hold(std::string_view text) {
    if (!file_ && sent_ > 0) {
        memory_.erase(0, sent_);
        sent_ = 0;
    }
    if (!file_ && (no_file_ || memory_.size() + text.size() <= memory_bytes_)) {
        memory_ += text;
        return;
    }
    if (!file_) {
        file_ = std::tmpfile();
        if (!file_) {
            // Holding it all beats failing the command.
            no_file_ = true;
            memory_ += text;
            return;
        }
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) file_errno_ = errno != 0 ? errno : EIO;
}

std::expected<void, std::string> OutputSpool::release(Text text) {
    auto write = text == Text::Styled ? out_styled : out;
    auto failed = [this](int e) {
        close_file();
        memory_.clear();
        sent_ = 0;
        line_open_ = false;
        return std::unexpected(fmt::format("could not hold the output in a temporary file: {}", std::strerror(e)));
    };
    if (file_errno_ != 0) return failed(file_errno_);
    if (file_) {
        errno = 0;
        if (std::fflush(file_) != 0) return failed(errno != 0 ? errno : EIO);
        std::rewind(file_);
    }
    write(std::string_view(memory_).substr(sent_));
    memory_.clear();
    memory_.shrink_to_fit();
    sent_ = 0;
    line_open_ = false;  // the whole output is out: its end is the command's
    if (!file_) return {};
    std::vector<char> chunk(1 << 16);
    for (;;) {
        std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
        if (n > 0) write(std::string_view(chunk.data(), n));
        if (n < chunk.size()) break;
    }
    const bool read_failed = std::ferror(file_) != 0;
    const int e = errno;
    close_file();
    if (read_failed) return std::unexpected(fmt::format("could not read the output back from its temporary file: {}",
                                                        std::strerror(e != 0 ? e : EIO)));
    return {};
}

}  // namespace orvane
