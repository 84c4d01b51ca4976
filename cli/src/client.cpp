#include "client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <climits>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include "answer_fields.h"
#include "cancel_token.h"
#include "errors.h"
#include "ownership.h"

namespace orvane {

namespace {

// Writing to a socket the app has closed must fail with EPIPE, not kill the process.
#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

constexpr std::size_t kReadChunk = 64 * 1024;
// A request from this size on is named by its size when the app hangs up on it.
constexpr std::size_t kLargeRequestBytes = std::size_t{1} << 20;
// Far beyond any real deadline, and still within every clock's range.
constexpr std::uint64_t kMaxSecs = 100'000'000;

ClientError client_error(auto v) { return ClientError{std::move(v)}; }

std::error_code last_error() { return {errno, std::generic_category()}; }

ClientError io_error(std::error_code ec) { return client_error(ClientError::Io{ec.message()}); }

void close_fd(int fd) {
    if (fd >= 0) ::close(fd);
}

// Owns a descriptor until released, so every early return closes it.
struct FdGuard {
    int fd;
    ~FdGuard() { close_fd(fd); }
    int release() { return std::exchange(fd, -1); }
};

bool set_timeout(int fd, int option, std::chrono::milliseconds wait) {
    timeval tv{};
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(wait.count() / 1000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>(wait.count() % 1000 * 1000);
    return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

int open_socket() {
#if defined(SOCK_CLOEXEC)
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#endif
}

// What wait_ready returns when the thread's cancel token fired.
constexpr int kWaitCancelled = -2;

// Waits until `fd` is ready for `events` or `deadline` passes: 1 ready (or hung up: the next
// send or receive tells which), 0 deadline passed, -1 failed with errno set, kWaitCancelled when
// the calling thread's cancel token fired. Each wait is for the time left, so a peer that
// trickles bytes cannot stretch the exchange.
int wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    CancelToken* token = current_cancel_token();
    for (;;) {
        if (token && token->cancelled()) return kWaitCancelled;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return 0;
        pollfd p[2] = {{fd, events, 0}, {token ? token->wait_fd() : -1, POLLIN, 0}};
        int rc = ::poll(p, token ? 2 : 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
        if (token && p[1].revents != 0) return kWaitCancelled;
        if (rc > 0) return 1;
        if (rc < 0 && errno != EINTR) return -1;
    }
}

// Whether bytes (or a hang-up's end of stream: no) wait unread on `fd`, without waiting.
bool unasked_bytes_waiting(int fd) {
    char byte;
    ssize_t n;
    do n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// Sleeps for `pause`, or less when the thread's cancel token fires; false when it did.
bool pause_unless_cancelled(std::chrono::milliseconds pause) {
    CancelToken* token = current_cancel_token();
    if (!token) {
        std::this_thread::sleep_for(pause);
        return true;
    }
    pollfd p{token->wait_fd(), POLLIN, 0};
    int rc;
    do rc = ::poll(&p, 1, static_cast<int>(pause.count()));
    while (rc < 0 && errno == EINTR);
    return !token->cancelled();
}

ClientError cancelled_error() { return ClientError{ClientError::Cancelled{}}; }

// connect(), carried through a signal: a retried connect on a socket whose connection
// went ahead reports EISCONN (done) or EALREADY (still going: wait, then read the outcome).
int connect_retrying(int fd, const sockaddr* addr, socklen_t len) {
    bool retried = false;
    for (;;) {
        if (::connect(fd, addr, len) == 0) return 0;
        if (errno == EINTR) {
            retried = true;
            continue;
        }
        if (retried && errno == EISCONN) return 0;
        if (retried && (errno == EALREADY || errno == EINPROGRESS)) {
            pollfd p{fd, POLLOUT, 0};
            int rc;
            do rc = ::poll(&p, 1, -1);
            while (rc < 0 && errno == EINTR);
            if (rc < 0) return -1;
            int so_error = 0;
            socklen_t sl = sizeof so_error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &sl) != 0) return -1;
            if (so_error == 0) return 0;
            errno = so_error;
        }
        return -1;
    }
}

// Whether a live socket is bound at `addr`, asked without queueing on it: a datagram connect
// to a stream socket is turned away for its type (EPROTOTYPE) when one is there, and refused
// (ECONNREFUSED) when the file is all that is left. Linux and the BSDs, macOS included, check
// in that order.
bool live_socket_at(const sockaddr* addr, socklen_t len) {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    bool live = ::connect(fd, addr, len) == 0 || errno == EPROTOTYPE;
    ::close(fd);
    return live;
}

}  // namespace

std::string ClientError::message() const {
    struct Visitor {
        std::string operator()(const NotRunning&) const {
            return "The Orvane app must be running for this command. Open Orvane and try again.";
        }
        std::string operator()(const UnknownCommand& e) const {
            return fmt::format(
                "the Orvane app is older than this CLI and does not understand \"{}\" yet. Update the Orvane app "
                "(Orvane \u2192 Check for Updates), then try again.",
                e.tag);
        }
        std::string operator()(const Timeout& e) const {
            return fmt::format(
                "the Orvane app did not respond within {} seconds \u2014 it may be busy or unresponsive. Try again, "
                "or restart the app.",
                e.seconds);
        }
        std::string operator()(const App& e) const { return e.text; }
        std::string operator()(const Paths& e) const { return e.error.message(); }
        std::string operator()(const Io& e) const { return fmt::format("could not talk to the Orvane app: {}", e.detail); }
        std::string operator()(const Encode& e) const { return fmt::format("failed to encode the request: {}", e.detail); }
        std::string operator()(const BadResponse& e) const {
            return fmt::format("the Orvane app sent an unexpected response: {}", e.detail);
        }
        std::string operator()(const Untrusted& e) const { return e.detail; }
        std::string operator()(const Cancelled&) const {
            return "the call was cancelled before the Orvane app answered; the app may already have acted on it";
        }
        std::string operator()(const Closed& e) const {
            if (e.check.empty())
                return "the Orvane app closed the connection before answering. Try again, or restart the app.";
            const bool command = e.check.starts_with("orvane ");
            return fmt::format(
                "the Orvane app closed the connection before answering, so the change may or may not have been "
                "made. Check {}{}{} before trying again.",
                command ? "with `" : "", e.check, command ? "`" : "");
        }
        std::string operator()(const ClosedWhileSending& e) const {
            if (e.bytes >= kLargeRequestBytes)
                return fmt::format(
                    "the Orvane app closed the connection while the request ({} bytes) was being sent, so it did not "
                    "receive all of it. A request this large may be more than the app accepts; send less.",
                    e.bytes);
            return "the Orvane app closed the connection while the request was being sent, so it did not receive all "
                   "of it. Try again, or restart the app.";
        }
    };
    return std::visit(Visitor{}, value);
}

ActionError::ActionError(const ClientError& e) : kind(Kind::Client), text(e.message()) {}

ClientError map_io_error(std::error_code error, std::uint64_t deadline_secs) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
            case ENOENT:
            case ECONNREFUSED:
            case EPIPE:
            // The app closed its end while our request was still unread.
            case ECONNRESET: return client_error(ClientError::NotRunning{});
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            case EWOULDBLOCK:
#endif
            case ETIMEDOUT: return client_error(ClientError::Timeout{deadline_secs});
            default: break;
        }
    }
    return io_error(error);
}

