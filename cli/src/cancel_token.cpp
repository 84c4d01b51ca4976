/*
 * Lets one thread wake another that is polling, by way of a pipe. cancel() sets a flag and then
 * writes a byte, which makes the descriptor from wait_fd() readable. Each thread keeps its own
 * current token pointer, which a ScopedCancelToken swaps in and later puts back, without owning
 * the token.
 */
#include "cancel_token.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane {

namespace {

thread_local CancelToken* t_cancel_token = nullptr;

// Close-on-exec for both ends, and a write end that never blocks: one byte is all a wake needs.
bool prepare_wake_pipe(const int fds[2]) {
    for (int i = 0; i < 2; ++i)
        if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) return false;
    int flags = ::fcntl(fds[1], F_GETFL);
    return flags >= 0 && ::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

std::expected<std::shared_ptr<CancelToken>, std::string> CancelToken::create() {
    int fds[2];
    if (::pipe(fds) != 0) return std::unexpected(std::string(std::strerror(errno)));
    if (!prepare_wake_pipe(fds)) {
        // Copied before the closes, which could overwrite errno.
        std::string reason = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return std::unexpected(reason);
    }
    return std::shared_ptr<CancelToken>(new CancelToken(fds[0], fds[1]));
}

CancelToken::~CancelToken() {
    ::close(read_fd_);
    ::close(write_fd_);
}

void CancelToken::cancel() noexcept {
    // Just the first call gets past this, so one byte at most is written, and the flag is already
    // set when a waiter wakes.
    if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
    const char byte = 1;
    ssize_t n;
    do n = ::write(write_fd_, &byte, 1);
    while (n < 0 && errno == EINTR);
}

CancelToken* current_cancel_token() noexcept { return t_cancel_token; }

ScopedCancelToken::ScopedCancelToken(CancelToken* token) noexcept : previous_(t_cancel_token) {
    t_cancel_token = token;
}

ScopedCancelToken::~ScopedCancelToken() { t_cancel_token = previous_; }

}  // namespace orvane
