#pragma once
// Stand-ins for the running app's socket, for tests of what the program sends. FakeApp speaks
// the protocol: it accepts any number of connections, answers each handshake, records every
// other request and answers it with the reply function's response. ScriptedApp accepts one
// connection and hands it to a script that reads and writes raw lines, for tests of the
// client's own handling of partial, late or odd answers. All waits are bounded, so a faulty
// client fails its test instead of hanging it.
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
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/socket_options.h"
#include "support/temp_dir.h"

namespace orvane::testing {

// A socket listening at `path`; throws when it cannot.
inline int listen_at(const std::filesystem::path& path, int backlog) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("fake app could not listen at " + path.string());
    }
    return fd;
}

// Takes an accepted connection: no SIGPIPE, and reads give up after `seconds` of silence.
inline void prepare_connection(int fd, long seconds) {
    no_sigpipe(fd);
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

inline void send_all(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Lines from a connection, as they arrive.
class LineIn {
public:
    explicit LineIn(int fd) : fd_(fd) {}
    // One line without its newline; nothing at end of stream, on failure or after silence.
    std::optional<std::string> next() {
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            char chunk[65536];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

class FakeApp {
public:
    // The response members besides "id" ({"ok": true, "data": ...} or {"ok": false, "error": ...}).
    using Reply = std::function<nlohmann::json(const nlohmann::json& request)>;

    static nlohmann::json ok(nlohmann::json data) { return {{"ok", true}, {"data", std::move(data)}}; }
    static nlohmann::json refuse(const std::string& text) { return {{"ok", false}, {"error", text}}; }

    FakeApp(const std::filesystem::path& socket_path, Reply reply) : path_(socket_path), reply_(std::move(reply)) {
        listen_fd_ = listen_at(path_, 8);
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
            prepare_connection(conn, 10);
            serve(conn);
            ::close(conn);
        }
    }

    void serve(int fd) {
        LineIn in(fd);
        while (auto line = in.next()) {
            nlohmann::json request = nlohmann::json::parse(*line, nullptr, false);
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
            send_all(fd, response.dump() + "\n");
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

// The app's end of one accepted connection, as a ScriptedApp's script sees it.
struct Peer {
    int fd;
    LineIn in;
    std::vector<std::string>* received;

    inline static const std::string kHandshakeOk = "{\"id\":0,\"ok\":true,\"data\":{\"app_version\":\"2.0\"}}\n";

    // One line without its newline, kept in the received lines; nothing at end of stream.
    std::optional<std::string> read_line() {
        auto line = in.next();
        if (line) received->push_back(*line);
        return line;
    }
    void write(const std::string& text) { send_all(fd, text); }
    void answer_handshake() {
        read_line();
        write(kHandshakeOk);
    }
    // Keeps the connection open, unanswered, until the client hangs up.
    void wait_for_hangup() {
        while (read_line()) {}
    }
};

// Listens on <its own folder>/cli.sock, accepts one connection and runs the script on it, then
// closes everything. The received lines can be read after join().
class ScriptedApp {
public:
    explicit ScriptedApp(std::function<void(Peer&)> script) : socket_(dir_.path() / "cli.sock") {
        listen_fd_ = listen_at(socket_, 4);
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 20000) == 1) {
                int conn = ::accept(listen_fd_, nullptr, nullptr);
                if (conn >= 0) {
                    prepare_connection(conn, 20);
                    Peer peer{conn, LineIn(conn), &received_};
                    script(peer);
                    ::close(conn);
                }
            }
            ::close(listen_fd_);
        });
    }
    ~ScriptedApp() { join(); }
    ScriptedApp(const ScriptedApp&) = delete;
    ScriptedApp& operator=(const ScriptedApp&) = delete;

    const std::filesystem::path& socket() const { return socket_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // The lines the app received; call after join().
    const std::vector<std::string>& received() const { return received_; }

private:
    TempDir dir_{"orvane-ct"};
    std::filesystem::path socket_;
    int listen_fd_ = -1;
    std::thread thread_;
    std::vector<std::string> received_;
};

}  // namespace orvane::testing
