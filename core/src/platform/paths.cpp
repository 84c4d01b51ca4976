/*
 * Builds the data folder's path from the environment and joins a fixed file name to it for the
 * database and the socket, so those two fail exactly when data_dir() does.
 */
#include "paths.h"

#include <cstdlib>

namespace orvane {

namespace {
const char* non_empty_env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}
}  // namespace

std::expected<std::filesystem::path, PathsError> data_dir() {
    if (const char* dir = non_empty_env("ORVANE_DATA_DIR")) return std::filesystem::path(dir);
    if (const char* home = non_empty_env("HOME"))
        return std::filesystem::path(home) / "Library" / "Application Support" / kBundleId;
    return std::unexpected(PathsError{});
}

// The leading letter keeps equal values apart: ORVANE_DATA_DIR=/a gives "D/a" and HOME=/a gives
// "H/a", which lead to different folders. Empty when data_dir() fails.
std::string data_dir_source() {
    // The variable that decides, marked by which one it is.
    if (const char* dir = non_empty_env("ORVANE_DATA_DIR")) return std::string("D") + dir;
    if (const char* home = non_empty_env("HOME")) return std::string("H") + home;
    return {};
}

std::expected<std::filesystem::path, PathsError> db_path() {
    auto d = data_dir();
    if (!d) return d;
    return *d / kDbFileName;
}

std::expected<std::filesystem::path, PathsError> socket_path() {
    auto d = data_dir();
    if (!d) return d;
    return *d / kSocketFileName;
}

}  // namespace orvane
