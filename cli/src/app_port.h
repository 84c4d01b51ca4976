#pragma once
// The running app as the operations see it: one request in, the answer's data or the client's
// typed error out. Commands and MCP tools reach the app only through an AppPort, so a test can
// put a recording port in its place and never open a socket.
#include <cstdint>
#include <expected>
#include <functional>

#include <nlohmann/json.hpp>

#include "client.h"
#include "protocol.h"

namespace orvane {

class AppPort {
public:
    virtual ~AppPort() = default;
    // Sends `command` and waits up to `deadline_secs` for the answer's data.
    virtual std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                            std::uint64_t deadline_secs) = 0;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command) {
        return send(command, command.deadline_secs());
    }
    // Sends as send() does, calling `on_connected` once the app has been reached and before the
    // wait for its answer, so a long request can say it has started only when it truly has.
    virtual std::expected<nlohmann::json, ClientError> send_once_connected(const RequestCommand& command,
                                                                           std::uint64_t deadline_secs,
                                                                           const std::function<void()>& on_connected) {
        on_connected();
        return send(command, deadline_secs);
    }
};

// The app behind cli.sock in the data directory: a fresh connection for every request, as the
// app serves one request a connection after the handshake.
class SocketApp final : public AppPort {
public:
    using AppPort::send;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                    std::uint64_t deadline_secs) override;
    std::expected<nlohmann::json, ClientError> send_once_connected(const RequestCommand& command,
                                                                   std::uint64_t deadline_secs,
                                                                   const std::function<void()>& on_connected) override;
};

// The port commands use unless a caller hands them another.
AppPort& running_app();

}  // namespace orvane
