#pragma once
// An app port that records each request it is handed (as {"cmd", "params"}, the id left out) and
// answers from a script, for tests of operations that never open a socket.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "protocol.h"

namespace orvane::testing {

class RecordingApp final : public AppPort {
public:
    using Answer = std::function<std::expected<nlohmann::json, ClientError>(const nlohmann::json& request)>;

    explicit RecordingApp(Answer answer = [](const nlohmann::json&) { return nlohmann::json::object(); })
        : answer_(std::move(answer)) {}

    using AppPort::send;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command, std::uint64_t deadline) override {
        nlohmann::json request = nlohmann::json(request_to_json(Request{0, command}));
        request.erase("id");
        sent.push_back(request);
        deadlines.push_back(deadline);
        events.push_back("sent " + std::string(command.tag()));
        return answer_(request);
    }
    std::expected<nlohmann::json, ClientError> send_once_connected(const RequestCommand& command,
                                                                   std::uint64_t deadline,
                                                                   const std::function<void()>& on_connected) override {
        if (!reachable) return std::unexpected(ClientError{ClientError::NotRunning{}});
        events.push_back("connected");
        on_connected();
        return send(command, deadline);
    }

    bool reachable = true;  // false: send_once_connected fails before it connects
    std::vector<nlohmann::json> sent;
    std::vector<std::uint64_t> deadlines;
    std::vector<std::string> events;  // "connected", "sent <cmd>", and what the test adds

private:
    Answer answer_;
};

}  // namespace orvane::testing
