#include "serve.h"

#include "requests.h"
#include "schema.h"
#include "sqlite_db.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace orvane::standin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: orvane-standin serve <data-dir>\n"
    "  Answers requests on <data-dir>/cli.sock until SIGINT or SIGTERM, changing <data-dir>/orvane.db\n"
    "  as the app would. Creates an empty database when there is none.\n";

// Bounds how long a stop signal that lands just before poll() waits to be seen.
constexpr int kPollMillis = 200;
// A client that sends more than this without a newline is not speaking the protocol.
constexpr std::size_t kMaxLine = 16u << 20;
constexpr int kSendTimeoutSeconds = 5;

volatile std::sig_atomic_t g_stop = 0;
extern "C" void on_stop_signal(int) { g_stop = 1; }

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::expected<sockaddr_un, std::string> address_of(const fs::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof addr.sun_path)
        return std::unexpected(fmt::format("the socket path {} is too long for a Unix socket ({} bytes, at most {})",
                                           text, text.size(), sizeof addr.sun_path - 1));
    std::memcpy(addr.sun_path, text.data(), text.size());
    return addr;
}

// Whether someone answers on the socket file at `path`: nothing there, a file left by an
// app that quit (nobody accepts), a live app, or something that is not a socket at all.
enum class Occupant { None, Stale, Live, NotSocket };

std::expected<Occupant, std::string> occupant(const fs::path& path, const sockaddr_un& addr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return Occupant::None;
        return std::unexpected(fmt::format("could not inspect {}: {}", path.string(), errno_text(errno)));
    }
    if (!S_ISSOCK(st.st_mode)) return Occupant::NotSocket;
    Fd probe(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (probe.get() < 0) return std::unexpected(fmt::format("could not create a socket: {}", errno_text(errno)));
    if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return Occupant::Live;
    if (errno == ECONNREFUSED || errno == ENOENT) return Occupant::Stale;
    return std::unexpected(fmt::format("could not check who answers on {}: {}", path.string(), errno_text(errno)));
}

// The app creates its database on first launch; do the same so requests have tables to change.
std::expected<void, std::string> ensure_database(const fs::path& db_file) {
    std::error_code ec;
    if (fs::exists(db_file, ec)) return {};
    if (ec) return std::unexpected(fmt::format("could not inspect {}: {}", db_file.string(), ec.message()));
    Db db(db_file);
    db.exec("BEGIN");
    create_schema(db);
    db.exec("COMMIT");
    if (!db.ok()) return std::unexpected(fmt::format("could not create {}: {}", db_file.string(), db.error()));
    return {};
}

// Listens on `sock`. The socket is bound under a temporary name of the same length and renamed
// into place once it accepts, so whoever sees cli.sock can connect, and a stale file is
// replaced in one step.
std::expected<Fd, std::string> listen_on(const fs::path& sock) {
    fs::path temp = sock.parent_path() / fmt::format(".cs{:05x}", static_cast<unsigned>(::getpid()) & 0xfffffu);
    auto temp_addr = address_of(temp);
    if (!temp_addr) return std::unexpected(temp_addr.error());
    ::unlink(temp.c_str());
    Fd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (fd.get() < 0) return std::unexpected(fmt::format("could not create a socket: {}", errno_text(errno)));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*temp_addr), sizeof *temp_addr) != 0)
        return std::unexpected(fmt::format("could not bind {}: {}", temp.string(), errno_text(errno)));
    // Only the user's own programs may talk to the app.
    bool ok = ::chmod(temp.c_str(), 0600) == 0 && ::listen(fd.get(), 16) == 0 &&
              ::rename(temp.c_str(), sock.c_str()) == 0;
    if (!ok) {
        int err = errno;
        ::unlink(temp.c_str());
        return std::unexpected(fmt::format("could not listen on {}: {}", sock.string(), errno_text(err)));
    }
    return fd;
}

struct Connection {
    Fd fd;
    std::string pending;  // bytes after the last complete line
    bool closed = false;
    std::string held;     // a run's answer not yet sent; later lines wait behind it
    std::chrono::steady_clock::time_point due{};
};

using HoldClock = std::chrono::steady_clock;

// ORVANE_STANDIN_HOLD_MS: how long the answer to a run (run_routine, run_todo, flows_run) is
// held back after the run was made, as a slow run's would be, so a client can be seen waiting,
// cancelling or polling. Unset or not a number: answered at once.
std::chrono::milliseconds run_hold() {
    const char* text = std::getenv("ORVANE_STANDIN_HOLD_MS");
    if (!text || !*text) return std::chrono::milliseconds(0);
    char* end = nullptr;
    long ms = std::strtol(text, &end, 10);
    return std::chrono::milliseconds(*end == '\0' && ms > 0 ? ms : 0);
}

