/*
 * Puts each JSON message out as one line and remembers when output can no longer be trusted to be
 * whole. Serialising happens before the mutex is taken, so a large message does not hold up other
 * threads while it is dumped. The closed and failed flags are read and set under that same mutex,
 * so a close waits for a line in progress.
 */
#include "mcp/message_writer.h"

#include <unistd.h>

#include <cerrno>

#include "output.h"

namespace orvane::mcp {

bool MessageWriter::write(const nlohmann::json& message) {
    std::string text;
    try {
        text = dump_compact(message);
    } catch (const std::exception&) {
        return false;  // only memory exhaustion: this message is lost, the server goes on
    }
    return write_line(std::move(text));
}

bool MessageWriter::write_line(std::string line) {
    line += '\n';
    std::lock_guard lock(mutex_);
    if (closed_ || failed_) return false;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    // Failure is permanent: part of the line may already be out, and a later message would be
    // glued onto it.
    if (!out_) failed_ = true;
    return !failed_;
}

void MessageWriter::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

bool MessageWriter::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

// The base is built before buf_ exists, so it starts with no buffer and badbit set; rdbuf then
// attaches buf_ and clears that state.
FdOstream::FdOstream(int fd) : std::ostream(nullptr), buf_(fd) { rdbuf(&buf_); }

FdOstream::Buf::int_type FdOstream::Buf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize FdOstream::Buf::xsputn(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        ssize_t wrote = ::write(fd_, s + done, static_cast<std::size_t>(n - done));
        // A signal before any byte was written is retried; a partial write resumes at done.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += wrote;
    }
    return done;
}

}  // namespace orvane::mcp
