#pragma once
// Giving up a wait on the app from another thread. The client's waits watch the token set for
// their thread, and cancelling it wakes them at once, so the call returns and its connection is
// closed. Only `orvane mcp` sets one (for the calls it runs beside its loop); the command line
// never does, and without a token the client behaves as it always has.
#include <atomic>
#include <expected>
#include <memory>
#include <string>

namespace orvane {

class CancelToken {
public:
    // A token not yet cancelled; the system's reason when it cannot make its wake-up pipe.
    static std::expected<std::shared_ptr<CancelToken>, std::string> create();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // Safe from any thread, any number of times.
    void cancel() noexcept;
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
    // Readable once cancelled, for poll() beside the socket.
    int wait_fd() const noexcept { return read_fd_; }

private:
    CancelToken(int read_fd, int write_fd) : read_fd_(read_fd), write_fd_(write_fd) {}
    int read_fd_;
    int write_fd_;
    std::atomic<bool> cancelled_{false};
};

// The token the calling thread's app exchanges obey; nullptr when none is set.
CancelToken* current_cancel_token() noexcept;

// Sets the calling thread's token for its lifetime.
class ScopedCancelToken {
public:
    explicit ScopedCancelToken(CancelToken* token) noexcept;
    ~ScopedCancelToken();
    ScopedCancelToken(const ScopedCancelToken&) = delete;
    ScopedCancelToken& operator=(const ScopedCancelToken&) = delete;

private:
    CancelToken* previous_;
};

}  // namespace orvane