bool is_run_request(std::string_view line) {
    auto request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object()) return false;
    auto cmd = request.find("cmd");
    return cmd != request.end() && (*cmd == "run_routine" || *cmd == "run_todo" || *cmd == "flows_run");
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Answers every complete line received, until a run's answer is held back.
void answer_pending(Connection& c, const fs::path& db_file, std::chrono::milliseconds hold) {
    std::size_t start = 0;
    for (std::size_t nl; c.held.empty() && (nl = c.pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string_view line(c.pending.data() + start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        std::string answer = respond(line, db_file) + "\n";
        if (hold.count() > 0 && is_run_request(line)) {
            c.held = std::move(answer);
            c.due = HoldClock::now() + hold;
            continue;
        }
        if (!write_all(c.fd.get(), answer)) {
            c.closed = true;
            return;
        }
    }
    c.pending.erase(0, start);
}

// Reads what is there and answers every complete line. A closed or misbehaving peer is
// marked closed; it never stops the server.
void serve_readable(Connection& c, const fs::path& db_file, std::chrono::milliseconds hold) {
    char buf[65536];
    ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        if (!c.held.empty()) fmt::print(stderr, "orvane-standin: a client hung up on a held answer\n");
        c.closed = true;
        return;
    }
    c.pending.append(buf, static_cast<std::size_t>(n));
    answer_pending(c, db_file, hold);
    if (c.pending.size() > kMaxLine) {
        (void)write_all(c.fd.get(), "{\"id\":0,\"ok\":false,\"error\":\"request line too long\"}\n");
        c.closed = true;
    }
}

void accept_one(int listen_fd, std::vector<Connection>& conns) {
    Fd fd(::accept(listen_fd, nullptr, nullptr));
    if (fd.get() < 0) return;  // the peer gave up already, or out of descriptors: try again later
    // A client that stops reading must not stall everybody else for long.
    timeval timeout{kSendTimeoutSeconds, 0};
    (void)::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    conns.push_back(Connection{std::move(fd), {}, false, {}, {}});
}

void install_signal_handlers() {
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = 0;  // no SA_RESTART: poll() returns at once with EINTR
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    // A client that hangs up mid-answer is a failed write, not the end of the server.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int fail(std::string_view message) {
    fmt::print(stderr, "orvane-standin: {}\n", message);
    return 1;
}

}  // namespace

int run_serve(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fmt::print("{}", kUsage);
        return 0;
    }
    if (args.size() != 1 || args[0].empty() || args[0].starts_with("--")) {
        fmt::print(stderr, "orvane-standin: serve needs exactly one <data-dir>\n{}", kUsage);
        return 2;
    }
    const fs::path dir(args[0]);
    const fs::path sock = dir / "cli.sock";
    const fs::path db_file = dir / "orvane.db";

    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return fail(fmt::format("the data directory {} does not exist", dir.string()));
    auto addr = address_of(sock);
    if (!addr) return fail(addr.error());

    install_signal_handlers();
    auto who = occupant(sock, *addr);
    if (!who) return fail(who.error());
    if (*who == Occupant::Live)
        return fail(fmt::format("another app is already answering on {}; stop it first", sock.string()));
    if (*who == Occupant::NotSocket)
        return fail(fmt::format("{} exists and is not a socket; move it away first", sock.string()));
    if (auto r = ensure_database(db_file); !r) return fail(r.error());

    auto listener = listen_on(sock);
    if (!listener) return fail(listener.error());
    // Remembered so that stopping removes our socket and never a successor's.
    struct stat mine {};
    const bool have_identity = ::stat(sock.c_str(), &mine) == 0;
    fmt::print(stderr, "orvane-standin: answering on {}\n", sock.string());

    const auto hold = run_hold();
    std::vector<Connection> conns;
    int status = 0;
    while (!g_stop) {
        std::vector<pollfd> fds;
        fds.push_back({listener->get(), POLLIN, 0});
        int wait_ms = kPollMillis;
        for (const Connection& c : conns) {
            fds.push_back({c.fd.get(), POLLIN, 0});
            if (c.held.empty()) continue;
            auto left = std::chrono::ceil<std::chrono::milliseconds>(c.due - HoldClock::now()).count();
            wait_ms = std::clamp(static_cast<int>(left), 0, wait_ms);
        }
        int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            status = fail(fmt::format("poll failed: {}", errno_text(errno)));
            break;
        }
        for (std::size_t i = 0; i < conns.size(); ++i)
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) serve_readable(conns[i], db_file, hold);
        for (Connection& c : conns) {
            if (c.closed || c.held.empty() || HoldClock::now() < c.due) continue;
            if (!write_all(c.fd.get(), std::exchange(c.held, {}))) c.closed = true;
            else answer_pending(c, db_file, hold);
        }
        std::erase_if(conns, [](const Connection& c) { return c.closed; });
        if (fds[0].revents & POLLIN) accept_one(listener->get(), conns);
    }

    conns.clear();
    listener->reset();
    struct stat now {};
    if (have_identity && ::stat(sock.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino)
        ::unlink(sock.c_str());
    return status;
}

}  // namespace orvane::standin
