#pragma once
// Running the built `orvane mcp` against a data directory seeded by the stand-in: the input
// lines on its stdin, its answer lines and its stderr back.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e_support.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace orvane::testing {

struct McpRun {
    int status = -1;
    std::vector<std::string> lines;  // stdout, split at line breaks
    std::string err;

    // Answer line i parsed.
    nlohmann::json answer(std::size_t i) const { return nlohmann::json::parse(lines.at(i)); }
};

// `orvane mcp` driven the way a client drives it.
class McpClient {
public:
    // Runs `orvane mcp` with `path` as its data directory on the given input, as a client
    // that waits for each tool call's answer before sending on: a long call answers when it
    // ends, and the end of input gives up whatever is still waiting.
    static McpRun run(const std::filesystem::path& path, const std::string& input) {
        e2e::RunOptions opts;
        opts.stdin_pipe = true;
        auto running = e2e::start_orvane(path, {"mcp"}, opts);
        std::signal(SIGPIPE, SIG_IGN);
        std::string out;
        std::size_t start = 0;
        while (start < input.size()) {
            std::size_t nl = input.find('\n', start);
            std::size_t end = nl == std::string::npos ? input.size() : nl + 1;
            std::string line = input.substr(start, end - start);
            start = end;
            if (!pump(running.in_fd, running.out_fd, line, out)) break;
            if (auto id = awaited_id(line)) await_answer(running.out_fd, *id, out);
        }
        ::close(running.in_fd);
        auto r = e2e::finish(std::move(running));
        out += r.out;
        McpRun run;
        run.status = r.status;
        std::istringstream lines(out);
        for (std::string l; std::getline(lines, l);) run.lines.push_back(l);
        run.err = r.err;
        return run;
    }

private:
    // The id of a tools/call line, whose answer the client waits for.
    static std::optional<nlohmann::json> awaited_id(const std::string& line) {
        auto message = nlohmann::json::parse(line, nullptr, false);
        if (!message.is_object() || message.value("method", nlohmann::json()) != "tools/call") return std::nullopt;
        auto id = message.find("id");
        if (id == message.end() || id->is_null()) return std::nullopt;
        return *id;
    }
    // Writes `data` to the program's input, reading its output meanwhile so neither pipe fills.
    static bool pump(int in_fd, int out_fd, const std::string& data, std::string& out) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            pollfd fds[2] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}};
            if (::poll(fds, 2, 20000) <= 0) return errno == EINTR;
            if (fds[1].revents & POLLIN) read_some(out_fd, out);
            if (fds[0].revents & (POLLERR | POLLHUP)) return false;
            if (fds[0].revents & POLLOUT) {
                ssize_t n = ::write(in_fd, data.data() + sent, data.size() - sent);
                if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
                if (n > 0) sent += static_cast<std::size_t>(n);
            }
        }
        return true;
    }
    static bool read_some(int fd, std::string& out) {
        char buf[65536];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        return n > 0;
    }
    // Reads output until a whole line answers `id` (bounded: a hung server fails the test).
    static void await_answer(int out_fd, const nlohmann::json& id, std::string& out) {
        std::size_t scanned = 0;
        for (;;) {
            for (std::size_t nl; (nl = out.find('\n', scanned)) != std::string::npos; scanned = nl + 1) {
                auto answer = nlohmann::json::parse(out.substr(scanned, nl - scanned), nullptr, false);
                if (answer.is_object() && answer.contains("id") && answer["id"] == id) return;
            }
            pollfd p{out_fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0 || !read_some(out_fd, out)) return;
        }
    }
};

// A folder under /tmp (short, so a socket path in it fits) seeded with the stand-in's sample
// data, removed with the object.
struct SeededDir {
    std::unique_ptr<TempDir> temp = std::make_unique<TempDir>("orvane-me");
    std::filesystem::path path = temp->path();

    SeededDir() {
        auto seeded = e2e::run(STANDIN_BIN, {"seed", path.string()});
        if (seeded.status != 0) throw std::runtime_error("seeding failed: " + seeded.err);
    }
    SeededDir(const SeededDir&) = delete;
    SeededDir& operator=(const SeededDir&) = delete;

    // Runs `orvane mcp` with this folder as its data directory on the given input.
    McpRun mcp(const std::string& input) const { return McpClient::run(path, input); }

};

// One JSON-RPC request line.
inline std::string request(int id, const std::string& method, const nlohmann::json& params) {
    nlohmann::json r = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null()) r["params"] = params;
    return r.dump() + "\n";
}
inline std::string tool_call(int id, const std::string& tool, const nlohmann::json& arguments) {
    return request(id, "tools/call", {{"name", tool}, {"arguments", arguments}});
}

// Today's local date as "%Y-%m-%d", as the to-do scopes compare it.
inline std::string local_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

}  // namespace orvane::testing
