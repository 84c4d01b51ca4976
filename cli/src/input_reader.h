#pragma once
// Reading a whole text from a file or standard input, held to one cap, so an endless source
// (/dev/zero, a pipe that never ends) ends in a clear error instead of memory running out.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace orvane {

// 16 MiB: far more than any state to decide about or any snippet holds.
inline constexpr std::size_t kMaxInputBytes = std::size_t{16} << 20;

// What names standard input where a file is expected.
inline constexpr const char* kStdinPath = "-";

// Everything readable from `fd` to its end, or why not: the system's reason, or that there is
// more than `cap` bytes (nothing beyond the cap is read). Bytes come back as they are.
std::expected<std::string, std::string> read_capped(int fd, std::size_t cap = kMaxInputBytes);

// The file at `path` read whole.
std::expected<std::string, std::string> read_file_capped(const std::filesystem::path& path,
                                                         std::size_t cap = kMaxInputBytes);
// The same, or the current standard input when `path` is "-".
std::expected<std::string, std::string> read_file_or_stdin(const std::string& path, std::size_t cap = kMaxInputBytes);

}  // namespace orvane
