#pragma once
// The running app as the operations see it: one request in, the answer's data or the client's
// typed error out. Commands and MCP tools reach the app only through an AppPort, so a test can
// put a recording port in its place and never open a socket.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "client.h"
#include "protocol.h"

namespace orvane {

// One connection to the app, held open: its requests go one after another on it. For a change
// that must act on what an earlier answer named (the snippet a prompt showed is the one
// deleted), and for a caller that must do something once the app is reached and before it sends.
class AppConnection {
public:
    virtual ~AppConnection() = default;
    virtual std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                            std::uint64_t deadline_secs) = 0;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command) {
        return send(command, command.deadline_secs());
    }
};

class AppPort {
public:
    virtual ~AppPort() = default;
    // Sends `command` on a connection of its own and waits up to `deadline_secs` for the
    // answer's data.
    virtual std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                            std::uint64_t deadline_secs) = 0;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command) {
        return send(command, command.deadline_secs());
    }
    // Reaches the app and keeps the connection for the caller's requests.
    virtual std::expected<std::unique_ptr<AppConnection>, ClientError> connect() = 0;
    // Sends as send() does, calling `on_connected` once the app has been reached and before the
    // wait for its answer, so a long request can say it has started only when it truly has.
    std::expected<nlohmann::json, ClientError> send_once_connected(const RequestCommand& command,
                                                                   std::uint64_t deadline_secs,
                                                                   const std::function<void()>& on_connected) {
        auto connection = connect();
        if (!connection) return std::unexpected(connection.error());
        on_connected();
        return (*connection)->send(command, deadline_secs);
    }
};

// The app behind cli.sock in the data directory: a fresh connection for every send(), as the
// app serves requests one after another on a connection after the handshake.
class SocketApp final : public AppPort {
public:
    using AppPort::send;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                    std::uint64_t deadline_secs) override;
    std::expected<std::unique_ptr<AppConnection>, ClientError> connect() override;
};

// The port commands use unless a caller hands them another.
AppPort& running_app();

}  // namespace orvane
