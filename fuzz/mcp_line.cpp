// The MCP server's line handler: every request line gets at most one answer, and every answer is
// one line of JSON-RPC 2.0 carrying the request's id (null when the request could not be read).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "answer_fields.h"
#include "fuzz_check.h"
#include "mcp/server.h"
#include "output.h"
#include "utf8.h"

using nlohmann::json;

namespace {

// One answer envelope; `request` is the request it answers, nullptr inside a batch, where
// notifications leave no answer to line up with.
void check_envelope(const json& back, const json* request) {
    FUZZ_CHECK(back.is_object(), "answer is not a JSON object");
    FUZZ_CHECK(back.value("jsonrpc", "") == "2.0", "answer lacks jsonrpc 2.0");
    FUZZ_CHECK(back.contains("id"), "answer lacks an id");
    const bool has_result = back.contains("result"), has_error = back.contains("error");
    FUZZ_CHECK(has_result != has_error, "answer needs exactly one of result and error");
    if (has_error) {
        const json& error = back["error"];
        FUZZ_CHECK(error.is_object() && error.contains("code") && error["code"].is_number_integer(),
                   "error without an integer code");
        FUZZ_CHECK(error.contains("message") && error["message"].is_string(), "error without a message");
        if (error["code"] == orvane::mcp::kParseError) {
            FUZZ_CHECK(back["id"].is_null(), "parse error must carry a null id");
            return;
        }
    }
    if (!request) return;
    if (request->is_object() && request->contains("id"))
        FUZZ_CHECK(back["id"] == (*request)["id"], "answer id differs from the request id");
    else
        FUZZ_CHECK(back["id"].is_null(), "answer to an unreadable request must carry a null id");
}

void check_answer(std::string_view line, const json& answer) {
    const std::string text = orvane::dump_compact(answer);
    FUZZ_CHECK(text.find('\n') == std::string::npos, "answer spans more than one line");
    const json back = json::parse(text, nullptr, false);
    // The request as the server read it; anything too deep to read is answered as a parse error.
    const json request = json::parse(orvane::trim_whitespace(line), nullptr, false);
    if (!back.is_array()) return check_envelope(back, &request);
    // A batch: one envelope per request that is not a notification, none empty.
    FUZZ_CHECK(request.is_array() && !back.empty() && back.size() <= request.size(), "a batch answer without its batch");
    for (const auto& envelope : back) check_envelope(envelope, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No database and no app: tools answer with their errors instead of reading real data, and
    // nothing a tool might write lands outside a scratch folder.
    static std::string scratch = (std::filesystem::temp_directory_path() / "orvane-fuzz-mcp").string();
    std::filesystem::create_directories(scratch);
    setenv("ORVANE_DATA_DIR", scratch.c_str(), 1);
    setenv("HOME", scratch.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (!orvane::is_valid_utf8(input)) return 0;  // the loop refuses such input before any line is handled

    std::size_t lines = 0;
    std::string_view rest = input;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        ++lines;
        if (auto answer = orvane::mcp::answer_line(line)) check_answer(line, *answer);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }

    // The whole loop: never more answer lines than request lines.
    std::istringstream in(input);
    std::ostringstream out, err;
    orvane::mcp::serve(in, out, err);
    std::size_t answers = 0;
    for (char c : out.str()) answers += c == '\n';
    FUZZ_CHECK(answers <= lines, "more answer lines than request lines");
    return 0;
}
