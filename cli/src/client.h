#pragma once
// The connection to the running app: one request line out, one response line back,
// each exchange bounded by the socket's send and receive timeouts.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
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

    std::variant<NotRunning, UnknownCommand, Timeout, App, Paths, Io, Encode, BadResponse> value;

    template <class T>
    bool is() const noexcept { return std::holds_alternative<T>(value); }

    // The user-facing sentence.
    std::string message() const;
};

class Client {
public:
    // Connects to the app's socket in the data directory and introduces this program.
    static std::expected<Client, ClientError> connect();
    // Same, to the socket at `socket_path`.
    static std::expected<Client, ClientError> connect(const std::filesystem::path& socket_path);

    Client(Client&& other) noexcept;
    Client& operator=(Client&& other) noexcept;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client();

    // Sends `command` as the next request and waits up to `deadline_secs` for its answer.
    // Returns the answer's `data` (null when missing).
    std::expected<nlohmann::json, ClientError> call_with_timeout(const RequestCommand& command,
                                                                 std::uint64_t deadline_secs);
    // Same, with the command's usual deadline (5, 120 or 600 seconds).
    std::expected<nlohmann::json, ClientError> call(const RequestCommand& command) {
        return call_with_timeout(command, command.deadline_secs());
    }

private:
    explicit Client(int fd) : fd_(fd) {}
    std::expected<void, ClientError> send_line(const std::string& line);
    std::expected<std::string, ClientError> read_line(std::uint64_t deadline_secs);

    int fd_ = -1;
    std::string buffer_;  // bytes received beyond the last line handed out
    std::uint64_t next_id_ = 0;
};

// The ClientError for a failed socket operation; `deadline_secs` is the wait that applied.
ClientError map_io_error(std::error_code error, std::uint64_t deadline_secs);

// The tag the app rejected as unknown, when `text` is its parser's "unknown variant"
// complaint about the very tag `request` carried; otherwise nothing.
std::optional<std::string> unknown_command(std::string_view text, const Request& request);

}  // namespace orvane
