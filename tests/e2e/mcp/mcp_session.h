#pragma once
// Running the built `orvane mcp` against a data directory seeded by the stand-in: the input
// lines on its stdin, its answer lines and its stderr back.
#include <filesystem>
#include <fstream>
#include <memory>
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
    McpRun mcp(const std::string& input) const {
        e2e::RunOptions opts;
        opts.input = input;
        auto r = e2e::orvane(path, {"mcp"}, opts);
        McpRun run;
        run.status = r.status;
        std::istringstream lines(r.out);
        for (std::string l; std::getline(lines, l);) run.lines.push_back(l);
        run.err = r.err;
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