std::string change_check_command(std::string_view tag) {
    if (tag == "create_routine" || tag == "update_routine" || tag == "delete_routine" || tag == "set_enabled")
        return "orvane list";
    if (tag == "run_routine") return "orvane outputs <routine>";
    if (tag == "run_todo") return "orvane todos list --all";
    if (tag == "run_claude_terminal" || tag == "run_claude_browser" || tag == "run_claude_goal")
        return "orvane claude sessions";
    if (tag == "flows_run") return "orvane flows trace <flow>";
    if (tag.starts_with("flows_") && tag != "flows_list" && tag != "flows_show" && tag != "flows_trace")
        return "orvane flows list";
    if (tag.starts_with("snippets_") && tag != "snippets_list" && tag != "snippets_show")
        return "orvane snippets list";
    // A tool call may change anything its service holds; only that service can tell.
    if (tag == "invoke_tool") return "the service the tool acts on";
    return {};
}

std::optional<std::string> unknown_command(std::string_view text, const Request& request) {
    if (text.find("unknown variant") == std::string_view::npos) return std::nullopt;
    auto j = request_to_json(request);
    auto cmd = j.find("cmd");
    if (cmd == j.end() || !cmd->is_string()) return std::nullopt;
    const auto& tag = cmd->get_ref<const std::string&>();
    if (text.find("`" + tag + "`") == std::string_view::npos) return std::nullopt;
    return tag;
}

