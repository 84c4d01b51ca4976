#include "claude_sessions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <map>
#include <span>
#include <sstream>

#include "answer_fields.h"
#include "program_output.h"
#include "protocol.h"
#include "utf8_lossy.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The next white-space-separated word of `rest`, which is advanced past it; empty at the end.
std::string_view next_word(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && is_blank(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

template <class F>
void for_each_line(std::string_view text, F&& f) {
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        f(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

// A signed 32-bit decimal with an optional "+" or "-".
std::optional<std::int32_t> parse_pid(std::string_view s) {
    bool plus = s.starts_with('+');
    if (plus) s.remove_prefix(1);
    std::string_view digits = !plus && s.starts_with('-') ? s.substr(1) : s;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
    std::int32_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// A decimal number, with "." or "," before the fraction (ps prints the user's locale's mark
// when it ignores LC_ALL); 0 when the text is not one. Infinities, NaN and out-of-range values
// count as not a number: none has a JSON form, and no process uses them.
double parse_pcpu(std::string_view s) {
    // The form is checked here, so the conversion below sees nothing locale- or library-specific
    // (hex, "inf", spaces). libc++ has no floating-point from_chars; a stream in the classic
    // locale reads the same numbers on every platform, whatever the user's locale.
    std::string text(s);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        text[i] = '.';
        for (++i; i < text.size() && is_digit(text[i]); ++i) ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        for (; i < text.size() && is_digit(text[i]); ++i) ++exponent_digits;
        if (exponent_digits == 0) return 0;
    }
    if (i != text.size()) return 0;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail() || !std::isfinite(value)) return 0;
    return value;
}

// A non-empty run of digits with an optional leading "+".
std::optional<std::int64_t> parse_count(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty() || !std::all_of(s.begin(), s.end(), is_digit)) return std::nullopt;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// total += count * unit, or nothing on overflow.
bool add_scaled(std::int64_t& total, std::int64_t count, std::int64_t unit) {
    std::int64_t scaled = 0;
    if (__builtin_mul_overflow(count, unit, &scaled)) return false;
    return !__builtin_add_overflow(total, scaled, &total);
}

std::string_view after_last_slash(std::string_view word) {
    std::size_t slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// Deeper lines than this are not transcript messages; skipping them keeps a hostile line from
// costing more than a look.
constexpr std::size_t kMaxTranscriptNesting = 512;

std::optional<std::string> assistant_text(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto* type = find_field(entry, "type");
    if (!type || !type->is_string() || type->get_ref<const std::string&>() != "assistant") return std::nullopt;
    const auto* message = object_field(entry, "message");
    if (!message) return std::nullopt;
    const auto* content = array_field(*message, "content");
    if (!content) return std::nullopt;
    std::string joined;
    bool first = true;
    for (const auto& element : *content) {
        const auto* element_type = find_field(element, "type");
        if (!element_type || !element_type->is_string() || element_type->get_ref<const std::string&>() != "text")
            continue;
        const auto* text = find_field(element, "text");
        if (!text || !text->is_string()) continue;
        if (!first) joined += '\n';
        joined += text->get_ref<const std::string&>();
        first = false;
    }
    std::string_view trimmed = trim_whitespace(joined);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace

nlohmann::ordered_json to_json(const ClaudeSession& s) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["pid"] = s.pid;
    j["elapsed"] = s.elapsed;
    j["elapsedSeconds"] = s.elapsed_seconds;
    j["cpuPercent"] = s.cpu_percent;
    j["tty"] = s.tty;
    j["command"] = s.command;
    j["cwd"] = or_null(s.cwd);
    j["transcriptPath"] = or_null(s.transcript_path);
    j["lastAssistantText"] = or_null(s.last_assistant_text);
    j["sessionsInCwd"] = s.sessions_in_cwd;
    return j;
}

// --- Reading the operating system ---

std::expected<std::string, SessionsError> run_ps() {
    // -ww: without a terminal, macOS's ps cuts args at 80 columns and the command line is lost.
    // LC_ALL=C: a comma-decimal locale would print the processor column as "0,7".
    auto ran = run_program({"ps", "-ww", "-Ao", "pid=,etime=,pcpu=,tty=,args="}, {{"LC_ALL", "C"}});
    if (!ran) return std::unexpected(SessionsError{ran.error()});
    if (!ran->success) return std::unexpected(SessionsError{"ps exited with " + ran->status});
    return utf8_lossy(ran->out);
}

std::optional<std::string> read_process_cwd(std::int32_t pid) {
    // lsof's exit status says nothing useful here: it fails for a process that just ended,
    // and the output then has no folder anyway.
    auto ran = run_program({"lsof", "-a", "-p", std::to_string(pid), "-d", "cwd", "-Fn"}, {{"LC_ALL", "C"}});
    if (!ran) return std::nullopt;
    return parse_lsof_cwd(utf8_lossy(ran->out));
}

std::optional<fs::path> claude_projects_dir() {
    const char* home = std::getenv("HOME");
    // An empty HOME would make the folder relative to wherever the command runs.
    if (!home || !*home) return std::nullopt;
    return fs::path(home) / ".claude" / "projects";
}

std::expected<std::vector<ClaudeSession>, SessionsError> list_sessions() {
    auto ps = run_ps();
    if (!ps) return std::unexpected(ps.error());
    return sessions_from_ps(*ps, claude_projects_dir(), read_process_cwd);
}

// --- Parsing ---

std::optional<std::string> parse_lsof_cwd(std::string_view text) {
    std::optional<std::string> found;
    for_each_line(text, [&](std::string_view line) {
        if (found || !line.starts_with('n')) return;
        std::string_view rest = trim_whitespace(line.substr(1));
        if (rest.starts_with('/')) found = std::string(rest);
    });
    return found;
}

std::optional<PsRow> parse_ps_row(std::string_view line) {
    std::string_view rest = line;
    std::array<std::string_view, 4> fields;
    for (auto& field : fields) {
        field = next_word(rest);
        if (field.empty()) return std::nullopt;
    }
    std::string_view args = trim_whitespace(rest);
    if (args.empty()) return std::nullopt;
    auto pid = parse_pid(fields[0]);
    if (!pid) return std::nullopt;
    return PsRow{*pid, std::string(fields[1]), parse_pcpu(fields[2]), std::string(fields[3]), std::string(args)};
}

std::optional<std::int64_t> parse_etime(std::string_view text) {
    std::int64_t total = 0;
    std::string_view rest = text;
    if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        auto days = parse_count(text.substr(0, dash));
        if (!days || !add_scaled(total, *days, 86400)) return std::nullopt;
        rest = text.substr(dash + 1);
    }
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t colon = rest.find(':');
        parts.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    static constexpr std::int64_t kMinutesSeconds[] = {60, 1};
    static constexpr std::int64_t kHoursMinutesSeconds[] = {3600, 60, 1};
    std::span<const std::int64_t> units;
    if (parts.size() == 2) units = kMinutesSeconds;
    else if (parts.size() == 3) units = kHoursMinutesSeconds;
    else return std::nullopt;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto count = parse_count(parts[i]);
        if (!count || !add_scaled(total, *count, units[i])) return std::nullopt;
    }
    return total;
}

bool is_interactive_claude(const PsRow& row) {
    std::string_view rest = row.args;
    std::string_view program = next_word(rest);
    if (after_last_slash(program) != "claude") return false;
    // macOS prints "??" and Linux "?" for a process without a terminal: background work.
    if (row.tty.empty() || row.tty == "-" || row.tty == "??" || row.tty == "?") return false;
    static constexpr std::string_view kHelpers[] = {"mcp", "update", "install", "bg-spare", "bg-pty-host"};
    std::string_view second = next_word(rest);
    return std::find(std::begin(kHelpers), std::end(kHelpers), second) == std::end(kHelpers);
}

std::string transcript_folder_name(std::string_view cwd) {
    std::string name;
    name.reserve(cwd.size());
    for (char c : cwd) {
        auto u = static_cast<unsigned char>(c);
        if ((u & 0xC0) == 0x80) continue;  // the rest of a character already replaced
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c);
        name += keep ? c : '-';
    }
    return name;
}

std::vector<ClaudeSession> sessions_from_ps(std::string_view ps_output, const std::optional<fs::path>& projects_dir,
                                            const CwdLookup& cwd_of) {
    std::vector<ClaudeSession> sessions;
    for_each_line(ps_output, [&](std::string_view line) {
        auto row = parse_ps_row(line);
        if (!row || !is_interactive_claude(*row)) return;
        ClaudeSession s;
        s.pid = row->pid;
        s.elapsed_seconds = parse_etime(row->etime).value_or(0);
        s.elapsed = std::move(row->etime);
        s.cpu_percent = row->pcpu;
        s.tty = std::move(row->tty);
        s.command = std::move(row->args);
        sessions.push_back(std::move(s));
    });
    for (ClaudeSession& s : sessions) s.cwd = cwd_of(s.pid);

    std::map<std::string, std::uint64_t> per_folder;
    for (const ClaudeSession& s : sessions)
        if (s.cwd) ++per_folder[*s.cwd];
    for (ClaudeSession& s : sessions) {
        s.sessions_in_cwd = s.cwd ? per_folder[*s.cwd] : 1;
        if (!s.cwd || !projects_dir) continue;
        auto transcript = newest_transcript(*projects_dir / transcript_folder_name(*s.cwd));
        if (!transcript) continue;
        s.transcript_path = utf8_lossy(transcript->native());
        if (auto tail = read_tail(*transcript, kTranscriptTailBytes)) s.last_assistant_text = last_assistant_text(*tail);
    }
    return sessions;
}

// --- Transcripts ---

std::optional<fs::path> newest_transcript(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    std::optional<fs::path> newest;
    fs::file_time_type newest_time{};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        if (entry.path().extension() != ".jsonl") continue;
        std::error_code entry_ec;
        if (entry.is_directory(entry_ec) || entry_ec) continue;
        auto modified = entry.last_write_time(entry_ec);
        if (entry_ec) continue;
        // Strictly newer: of two files modified at the same instant, the first one listed stays.
        if (!newest || modified > newest_time) {
            newest = entry.path();
            newest_time = modified;
        }
    }
    return newest;
}

std::optional<std::string> read_tail(const fs::path& file, std::uint64_t bytes) {
    // Non-blocking, so a pipe or device with a transcript's name cannot stall the listing.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t want = std::min(size, bytes);
    const auto start = static_cast<off_t>(size - want);
    std::string raw;
    raw.resize(static_cast<std::size_t>(want));
    std::size_t got = 0;
    // Never more than `want`, even when the file grows while it is read.
    while (got < raw.size()) {
        ssize_t n = ::pread(fd, raw.data() + got, raw.size() - got, start + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;  // the file shrank
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    raw.resize(got);
    return utf8_lossy(raw);
}

std::optional<std::string> last_assistant_text(std::string_view text) {
    std::vector<std::string_view> lines;
    for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
    if (lines.empty()) return std::nullopt;
    for (std::size_t i = lines.size(); i-- > 1;) {
        std::string_view line = trim_whitespace(lines[i]);
        if (line.empty() || !json_nesting_within(line, kMaxTranscriptNesting)) continue;
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
        if (entry.is_discarded()) continue;
        if (auto found = assistant_text(entry)) return found;
    }
    return std::nullopt;
}

}  // namespace orvane
