/*
 * Gives each request a connection of its own: Client::connect, which already includes the
 * handshake, then one call whose deadline starts only after that.
 */
#include "app_port.h"

namespace orvane {

std::expected<nlohmann::json, ClientError> SocketApp::send(const RequestCommand& command,
                                                           std::uint64_t deadline_secs) {
    auto client = Client::connect();
    if (!client) return std::unexpected(client.error());
    return client->call_with_timeout(command, deadline_secs);
}

std::expected<nlohmann::json, ClientError> SocketApp::send_once_connected(const RequestCommand& command,
                                                                         std::uint64_t deadline_secs,
                                                                         const std::function<void()>& on_connected) {
    auto client = Client::connect();
    if (!client) return std::unexpected(client.error());
    // The handshake has succeeded here but the request is not yet written, so call_with_timeout
    // can still fail after this ran.
    on_connected();
    return client->call_with_timeout(command, deadline_secs);
}

AppPort& running_app() {
    static SocketApp app;
    return app;
}

}  // namespace orvane