std::expected<Client, ClientError> Client::connect() {
    auto path = socket_path();
    if (!path) return std::unexpected(client_error(ClientError::Paths{path.error()}));
    if (auto folder = check_trusted_path(path->parent_path()); !folder)
        return std::unexpected(client_error(ClientError::Untrusted{folder.error().message()}));
    return connect(*path);
}

std::expected<Client, ClientError> Client::connect(const std::filesystem::path& socket_path, ClientLimits limits) {
    const std::string& native = socket_path.native();

    // No socket file: the app is not running, or never ran. Don't even try to connect.
    struct stat st{};
    if (::stat(native.c_str(), &st) != 0) {
        // A folder this user may not enter says nothing about the app: name the real cause.
        if (errno == EACCES)
            return std::unexpected(client_error(ClientError::Io{fmt::format("{}: {}", native, std::strerror(errno))}));
        return std::unexpected(client_error(ClientError::NotRunning{}));
    }

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A longer path would be cut short and reach some other socket, or none.
    if (native.size() >= sizeof addr.sun_path) {
        return std::unexpected(client_error(ClientError::Io{fmt::format(
            "the socket path {} is {} bytes long, but this system allows at most {}; set ORVANE_DATA_DIR to a "
            "shorter folder",
            native, native.size(), sizeof addr.sun_path - 1)}));
    }
    std::memcpy(addr.sun_path, native.c_str(), native.size() + 1);
    auto addr_len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + native.size() + 1);

    const auto* target = reinterpret_cast<const sockaddr*>(&addr);
    // An app whose listen backlog is full is busy, not gone. Linux makes connect wait for room
    // (bounded by the send timeout below); macOS refuses at once, as it refuses a stale file. The
    // refusal is retried, paced, for as long as Linux would wait, while a live socket is there.
    const auto quick_wait = limits.second * static_cast<std::int64_t>(kQuickDeadlineSecs);
    const auto give_up = std::chrono::steady_clock::now() + quick_wait;
    auto pause = std::chrono::milliseconds(10);
    int connected = -1;
    for (;;) {
        if (auto* token = current_cancel_token(); token && token->cancelled()) return std::unexpected(cancelled_error());
        FdGuard sock{open_socket()};
        if (sock.fd < 0) return std::unexpected(io_error(last_error()));
#if defined(SO_NOSIGPIPE)
        int one = 1;
        if (::setsockopt(sock.fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one) != 0)
            return std::unexpected(io_error(last_error()));
#endif
        // Set before connecting as well: where connect blocks on an app that stopped
        // accepting, the send timeout bounds that wait too.
        if (!set_timeout(sock.fd, SO_SNDTIMEO, quick_wait)) return std::unexpected(io_error(last_error()));
        if (connect_retrying(sock.fd, target, addr_len) == 0) {
            connected = sock.release();
            break;
        }
        int e = errno;
        close_fd(sock.release());  // before the pause: no descriptor held while waiting
        if (e == ECONNREFUSED && live_socket_at(target, addr_len)) {
            if (std::chrono::steady_clock::now() + pause >= give_up)
                return std::unexpected(client_error(ClientError::Timeout{kQuickDeadlineSecs}));
            if (!pause_unless_cancelled(pause)) return std::unexpected(cancelled_error());
            pause = std::min(pause * 2, std::chrono::milliseconds(100));
            continue;
        }
        // Gone since the check, a stale file left by an app that quit, or not a socket at all
        // (Linux refuses that, macOS says ENOTSOCK).
        if (e == ENOENT || e == ECONNREFUSED || e == ENOTSOCK) return std::unexpected(client_error(ClientError::NotRunning{}));
        if (e == EAGAIN || e == EWOULDBLOCK || e == ETIMEDOUT)
            return std::unexpected(client_error(ClientError::Timeout{kQuickDeadlineSecs}));
        return std::unexpected(io_error({e, std::generic_category()}));
    }

    // Whoever answers must be this user's own app before anything, the handshake included, is sent.
    if (auto peer = check_socket_peer(connected, socket_path); !peer) {
        close_fd(connected);
        return std::unexpected(client_error(ClientError::Untrusted{peer.error().message()}));
    }
    Client client(connected, limits);
    auto hello = client.call_with_timeout(RequestCommand::handshake(), kQuickDeadlineSecs);
    if (!hello) return std::unexpected(std::move(hello.error()));
    return client;
}

