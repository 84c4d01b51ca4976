#pragma once
// Finding the Claude Code sessions running on this machine: the process table from `ps`, each
// session's working folder from `lsof`, and the last thing the assistant said, from the newest
// transcript Claude Code keeps for that folder under ~/.claude/projects.
//
// Everything that reads the operating system is a function of its own (run_ps,
// read_process_cwd, claude_projects_dir); the rest works on text and folders handed in.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane {

// One line of `ps -ww -Ao pid=,etime=,pcpu=,tty=,args=`.
struct PsRow {
    std::int32_t pid = 0;
    std::string etime;  // as ps printed it
    double pcpu = 0;    // "0.7" or "0,7"; 0 when the column is not a number
    std::string tty;
    std::string args;  // the whole command line
};

struct ClaudeSession {
    std::int32_t pid = 0;
    std::string elapsed;
    std::int64_t elapsed_seconds = 0;
    double cpu_percent = 0;
    std::string tty;
    std::string command;
    std::optional<std::string> cwd;
    std::optional<std::string> transcript_path;
    std::optional<std::string> last_assistant_text;
    std::uint64_t sessions_in_cwd = 1;
};

// Keys pid, elapsed, elapsedSeconds, cpuPercent, tty, command, cwd, transcriptPath,
// lastAssistantText, sessionsInCwd, in that order; absent values are null.
nlohmann::ordered_json to_json(const ClaudeSession& s);

struct SessionsError {
    std::string reason;
    std::string message() const { return "could not list processes: " + reason; }
};

// The working folder of a process, or nothing.
using CwdLookup = std::function<std::optional<std::string>(std::int32_t pid)>;

// How many bytes of a transcript are read: its end is where the last messages are.
inline constexpr std::uint64_t kTranscriptTailBytes = 300 * 1024;

// --- Reading the operating system ---

// The process listing, whole lines in the C locale, decoded as UTF-8 with invalid bytes
// replaced. Fails when ps cannot be started ("the system's error") or does not succeed
// ("ps exited with 1").
std::expected<std::string, SessionsError> run_ps();
// The folder `lsof` reports as the process's working directory; nothing on any failure.
std::optional<std::string> read_process_cwd(std::int32_t pid);
// $HOME/.claude/projects; nothing when HOME is unset or empty.
std::optional<std::filesystem::path> claude_projects_dir();
// run_ps, then sessions_from_ps with read_process_cwd.
std::expected<std::vector<ClaudeSession>, SessionsError> list_sessions();

// --- Parsing ---

// The folder in `lsof -Fn` output: the first "n" line whose rest, trimmed, starts with "/".
std::optional<std::string> parse_lsof_cwd(std::string_view text);
// pid, elapsed time, processor use and terminal, then the rest as the command line.
std::optional<PsRow> parse_ps_row(std::string_view line);
// ps's [[days-]hours:]minutes:seconds in seconds.
std::optional<std::int64_t> parse_etime(std::string_view text);
// The program is `claude` (in any folder), it has a terminal, and it is not one of Claude
// Code's helper processes (mcp, update, install, bg-spare, bg-pty-host).
bool is_interactive_claude(const PsRow& row);
// The folder name Claude Code files a working folder's transcripts under: every character
// that is not an ASCII letter or digit becomes "-".
std::string transcript_folder_name(std::string_view cwd);

// The sessions in `ps_output`, in its order, with their folders from `cwd_of` and, when
// `projects_dir` is known, their newest transcript and its last assistant message.
std::vector<ClaudeSession> sessions_from_ps(std::string_view ps_output,
                                            const std::optional<std::filesystem::path>& projects_dir,
                                            const CwdLookup& cwd_of);

// --- Transcripts ---

// The most recently modified *.jsonl file in `dir`; nothing when there is none or the folder
// cannot be read.
std::optional<std::filesystem::path> newest_transcript(const std::filesystem::path& dir);
// At most the last `bytes` bytes of the file, decoded with invalid bytes replaced; nothing on
// any failure.
std::optional<std::string> read_tail(const std::filesystem::path& file, std::uint64_t bytes);
// The text of the last assistant message in transcript lines. The first line is skipped: a
// tail usually starts in the middle of one.
std::optional<std::string> last_assistant_text(std::string_view text);

}  // namespace orvane
