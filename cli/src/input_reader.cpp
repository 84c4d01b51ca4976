/*
 * Turns a file or standard input into one string, or into the reason it could not. The path
 * functions settle which descriptor to read, and read_capped counts bytes as they arrive, so a
 * source of unknown size meets the same cap.
 */
#include "input_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "io.h"

namespace orvane {

namespace {

// A cap of 16 << 20 is told as "16 MiB"; one that is no whole number of MiB, such as 1000, is told
// in bytes.
std::string too_long_reason(std::size_t cap) {
    if (cap % (std::size_t{1} << 20) == 0)
        return fmt::format("it holds more than {} MiB, the most orvane reads from a file or stdin", cap >> 20);
    return fmt::format("it holds more than {} bytes, the most orvane reads from a file or stdin", cap);
}

}  // namespace

std::expected<std::string, std::string> read_capped(int fd, std::size_t cap) {
    std::string text;
    char chunk[65536];
    for (;;) {
        // One byte past the cap is enough to know it is too long.
        const std::size_t want = std::min(sizeof chunk, cap + 1 - text.size());
        ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
        if (n == 0) return text;
        text.append(chunk, static_cast<std::size_t>(n));
        // With a cap of 10, exactly ten bytes pass, since the next read returns 0; an eleventh
        // byte fails here.
        if (text.size() > cap) return std::unexpected(too_long_reason(cap));
    }
}

std::expected<std::string, std::string> read_file_or_stdin(const std::string& path, std::size_t cap) {
    if (path == kStdinPath) return read_capped(::fileno(current_io().in), cap);
    return read_file_capped(path, cap);
}

std::expected<std::string, std::string> read_file_capped(const std::filesystem::path& path, std::size_t cap) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    // Any error text is already taken from errno here, before close can change it.
    auto text = read_capped(fd, cap);
    ::close(fd);
    return text;
}

}  // namespace orvane
