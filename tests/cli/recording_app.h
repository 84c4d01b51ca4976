#pragma once
// An AppPort that never opens a socket: it records each request as its JSON form (without the
// id) with the deadline it was sent with, and answers from a reply function.
#include <cstdint>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "protocol.h"

namespace orvane::testing {

class RecordingApp final : public AppPort {
public:
    struct Sent {
        nlohmann::json request;  // {"cmd": ..., "params": {...}}
        std::uint64_t deadline_secs = 0;
    };
    using Reply = std::function<std::expected<nlohmann::json, ClientError>(const nlohmann::json& request)>;

    RecordingApp() : reply_([](const nlohmann::json&) { return nlohmann::json::object(); }) {}
    explicit RecordingApp(Reply reply) : reply_(std::move(reply)) {}

    using AppPort::send;
    std::expected<nlohmann::json, ClientError> send(const RequestCommand& command,
                                                    std::uint64_t deadline_secs) override {
        nlohmann::json request(request_to_json(Request{0, command}));
        request.erase("id");
        sent_.push_back({request, deadline_secs});
        return reply_(request);
    }

    const std::vector<Sent>& sent() const { return sent_; }

private:
    Reply reply_;
    std::vector<Sent> sent_;
};

}  // namespace orvane::testing