Client::Client(Client&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      limits_(other.limits_),
      buffer_(std::move(other.buffer_)),
      next_id_(other.next_id_) {}

Client& Client::operator=(Client&& other) noexcept {
    if (this != &other) {
        close_fd(fd_);
        fd_ = std::exchange(other.fd_, -1);
        limits_ = other.limits_;
        buffer_ = std::move(other.buffer_);
        next_id_ = other.next_id_;
    }
    return *this;
}

Client::~Client() { close_fd(fd_); }

Client::Clock::time_point Client::deadline_after(std::uint64_t secs) const {
    return Clock::now() + limits_.second * static_cast<std::int64_t>(std::min(secs, kMaxSecs));
}

std::expected<void, ClientError> Client::send_line(const std::string& line, Clock::time_point deadline,
                                                   std::uint64_t deadline_secs) {
    std::size_t sent = 0;
    while (sent < line.size()) {
        int ready = wait_ready(fd_, POLLOUT, deadline);
        if (ready == kWaitCancelled) return std::unexpected(cancelled_error());
        if (ready == 0) return std::unexpected(client_error(ClientError::Timeout{deadline_secs}));
        if (ready < 0) return std::unexpected(io_error(last_error()));
        ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, kSendFlags | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return std::unexpected(map_io_error(last_error(), deadline_secs));
        }
        sent += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<std::string, ClientError> Client::read_line(Clock::time_point deadline, std::uint64_t deadline_secs) {
    std::size_t scanned = 0;
    try {
        for (;;) {
            if (auto nl = buffer_.find('\n', scanned); nl != std::string::npos) {
                // The usual case, one answer per request: hand the buffer over rather than copy it.
                if (nl + 1 == buffer_.size()) return std::exchange(buffer_, {});
                std::string line = buffer_.substr(0, nl + 1);
                buffer_.erase(0, nl + 1);
                return line;
            }
            scanned = buffer_.size();
            if (buffer_.size() > limits_.max_answer) {
                buffer_.clear();
                buffer_.shrink_to_fit();
                return std::unexpected(client_error(ClientError::BadResponse{fmt::format(
                    "the answer is longer than {} bytes, the most this CLI accepts", limits_.max_answer)}));
            }
            int ready = wait_ready(fd_, POLLIN, deadline);
            if (ready == kWaitCancelled) return std::unexpected(cancelled_error());
            if (ready == 0) return std::unexpected(client_error(ClientError::Timeout{deadline_secs}));
            if (ready < 0) return std::unexpected(io_error(last_error()));
            // Straight into the buffer: no second copy of a long answer.
            const std::size_t old = buffer_.size();
            buffer_.resize(old + kReadChunk);
            ssize_t n = ::recv(fd_, buffer_.data() + old, kReadChunk, MSG_DONTWAIT);
            buffer_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return std::unexpected(map_io_error(last_error(), deadline_secs));
            }
            if (n == 0) {
                // Closed before answering at all.
                if (buffer_.empty()) return std::unexpected(client_error(ClientError::NotRunning{}));
                // Closed after a last line without its newline: take what came.
                return std::exchange(buffer_, {});
            }
        }
    } catch (const std::bad_alloc&) {
        buffer_.clear();
        return std::unexpected(client_error(ClientError::BadResponse{"the response is too large to hold in memory"}));
    }
}

std::expected<nlohmann::json, ClientError> Client::call_with_timeout(const RequestCommand& command,
                                                                     std::uint64_t deadline_secs) {
    if (fd_ < 0) return std::unexpected(io_error(std::make_error_code(std::errc::bad_file_descriptor)));

    Request request{next_id_++, command};
    auto text = serialize_request(request);
    if (!text) return std::unexpected(client_error(ClientError::Encode{text.error()}));
    text->push_back('\n');

    // Only a line read after the request was written can answer it. One here already came
    // unasked; taken as the answer, it would report an outcome the app never gave.
    if (!buffer_.empty() || unasked_bytes_waiting(fd_))
        return std::unexpected(client_error(ClientError::BadResponse{fmt::format(
            "a line arrived before request {0} was sent, so it cannot be its answer; request {0} was not sent",
            request.id)}));

    // Both deadlines count from the request, whatever the app sends meanwhile. A zero
    // deadline has always meant one second.
    if (deadline_secs == 0) deadline_secs = 1;
    const auto answer_deadline = deadline_after(deadline_secs);
    const std::uint64_t send_secs = std::min(deadline_secs, kQuickDeadlineSecs);
    if (auto sent = send_line(*text, deadline_after(send_secs), send_secs); !sent) {
        // The handshake was answered, so the app is there: it hung up on this very request.
        if (command.tag() != "handshake" && sent.error().is<ClientError::NotRunning>())
            return std::unexpected(client_error(ClientError::ClosedWhileSending{text->size()}));
        return std::unexpected(std::move(sent.error()));
    }

    auto line = read_line(answer_deadline, deadline_secs);
    if (!line) {
        // The request went out whole; a hang-up now may come after the app acted on it.
        if (command.tag() != "handshake" && line.error().is<ClientError::NotRunning>())
            return std::unexpected(client_error(ClientError::Closed{change_check_command(command.tag())}));
        return std::unexpected(std::move(line.error()));
    }
    // JSON text never holds a raw NUL; a parser would read one as the end of its input.
    if (line->find('\0') != std::string::npos)
        return std::unexpected(client_error(ClientError::BadResponse{"it is not a valid answer (it holds a NUL byte)"}));

    auto response = parse_response(trim_end_whitespace(*line));
    if (!response) return std::unexpected(client_error(ClientError::BadResponse{response.error()}));
    if (response->id != request.id) {
        return std::unexpected(client_error(ClientError::BadResponse{
            fmt::format("response id {} does not match request id {}", response->id, request.id)}));
    }
    if (response->ok) return std::move(response->data);

    // An empty error text would leave the user with a bare "Error:".
    std::string text_of_error = "the app reported an unknown error";
    if (response->error && !trim_whitespace(*response->error).empty()) text_of_error = *response->error;
    if (auto tag = unknown_command(text_of_error, request)) return std::unexpected(client_error(ClientError::UnknownCommand{*tag}));
    return std::unexpected(client_error(ClientError::App{std::move(text_of_error)}));
}

}  // namespace orvane
