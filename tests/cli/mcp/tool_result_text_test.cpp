// The loop writes a tool's result straight from its outcome (the pretty text escaped as it is
// written, records from their member lists); it must be byte for byte what the result built as
// a JSON value and dumped gives, in every era.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json_text.h"
#include "mcp/protocol_era.h"
#include "mcp/tool_value.h"
#include "mcp/tools.h"
#include "output.h"

namespace orvane::mcp {
namespace {

using nlohmann::json;

std::vector<RequestEra> all_eras() {
    std::vector<RequestEra> eras;
    for (Revision r : {Revision::r2024_11_05, Revision::r2025_03_26, Revision::r2025_06_18, Revision::r2025_11_25})
        eras.push_back(RequestEra{r, false, nullptr, nullptr});
    eras.push_back(RequestEra{kModernRevision, true, nullptr, nullptr});
    return eras;
}

std::string written(const ToolOutcome& outcome, const RequestEra& era) {
    std::string out = "left before";
    append_tool_result(out, outcome, era);
    return out.substr(std::string("left before").size());
}

// What the answer's text must hold: the library's own pretty dump of the value.
std::string library_pretty(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

std::string text_of(const std::string& result) { return json::parse(result).at("content").at(0).at("text"); }

// Strings that need every kind of escape, once in the value and again in the text around it.
const std::string kAwkward = "tab\tquote\" back\\ nl\n cr\r bs\b ff\f ctl\x01\x1f del\x7f é 日本 😀 </script>";
const std::string kNotUtf8 = "a\xff" "b\xc0\xaf" "c\xe2\x82";

TEST(ToolResultText, JsonValuesAreWrittenAsTheirBuiltResult) {
    const json values[] = {
        json::object(),
        json::array(),
        json(nullptr),
        json(kAwkward),
        json(kNotUtf8),
        json{{"b", 1}, {"a", json::array()}, {"c", json::object()}, {kAwkward, kAwkward}},
        json{{"list", {1, -2, 3.5, true, nullptr, "x", json::array({json::object()})}},
             {"nested", {{"z", {{"y", kAwkward}}}, {"a", json::array({kNotUtf8})}}}},
        json::array({json{{"k", 1800.0}}, json{{"k", 0.1}}, json{{"k", 1e20}}, json{{"k", 1.5e-7}}, json{{"k", -0.0}},
                     json{{"k", 1e16}}, json{{"k", std::nan("")}}, json{{"k", std::numeric_limits<double>::infinity()}}}),
        json{{"big", std::numeric_limits<std::uint64_t>::max()}, {"low", std::numeric_limits<std::int64_t>::min()}},
    };
    for (const RequestEra& era : all_eras()) {
        for (const json& v : values) {
            const ToolOutcome outcome = v;
            const std::string line = written(outcome, era);
            EXPECT_EQ(line, dump_compact(tool_result(outcome, era))) << dump_compact(v);
            EXPECT_EQ(text_of(line), library_pretty(v)) << dump_compact(v);
        }
        const ToolOutcome failed = std::unexpected(kAwkward);
        EXPECT_EQ(written(failed, era), dump_compact(tool_result(failed, era)));
    }
}

TEST(ToolResultText, EscapesAtEveryPlaceAroundTheWritersBufferAreWrittenWhole) {
    // The writer gathers text in a kilobyte on the stack: an escape or a wide character as the
    // last thing before it fills, then the closing quote, must all come out.
    for (std::size_t plain = 990; plain <= 1040; ++plain) {
        for (const char* last : {"\n", "\x01", "\"", "\xC3\xA9"}) {
            const json v = json::array({std::string(plain, 'x') + last, std::string(plain / 2, 'y') + last + last});
            const ToolOutcome outcome = v;
            for (const RequestEra& era : all_eras())
                ASSERT_EQ(written(outcome, era), dump_compact(tool_result(outcome, era))) << plain << " " << last;
        }
    }
}

Meeting awkward_meeting() {
    Meeting m;
    m.id = "m-1";
    m.meeting_title = kAwkward;
    m.start_time = "2027-01-01T19:02:31Z";
    m.duration_seconds = 2712.5;
    m.attendees = {"Alex Kim", kAwkward, ""};
    m.transcription = std::string(3000, 'x') + "\n[01:18] \"quoted\"\n" + kAwkward;
    m.notes = "";
    m.status = "completed";
    return m;
}

Routine awkward_routine() {
    Routine r;
    r.id = "r-1";
    r.name = kAwkward;
    r.description = kNotUtf8;
    r.system_prompt = "Summarise.\n";
    r.connectors = {{"u-2", "slack"}, {"u-1", kAwkward}};
    r.shared_memory_ids = {"m1", "m2"};
    r.cron_expr = "0 8 * * *";
    r.timezone = "Europe/Paris";
    // Its members in an order of their own: written in key order like every object.
    r.trigger_config = nlohmann::ordered_json::parse(R"({"z": 1, "a": {"y": [1.0, "s"], "b": null}})");
    r.max_iterations = 7;
    r.iteration_budget_tokens = 120000;
    r.emoji = "😀";
    r.created_at = Timestamp(std::chrono::nanoseconds(1'700'000'000'123'456'789));
    r.updated_at = Timestamp(std::chrono::seconds(1'800'000'000));
    return r;
}

RoutineOutput awkward_output() {
    RoutineOutput o;
    o.id = "o-1";
    o.routine_id = "r-1";
    o.status = OutputStatus::Failed;
    o.error_msg = kAwkward;
    o.started_at = Timestamp(std::chrono::seconds(1'700'000'000));
    o.completed_at = Timestamp(std::chrono::seconds(1'700'000'060));
    o.goal_iterations = -3;
    o.created_at = Timestamp(std::chrono::seconds(1'700'000'000));
    return o;
}

template <class T>
void expect_written_as_built(const T& one, const T& other) {
    for (const RequestEra& era : all_eras()) {
        const ToolOutcome record = ToolValue::record(one);
        const ToolOutcome list = ToolValue::records(std::vector<T>{one, other});
        const ToolOutcome empty = ToolValue::records(std::vector<T>{});
        for (const ToolOutcome* o : {&record, &list, &empty}) {
            const json value = (*o)->to_json();
            const std::string line = written(*o, era);
            // The same bytes as the value built and dumped, structuredContent included.
            EXPECT_EQ(line, dump_compact(tool_result(ToolOutcome(value), era))) << dump_compact(value);
            EXPECT_EQ(text_of(line), library_pretty(value));
        }
    }
    EXPECT_EQ(ToolValue::record(one).to_json(), sorted(one));
}

TEST(ToolResultText, RecordsAreWrittenAsTheirSortedJson) {
    Meeting bare;
    bare.id = "m-2";
    expect_written_as_built(awkward_meeting(), bare);
    expect_written_as_built(awkward_routine(), Routine{});
    expect_written_as_built(awkward_output(), RoutineOutput{});
    Todo todo{"t-1", kAwkward, true, "2026-01-01", std::nullopt, "2026-02-01", 2, "manual", kNotUtf8};
    expect_written_as_built(todo, Todo{});
}

}  // namespace
}  // namespace orvane::mcp
