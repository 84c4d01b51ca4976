#pragma once
// Where the app keeps its data: the data directory, its database and its socket.
#include <expected>
#include <filesystem>
#include <string>

namespace orvane {

// The one way locating the data directory can fail.
struct PathsError {
    std::string message() const { return "could not resolve the home directory (HOME is not set)"; }
};

// The app's bundle identifier names its folder under Application Support.
inline constexpr const char* kBundleId = "com.orvane.app";
inline constexpr const char* kDbFileName = "orvane.db";
inline constexpr const char* kSocketFileName = "cli.sock";

// ORVANE_DATA_DIR when set and not empty, else $HOME/Library/Application Support/<bundle id>.
// Reads the environment on every call; never touches the file system.
std::expected<std::filesystem::path, PathsError> data_dir();
std::expected<std::filesystem::path, PathsError> db_path();
std::expected<std::filesystem::path, PathsError> socket_path();

// What data_dir() is made from, as one text: while it stays the same, so do the paths above. A
// caller that asks for a path before every read keeps the path it made and compares this,
// which costs a fraction of making the path again.
std::string data_dir_source();

}  // namespace orvane
