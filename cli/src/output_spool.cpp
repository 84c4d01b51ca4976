#include "output_spool.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "output.h"

namespace orvane {

OutputSpool::~OutputSpool() { close_file(); }

void OutputSpool::close_file() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void OutputSpool::write(std::string_view text) {
    if (text.empty() || file_errno_ != 0) return;
    if (!file_ && (no_file_ || memory_.size() + text.size() <= memory_bytes_)) {
        memory_ += text;
        return;
    }
    if (!file_) {
        file_ = std::tmpfile();
        if (!file_) {
            // Holding it all beats failing the command.
            no_file_ = true;
            memory_ += text;
            return;
        }
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) file_errno_ = errno != 0 ? errno : EIO;
}

std::expected<void, std::string> OutputSpool::release(Text text) {
    auto write = text == Text::Styled ? out_styled : out;
    auto failed = [this](int e) {
        close_file();
        memory_.clear();
        return std::unexpected(fmt::format("could not hold the output in a temporary file: {}", std::strerror(e)));
    };
    if (file_errno_ != 0) return failed(file_errno_);
    if (file_) {
        errno = 0;
        if (std::fflush(file_) != 0) return failed(errno != 0 ? errno : EIO);
        std::rewind(file_);
    }
    write(memory_);
    memory_.clear();
    memory_.shrink_to_fit();
    if (!file_) return {};
    std::vector<char> chunk(1 << 16);
    for (;;) {
        std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
        if (n > 0) write(std::string_view(chunk.data(), n));
        if (n < chunk.size()) break;
    }
    const bool read_failed = std::ferror(file_) != 0;
    const int e = errno;
    close_file();
    if (read_failed) return std::unexpected(fmt::format("could not read the output back from its temporary file: {}",
                                                        std::strerror(e != 0 ? e : EIO)));
    return {};
}

}  // namespace orvane
