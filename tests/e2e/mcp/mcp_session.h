#pragma once
// Running the built `orvane mcp` against a data directory seeded by the stand-in: write the
// input lines to a file, run the server on it, read back its answer lines and its stderr.
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::testing {

struct McpRun {
    int status = -1;
    std::vector<std::string> lines;  // stdout, split at line breaks
    std::string err;

    // Answer line i parsed.
    nlohmann::json answer(std::size_t i) const { return nlohmann::json::parse(lines.at(i)); }
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int run_shell(const std::string& command) {
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A folder under /tmp (short, so a socket path in it fits), removed with the object.
struct SeededDir {
    std::filesystem::path path;

    SeededDir() {
        char tmpl[] = "/tmp/orvane-me-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
        std::string cmd = "'" STANDIN_BIN "' seed '" + path.string() + "' 2>/dev/null";
        if (run_shell(cmd) != 0) throw std::runtime_error("seeding failed: " + cmd);
    }
    ~SeededDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    SeededDir(const SeededDir&) = delete;
    SeededDir& operator=(const SeededDir&) = delete;

    // Runs `orvane mcp` with this folder as its data directory on the given input.
    McpRun mcp(const std::string& input) const {
        auto in = path / "mcp-in.txt", out = path / "mcp-out.txt", err = path / "mcp-err.txt";
        std::ofstream(in, std::ios::binary) << input;
        McpRun run;
        run.status = run_shell("ORVANE_DATA_DIR='" + path.string() + "' '" ORVANE_BIN "' mcp < '" + in.string() +
                               "' > '" + out.string() + "' 2> '" + err.string() + "'");
        std::istringstream lines(read_file(out));
        for (std::string l; std::getline(lines, l);) run.lines.push_back(l);
        run.err = read_file(err);
        return run;
    }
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
