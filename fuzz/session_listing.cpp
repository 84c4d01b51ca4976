// The process listing behind `orvane claude`: every line is read as a ps row and as an elapsed
// time, and the whole text as a listing of sessions.
// - An accepted row prints back as "pid etime pcpu tty args" and reads back the same; its
//   words are pieces of the line, its command line is trimmed and never empty.
// - An accepted elapsed time is >= 0, written only with digits, "+", "-" and ":", and ps's own
//   [[DD-]HH:]MM:SS form of the same seconds reads back to the same value.
// - The sessions are exactly the accepted, interactive rows, in order; each folder is the one
//   the lookup gave, sessionsInCwd counts the sessions sharing it, and only the folder that
//   has a transcript gets one, with its last assistant message.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answer_fields.h"
#include "claude_sessions.h"
#include "fuzz_check.h"

namespace fs = std::filesystem;

namespace {

// One folder has a transcript, one has none, and some processes have no folder at all.
constexpr std::string_view kFolderWithTranscript = "/Users/ana/my.app";
constexpr std::string_view kFolderWithout = "/home/ana/no transcript";
constexpr std::string_view kMarker = "the fuzz marker";

fs::path projects_dir;
fs::path transcript;

std::optional<std::string> folder_of(std::int32_t pid) {
    switch ((pid % 3 + 3) % 3) {
        case 0: return std::nullopt;
        case 1: return std::string(kFolderWithTranscript);
        default: return std::string(kFolderWithout);
    }
}

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool has_ascii_blank(std::string_view s) {
    for (char c : s)
        if (is_ascii_blank(c)) return true;
    return false;
}

std::string canonical_etime(std::int64_t seconds) {
    const long long days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60,
                    rest = seconds % 60;
    char buf[64];
    if (days > 0) std::snprintf(buf, sizeof buf, "%lld-%02lld:%02lld:%02lld", days, hours, minutes, rest);
    else if (hours > 0) std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", hours, minutes, rest);
    else std::snprintf(buf, sizeof buf, "%02lld:%02lld", minutes, rest);
    return buf;
}

void check_etime(std::string_view text) {
    const auto seconds = orvane::parse_etime(text);
    if (!seconds) return;
    FUZZ_CHECK(*seconds >= 0, "elapsed time below zero");
    FUZZ_CHECK(text.find_first_not_of("0123456789+-:") == std::string_view::npos,
               "elapsed time accepted with a character ps never prints");
    const std::string again = canonical_etime(*seconds);
    FUZZ_CHECK(orvane::parse_etime(again) == seconds, "ps's form of the accepted seconds reads differently");
}

std::optional<orvane::PsRow> check_row(std::string_view line) {
    auto row = orvane::parse_ps_row(line);
    if (!row) return row;
    for (std::string_view word : {std::string_view(row->etime), std::string_view(row->tty)}) {
        FUZZ_CHECK(!word.empty() && !has_ascii_blank(word), "row column is empty or holds a blank");
        FUZZ_CHECK(line.find(word) != std::string_view::npos, "row column is not a piece of the line");
    }
    FUZZ_CHECK(!row->args.empty(), "row without a command line");
    FUZZ_CHECK(line.find(row->args) != std::string_view::npos, "command line is not a piece of the line");
    FUZZ_CHECK(orvane::trim_whitespace(row->args) == row->args, "command line is not trimmed");
    FUZZ_CHECK(std::isfinite(row->pcpu), "processor use is not a finite number");

    // Printed back plainly, the row reads the same.
    char pcpu[64];
    const auto printed = std::to_chars(pcpu, pcpu + sizeof pcpu, row->pcpu);
    FUZZ_CHECK(printed.ec == std::errc(), "processor use does not print");
    const std::string plain = std::to_string(row->pid) + " " + row->etime + " " + std::string(pcpu, printed.ptr) +
                              " " + row->tty + " " + row->args;
    const auto back = orvane::parse_ps_row(plain);
    FUZZ_CHECK(back, "printed row is refused");
    FUZZ_CHECK(back->pid == row->pid && back->etime == row->etime && back->pcpu == row->pcpu &&
                   back->tty == row->tty && back->args == row->args,
               "printed row reads differently");
    return row;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A scratch projects folder: nothing under the real HOME is read.
    projects_dir = fs::temp_directory_path() / "orvane-fuzz-sessions" / "projects";
    const fs::path folder = projects_dir / orvane::transcript_folder_name(kFolderWithTranscript);
    fs::create_directories(folder);
    transcript = folder / "session.jsonl";
    std::ofstream(transcript, std::ios::binary | std::ios::trunc)
        << "cut\n"
        << R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":")" << kMarker
        << "\"}]}}\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The rows a listing must turn into sessions, read one line at a time.
    std::vector<orvane::PsRow> expected;
    std::string_view rest = input;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        check_etime(line);
        if (auto row = check_row(line)) {
            check_etime(row->etime);
            if (orvane::is_interactive_claude(*row)) expected.push_back(std::move(*row));
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }

    const auto sessions = orvane::sessions_from_ps(input, projects_dir, folder_of);
    FUZZ_CHECK(sessions.size() == expected.size(), "sessions differ from the interactive rows");
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const orvane::ClaudeSession& s = sessions[i];
        const orvane::PsRow& row = expected[i];
        FUZZ_CHECK(s.pid == row.pid && s.elapsed == row.etime && s.cpu_percent == row.pcpu && s.tty == row.tty &&
                       s.command == row.args,
                   "session differs from its row");
        FUZZ_CHECK(s.elapsed_seconds == orvane::parse_etime(s.elapsed).value_or(0), "elapsed seconds differ");
        FUZZ_CHECK(s.cwd == folder_of(s.pid), "session folder is not the one looked up");

        std::uint64_t sharing = 0;
        for (const orvane::ClaudeSession& other : sessions) sharing += s.cwd && other.cwd == s.cwd;
        FUZZ_CHECK(s.sessions_in_cwd == (s.cwd ? sharing : 1), "sessionsInCwd miscounted");

        if (s.cwd == kFolderWithTranscript) {
            FUZZ_CHECK(s.transcript_path == transcript.string(), "session misses its transcript");
            FUZZ_CHECK(s.last_assistant_text == kMarker, "session misses its last assistant message");
        } else {
            FUZZ_CHECK(!s.transcript_path && !s.last_assistant_text, "transcript for a folder that has none");
        }
    }
    return 0;
}
