#pragma once
// An app port that records each request it is handed (as {"cmd", "params"}, the id left out) and
// answers from a script, for tests of operations that never open a socket.
#include <functional>
#include <memory>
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

    // A plain send is a connection of its own, as on the socket.
    using AppPort::send;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command, std::uint64_t deadline) override {
        if (!reachable) return std::unexpected(ClientError{ClientError::NotRunning{}});
        events.push_back("connected");
        return record(command, deadline);
    }
    std::expected<std::unique_ptr<AppConnection>, ClientError> connect() override {
        if (!reachable) return std::unexpected(ClientError{ClientError::NotRunning{}});
        events.push_back("connected");
        return std::make_unique<Connection>(*this);
    }

    bool reachable = true;  // false: nothing connects, and nothing is sent
    std::vector<nlohmann::json> sent;
    std::vector<std::uint64_t> deadlines;
    // "connected" each time the app is reached, "sent <cmd>" for each request, and what the
    // test adds: two requests on one connection show as one "connected" before both.
    std::vector<std::string> events;

private:
    class Connection final : public AppConnection {
    public:
        explicit Connection(RecordingApp& app) : app_(app) {}
        using AppConnection::send;
        std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                        std::uint64_t deadline) override {
            return app_.record(command, deadline);
        }

    private:
        RecordingApp& app_;
    };

    std::expected<nlohmann::json, ClientError> record(const RequestCommand& command, std::uint64_t deadline) {
        nlohmann::json request = nlohmann::json(request_to_json(Request{0, command}));
        request.erase("id");
        sent.push_back(request);
        deadlines.push_back(deadline);
        events.push_back("sent " + std::string(command.tag()));
        return answer_(request);
    }

    Answer answer_;
};

}  // namespace orvane::testing
