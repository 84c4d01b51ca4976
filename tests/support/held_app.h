#pragma once
// A fake app that serves every connection on a thread of its own, answers at once except the
// chosen commands, and holds those answers until the test lets them go, so a test sees the
// program while a call waits, with no real wait. It notices a client that hangs up on a held
// answer: that is how a cancellation shows at the app.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_app.h"

namespace orvane::testing {

class HeldApp {
public:
    HeldApp(const std::filesystem::path& socket_path, std::set<std::string> held, nlohmann::json data = {{"run_id", "r1"}})
        : path_(socket_path), held_cmds_(std::move(held)), data_(std::move(data)) {
        listen_fd_ = listen_at(path_, 16);
        accept_thread_ = std::thread([this] { accept_loop(); });
    }
    ~HeldApp() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        accept_thread_.join();
        for (auto& t : connection_threads_) t.join();
        ::close(listen_fd_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    HeldApp(const HeldApp&) = delete;
    HeldApp& operator=(const HeldApp&) = delete;

    // Waits (bounded) until `n` held requests have come in all; false when they did not.
    bool wait_held(std::size_t n) { return wait([&] { return held_count_ >= n; }); }
    // Waits (bounded) until `n` clients have hung up on a held answer.
    bool wait_hangups(std::size_t n) { return wait([&] { return hangups_ >= n; }); }
    std::size_t hangups() const {
        std::lock_guard lock(mutex_);
        return hangups_;
    }
    // Lets every held answer go, and answers later held requests at once.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    template <class Pred>
    bool wait(Pred done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), done);
    }

    void accept_loop() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
            }
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            int conn = ::accept(listen_fd_, nullptr, nullptr);
            if (conn < 0) continue;
            prepare_connection(conn, 20);
            std::lock_guard lock(mutex_);
            connection_threads_.emplace_back([this, conn] {
                serve(conn);
                ::close(conn);
            });
        }
    }

    void serve(int fd) {
        LineIn in(fd);
        while (auto line = in.next()) {
            auto request = nlohmann::json::parse(*line, nullptr, false);
            const std::string cmd = request.is_object() ? request.value("cmd", "") : "";
            nlohmann::json response = FakeApp::ok(cmd == "handshake" ? nlohmann::json{{"app_version", "2.0"}} : data_);
            response["id"] = request.is_object() ? request.value("id", 0) : 0;
            if (held_cmds_.contains(cmd) && !hold(fd)) return;
            send_all(fd, response.dump() + "\n");
        }
    }

    // Holds until released (true) or until the client hangs up (false).
    bool hold(int fd) {
        {
            std::lock_guard lock(mutex_);
            ++held_count_;
        }
        changed_.notify_all();
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return released_ || stop_; }))
                    return released_;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 1) {
                char byte;
                if (::recv(fd, &byte, 1, MSG_PEEK) <= 0) {
                    {
                        std::lock_guard lock(mutex_);
                        ++hangups_;
                    }
                    changed_.notify_all();
                    return false;
                }
            }
        }
    }

    std::filesystem::path path_;
    std::set<std::string> held_cmds_;
    nlohmann::json data_;
    int listen_fd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool released_ = false;
    std::size_t held_count_ = 0;
    std::size_t hangups_ = 0;
    std::thread accept_thread_;
    std::vector<std::thread> connection_threads_;
};

}  // namespace orvane::testing
