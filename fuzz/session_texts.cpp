// The texts read for each Claude Code session: lsof's folder output, the folder name its
// transcripts are filed under, and the tail of a transcript.
// - An accepted folder is absolute, trimmed, one line, a piece of the input, and a later "n"
//   line never changes it.
// - A folder name holds only ASCII letters, digits and "-", keeps the letters and digits in
//   order, has one character for each character of valid UTF-8 input, and names itself.
// - The last assistant text is never thrown, is non-empty, trimmed, valid UTF-8, no longer than
//   the input, never read from the first line alone; a later user line leaves it, a later
//   assistant line replaces it.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "answer_fields.h"
#include "claude_sessions.h"
#include "fuzz_check.h"
#include "utf8.h"

namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string alnums(std::string_view s) {
    std::string out;
    for (char c : s)
        if (is_alnum(c)) out += c;
    return out;
}

void check_lsof(const std::string& input) {
    const auto cwd = orvane::parse_lsof_cwd(input);
    if (cwd) {
        FUZZ_CHECK(cwd->starts_with('/'), "folder is not absolute");
        FUZZ_CHECK(cwd->find('\n') == std::string::npos, "folder spans lines");
        FUZZ_CHECK(orvane::trim_whitespace(*cwd) == *cwd, "folder is not trimmed");
        FUZZ_CHECK(input.find(*cwd) != std::string::npos, "folder is not a piece of the input");
    }
    // Only the first folder line counts.
    FUZZ_CHECK(orvane::parse_lsof_cwd(input + "\nn/later") == (cwd ? *cwd : std::string("/later")),
               "a later folder line changed the answer");
}

void check_folder_name(std::string_view input) {
    const std::string name = orvane::transcript_folder_name(input);
    FUZZ_CHECK(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") ==
                   std::string::npos,
               "folder name holds a character other than letters, digits and dashes");
    FUZZ_CHECK(alnums(name) == alnums(input), "folder name lost or moved a letter or digit");
    FUZZ_CHECK(name.size() <= input.size(), "folder name longer than the folder");
    if (orvane::is_valid_utf8(input))
        FUZZ_CHECK(name.size() == orvane::char_count(input), "folder name is not one character per character");
    FUZZ_CHECK(orvane::transcript_folder_name(name) == name, "folder name does not name itself");
}

std::optional<std::string> last_text(std::string_view text) {
    try {
        return orvane::last_assistant_text(text);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, e.what());
    } catch (...) {
        FUZZ_CHECK(false, "last_assistant_text threw");
    }
    return std::nullopt;
}

void check_transcript(const std::string& input) {
    const auto text = last_text(input);
    if (text) {
        FUZZ_CHECK(!text->empty(), "empty assistant text");
        FUZZ_CHECK(orvane::trim_whitespace(*text) == *text, "assistant text is not trimmed");
        FUZZ_CHECK(orvane::is_valid_utf8(*text), "assistant text is not valid UTF-8");
        FUZZ_CHECK(text->size() <= input.size(), "assistant text longer than the transcript");
    }
    // The first line may be cut anywhere, so on its own it says nothing.
    FUZZ_CHECK(!last_text(std::string_view(input).substr(0, input.find('\n'))),
               "assistant text read from the first line");
    FUZZ_CHECK(last_text(input + "\n{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"u\"}]}}") ==
                   text,
               "a later user line changed the answer");
    FUZZ_CHECK(last_text(input + "\n{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\" "
                                 "later \"}]}}") == "later",
               "a later assistant line did not replace the answer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    check_lsof(input);
    check_folder_name(input);
    check_transcript(input);
    return 0;
}
