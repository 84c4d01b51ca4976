#pragma once
// A scripted stand-in for the running app's socket, for tests of what the program sends: it
// accepts any number of connections, answers each handshake, records every other request and
// answers it with the reply function's response. All waits are bounded, so a faulty client
// fails its test instead of hanging it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "socket_options.h"


namespace orvane::testing {

class FakeApp {
public:
    // The response members besides "id" ({"ok": true, "data": ...} or {"ok": false, "error": ...}).
    using Reply = std::function<nlohmann::json(const nlohmann::json& request)>;

    static nlohmann::json ok(nlohmann::json data) { return {{"ok", true}, {"data", std::move(data)}}; }
    static nlohmann::json refuse(const std::string& text) { return {{"ok", false}, {"error", text}}; }

    FakeApp(const std::filesystem::path& socket_path, Reply reply) : path_(socket_path), reply_(std::move(reply)) {
        listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_fd_, 8) != 0)
            throw std::runtime_error("fake app could not listen at " + path_.string());
        thread_ = std::thread([this] { accept_loop(); });
    }
    ~FakeApp() {
        stop_ = true;
        thread_.join();
        ::close(listen_fd_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    FakeApp(const FakeApp&) = delete;
    FakeApp& operator=(const FakeApp&) = delete;

    // The requests received after each connection's handshake, in order.
    std::vector<nlohmann::json> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int connections() const { return connections_; }

private:
    void accept_loop() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            int conn = ::accept(listen_fd_, nullptr, nullptr);
            if (conn < 0) continue;
            ++connections_;
            no_sigpipe(conn);
            timeval tv{10, 0};
            ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            serve(conn);
            ::close(conn);
        }
    }

    void serve(int fd) {
        std::string buffer;
        for (;;) {
            auto nl = buffer.find('\n');
            if (nl == std::string::npos) {
                char chunk[65536];
                ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return;  // hung up, or silent for too long
                buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
            nlohmann::json response;
            if (request.is_object() && request.value("cmd", "") == "handshake") {
                response = ok({{"app_version", "2.0"}});
            } else {
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                response = reply_(request);
            }
            response["id"] = request.is_object() ? request.value("id", 0) : 0;
            write_all(fd, response.dump() + "\n");
        }
    }

    static void write_all(int fd, const std::string& text) {
        std::size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::filesystem::path path_;
    Reply reply_;
    int listen_fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> requests_;
    std::thread thread_;
};

}  // namespace orvane::testing
