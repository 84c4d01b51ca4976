/*
 * Carries requests to the app over Client connections. A plain send() connects, makes one call and
 * drops that connection on return, while connect() moves the new Client into an object whose later
 * sends all reuse it. A failed connect comes back as its ClientError before any command is sent.
 */
#include "app_port.h"

namespace orvane {

namespace {

class SocketConnection final : public AppConnection {
public:
    explicit SocketConnection(Client client) : client_(std::move(client)) {}
    using AppConnection::send;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                    std::uint64_t deadline_secs) override {
        return client_.call_with_timeout(command, deadline_secs);
    }

private:
    Client client_;
};

}  // namespace

std::expected<nlohmann::json, ClientError> SocketApp::send(const RequestCommand& command,
                                                           std::uint64_t deadline_secs) {
    auto client = Client::connect();
    if (!client) return std::unexpected(client.error());
    return client->call_with_timeout(command, deadline_secs);
}

std::expected<std::unique_ptr<AppConnection>, ClientError> SocketApp::connect() {
    auto client = Client::connect();
    if (!client) return std::unexpected(client.error());
    return std::make_unique<SocketConnection>(std::move(*client));
}

AppPort& running_app() {
    // Built on the first call and shared from then on; it has no fields, so no connection lingers
    // between sends.
    static SocketApp app;
    return app;
}

}  // namespace orvane
