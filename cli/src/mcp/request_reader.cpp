#include "mcp/request_reader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::mcp {

using nlohmann::json;

namespace {

// Reads the common shapes; false as soon as the text holds anything else (or is not JSON), and
// the library's parser then reads the whole text again.
class ShortReader {
public:
    ShortReader(std::string_view text, std::size_t max_depth)
        : p_(text.data()), end_(text.data() + text.size()), room_(max_depth) {}

    bool read(json& out) {
        skip_space();
        if (!value(out)) return false;
        skip_space();
        return p_ == end_;
    }

private:
    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool value(json& out) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out);
            case '[': return array(out);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                if (!literal("true")) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false")) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null")) return false;
                out = nullptr;
                return true;
            default: return number(out);
        }
    }

    // A string without escapes or controls (the line is UTF-8 already, so is any part of it
    // between quotes).
    bool string(std::string& out) {
        const char* start = ++p_;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.assign(start, static_cast<std::size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20) return false;
            ++p_;
        }
        return false;
    }

    // A whole number of up to 18 digits, which fits either kind: the library reads a negative
    // one as a signed integer and any other as an unsigned one.
    bool number(json& out) {
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        const char* digits = p_;
        std::uint64_t v = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') v = v * 10 + static_cast<std::uint64_t>(*p_++ - '0');
        const auto n = p_ - digits;
        if (n == 0 || n > 18 || (n > 1 && *digits == '0')) return false;
        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        if (negative) out = -static_cast<std::int64_t>(v);
        else out = v;
        return true;
    }

    // Counts one level of nesting in, false past the limit; `leave` counts it out.
    bool enter() {
        if (room_ == 0) return false;
        --room_;
        return true;
    }
    bool leave() {
        ++room_;
        return true;
    }

    bool object(json& out) {
        if (!enter()) return false;
        ++p_;
        out = json::object();
        skip_space();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return leave();
        }
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skip_space();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skip_space();
            // The last of two equal keys wins, as in the library's reading.
            if (!value(out[std::move(key)])) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return leave();
            }
            if (*p_++ != ',') return false;
            skip_space();
        }
    }

    bool array(json& out) {
        if (!enter()) return false;
        ++p_;
        out = json::array();
        skip_space();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return leave();
        }
        for (;;) {
            if (!value(out.emplace_back())) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return leave();
            }
            if (*p_++ != ',') return false;
            skip_space();
        }
    }

    const char* p_;
    const char* const end_;
    std::size_t room_;  // levels of nesting still allowed
};

}  // namespace

std::optional<json> read_common_request(std::string_view text, std::size_t max_depth) {
    json value;
    if (!ShortReader(text, max_depth).read(value)) return std::nullopt;
    return value;
}

}  // namespace orvane::mcp
