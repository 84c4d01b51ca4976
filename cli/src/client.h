#pragma once
// The connection to the running app: one request line out, one response line back,
// each exchange bounded by a total deadline counted from the moment the request is sent.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <nlohmann/json.hpp>

#include "paths.h"
#include "protocol.h"

namespace orvane {

class ClientError {
public:
    struct NotRunning {};
    struct UnknownCommand { std::string tag; };
    struct Timeout { std::uint64_t seconds = 0; };
    struct App { std::string text; };
    struct Paths { PathsError error; };
    struct Io { std::string detail; };  // the system's description of what went wrong
    struct Encode { std::string detail; };
    struct BadResponse { std::string detail; };
    // The app took the request, then closed the connection without answering. `check` is
    // the command that shows whether the change went through; empty for a request that
    // changes nothing.
    struct Closed { std::string check; };
    // The data folder or the process on the socket is another user's; `detail` says which.
    struct Untrusted { std::string detail; };
    // After the handshake, the app closed the connection before the request had gone out
    // whole, so it never got a request to act on. `bytes` is the request line's size.
    struct ClosedWhileSending { std::size_t bytes = 0; };
    // The caller gave the wait up (see cancel_token.h); the app may have acted on the request.
    struct Cancelled {};

    std::variant<NotRunning, UnknownCommand, Timeout, App, Paths, Io, Encode, BadResponse, Closed, Untrusted,
                 ClosedWhileSending, Cancelled>
        value;

    template <class T>
    bool is() const noexcept { return std::holds_alternative<T>(value); }

    // The user-facing sentence.
    std::string message() const;
};

// The most one answer line from the app may hold: 128 MiB. The largest thing an answer
// carries is a run's output text or a connected service's result, megabytes at most (the
// scale data set's extreme output is 50 MB); past the cap the answer is refused unread.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{128} << 20;

// How long one "second" of a deadline lasts, and the answer cap. Real use takes the
// defaults; tests shorten them so no test waits out a real 5-second deadline.
struct ClientLimits {
    std::chrono::milliseconds second{1000};
    std::size_t max_answer = kMaxAnswerBytes;
};

class Client {
public:
    // Connects to the app's socket in the data directory and introduces this program.
    static std::expected<Client, ClientError> connect();
    // Same, to the socket at `socket_path`.
    static std::expected<Client, ClientError> connect(const std::filesystem::path& socket_path,
                                                      ClientLimits limits = {});

    Client(Client&& other) noexcept;
    Client& operator=(Client&& other) noexcept;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client();

    // Sends `command` as the next request and waits up to `deadline_secs` for its answer, in
    // all: the wait is counted from the request, not from the last byte received.
    // Returns the answer's `data` (null when missing).
    std::expected<nlohmann::json, ClientError> call_with_timeout(const RequestCommand& command,
                                                                 std::uint64_t deadline_secs);
    // Same, with the command's usual deadline (5, 120 or 600 seconds).
    std::expected<nlohmann::json, ClientError> call(const RequestCommand& command) {
        return call_with_timeout(command, command.deadline_secs());
    }

private:
    using Clock = std::chrono::steady_clock;
    Client(int fd, ClientLimits limits) : fd_(fd), limits_(limits) {}
    std::expected<void, ClientError> send_line(const std::string& line, Clock::time_point deadline,
                                               std::uint64_t deadline_secs);
    std::expected<std::string, ClientError> read_line(Clock::time_point deadline, std::uint64_t deadline_secs);
    Clock::time_point deadline_after(std::uint64_t secs) const;

    int fd_ = -1;
    ClientLimits limits_;
    std::string buffer_;  // bytes received beyond the last line handed out
    std::uint64_t next_id_ = 0;
};

// The ClientError for a failed socket operation; `deadline_secs` is the wait that applied.
ClientError map_io_error(std::error_code error, std::uint64_t deadline_secs);

// The command that shows whether a request with this `cmd` tag made its change; empty for
// requests that change nothing.
std::string change_check_command(std::string_view tag);

// The tag the app rejected as unknown, when `text` is its parser's "unknown variant"
// complaint about the very tag `request` carried; otherwise nothing.
std::optional<std::string> unknown_command(std::string_view text, const Request& request);

}  // namespace orvane
