#include "mcp/message_writer.h"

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

}  // namespace orvane::mcp
