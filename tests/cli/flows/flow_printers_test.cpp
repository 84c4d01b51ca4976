// The flow layouts on answers that cover every branch, and on answers of the wrong shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flows/flow_printers.h"
#include "support/scoped_env.h"

namespace orvane {
namespace {

using nlohmann::json;

// Feeds JSON answers straight to the functions that lay out flows, details and traces, and
// compares the complete text, spacing included. The input is either a rich answer that reaches
// many branches at once or one whose members are missing or of the wrong type, which has to give
// placeholders and not an exception. The fixture pins the time zone to UTC for each test, since
// the times in the answers are in UTC and are expected to print unshifted, 09:15Z as 09:15.
class FlowPrinters : public ::testing::Test {
protected:
    ::orvane::testing::ScopedEnv tz_{"TZ", "UTC"};
};

TEST_F(FlowPrinters, TableRowsAndEmptyList) {
    // Only a real false pauses a flow, so the text "false" in the second row still reads as
    // active. Its trigger " cron " is trimmed and accepted, but a cron_expr of 5 is not text,
    // which leaves the schedule blank. The bare 7 has no members at all and gets every default.
    json flows = json::parse(R"([
        {"name":"A","enabled":false,"trigger_type":"cron","cron_expr":"0 8 * * 1-5",
         "last_run_at":"2026-03-02T09:15:00Z","id":"f1"},
        {"name":"  ","enabled":"false","trigger_type":" cron ","cron_expr":5},
        7
    ])");
    // The 23 spaces stand for an empty schedule cell: a gap of 2, the 19 characters of "Weekdays
    // at 8:00 AM", which set the column's width, and another gap of 2.
    EXPECT_EQ(flows_table_text(flows),
              "NAME       STATUS  SCHEDULE             LAST RUN          ID\n"
              "A          paused  Weekdays at 8:00 AM  2026-03-02 09:15  f1\n"
              "(unnamed)  active" + std::string(23, ' ') + "-                 -\n"
              "(unnamed)  active  when you run it      -                 -\n");
    const std::string none = "No flows yet. Create one with `orvane flows create --name \"My flow\"`.\n";
    // Anything that is not a list counts as an empty one.
    for (const json& v : {json::array(), json(nullptr), json::object(), json("x")}) EXPECT_EQ(flows_table_text(v), none);
}

TEST_F(FlowPrinters, DetailsCoverEveryBranch) {
    // Steps reach their name through routine_id, with blanks trimmed, so n1 leads to " r1 " and
    // prints as Brief. The odd entries each take another path: n3 names a routine that is not
    // listed, n4 names none, and the fifth step has no id of its own. Among the edges, one ends at
    // the unknown step zz and one has no start.
    json flow = json::parse(R"({
        "id":"f1","name":"Pipeline","enabled":false,"trigger_type":"cron","cron_expr":"0 8 * * 1-5",
        "ask_for_input":true,"input_hint":" e.g. Northwind ",
        "latest_run":{"status":"completed","started_at":"2026-03-02T09:15:00Z"},
        "nodes":[{"id":"n1","routine_id":"r1"},{"id":"n2","routine_id":"r2"},{"id":"n3","routine_id":"gone"},
                 {"id":"n4"},{"routine_id":"r1"}],
        "routines":[{"id":" r1 ","name":" Brief "},{"id":"r2","name":"Triage"},{"id":"r3","name":""}],
        "edges":[
          {"from_node_id":"n1","to_node_id":"n2"},
          {"from_node_id":"n2","to_node_id":"n3","condition_text":"mentions Northwind","on_fail":"retry_source","max_loops":2},
          {"from_node_id":"n2","to_node_id":"zz","condition_text":"c","on_fail":"halt"},
          {"to_node_id":"n1","condition_text":"x","on_fail":"retry_source"}
        ],
        "validation":{"ok":false,"problems":[{"message":"Step n3 has no routine"},{}]}
    })");
    // An edge without a condition prints no failure line. retry_source without max_loops reads as
    // 0 more times, and an end that matches no step shows its raw id, or "?" when there is none.
    // Because ok is false, the problems appear under the heading that says the flow cannot run.
    EXPECT_EQ(flow_details_text(flow),
              "Pipeline\n"
              "  Schedule       Weekdays at 8:00 AM\n"
              "  Status         paused\n"
              "  Ask for input  on — \"e.g. Northwind\"\n"
              "  Last run       completed (2026-03-02 09:15)\n"
              "  Id             f1\n"
              "\n"
              "Steps\n"
              "  1. Brief  (n1)\n"
              "  2. Triage  (n2)\n"
              "  3. (routine no longer exists)  (n3)\n"
              "  4. (step with no routine)  (n4)\n"
              "  5. Brief  (-)\n"
              "\n"
              "Connections\n"
              "  Brief → Triage\n"
              "      no check — always continues\n"
              "  Triage → (routine no longer exists)\n"
              "      check: mentions Northwind\n"
              "      if it fails: send the earlier step back, up to 2 more time(s)\n"
              "  Triage → zz\n"
              "      check: c\n"
              "      if it fails: stop this branch\n"
              "  ? → Brief\n"
              "      check: x\n"
              "      if it fails: send the earlier step back, up to 0 more time(s)\n"
              "\n"
              "Problems (this flow cannot run yet)\n"
              "  - Step n3 has no routine\n"
              "  - (no detail)\n");
}

TEST_F(FlowPrinters, DetailsOfAnEmptyOrMistypedFlow) {
    // Shared by every value that carries no usable member, and reused below as the base for the
    // mistyped flow.
    const std::string bare =
        "(unnamed)\n"
        "  Schedule       when you run it\n"
        "  Status         active\n"
        "  Ask for input  off\n"
        "  Last run       never\n"
        "  Id             -\n"
        "\n"
        "Steps\n"
        "  (none yet — add one with `orvane flows add-step`)\n"
        "\n"
        "Connections\n"
        "  (none — every step runs on its own)\n";
    for (const json& v : {json::object(), json(nullptr), json::array({1, 2}), json("flow")}) EXPECT_EQ(flow_details_text(v), bare);

    // Mistyped members count as absent; a run without a start shows its status alone; problems
    // under an `ok` that is not exactly false are only worth knowing.
    json odd = json::parse(R"({"name":5,"enabled":0,"ask_for_input":"true","input_hint":"h","nodes":{},"edges":"x",
        "latest_run":{"status":"running","started_at":3},"id":"  ",
        "validation":{"ok":"false","problems":[{"message":"  "},"loose"]}})");
    // Takes the bare text and replaces only its Last run line, then adds the problems. Everything
    // else staying the same shows that the name 5, enabled 0 and ask_for_input "true" were read as
    // defaults.
    const std::string want = bare.substr(0, bare.find("  Last run")) + "  Last run       running\n" +
                             bare.substr(bare.find("  Id")) + "\nWorth knowing\n  - (no detail)\n  - (no detail)\n";
    EXPECT_EQ(flow_details_text(odd), want);

    json asking = json::parse(R"({"ask_for_input":true,"input_hint":"   ","validation":{"ok":true,"problems":[]}})");
    // A hint made only of blanks is dropped, along with its dash and quotes.
    EXPECT_NE(flow_details_text(asking).find("  Ask for input  on\n"), std::string::npos);
    // An empty problems list prints no heading at all.
    EXPECT_EQ(flow_details_text(asking).find("Worth knowing"), std::string::npos);
}

TEST_F(FlowPrinters, LabelsOfStepsAndConnectionEnds) {
    // Two entries share the id r1 to show which one wins, and r2 has no name, which makes it count
    // as a routine that is gone.
    json routines = json::parse(R"([{"id":"r1","name":"Brief"},{"id":"r1","name":"Second"},{"id":"r2"}])");
    EXPECT_EQ(step_label(json::parse(R"({"routine_id":" r1 "})"), routines), "Brief");  // the first match
    EXPECT_EQ(step_label(json::parse(R"({"routine_id":"r2"})"), routines), "(routine no longer exists)");
    EXPECT_EQ(step_label(json::parse(R"({"routine_id":"r9"})"), routines), "(routine no longer exists)");
    EXPECT_EQ(step_label(json::parse(R"({"routine_id":7})"), routines), "(step with no routine)");
    // A routines value that is not a list simply holds no match, so the step reads like one whose
    // routine was removed.
    EXPECT_EQ(step_label(json::parse(R"({"routine_id":"r1"})"), json("not a list")), "(routine no longer exists)");

    json steps = json::parse(R"([{"id":"n1","routine_id":"r1"}])");
    // Takes two lookups: n1 finds its step, whose routine_id r1 then finds the name Brief.
    EXPECT_EQ(node_label(std::string("n1"), steps, routines), "Brief");
    EXPECT_EQ(node_label(std::string("n7"), steps, routines), "n7");
    EXPECT_EQ(node_label(std::nullopt, steps, routines), "?");
}

TEST_F(FlowPrinters, TraceCoversEveryBranch) {
    // Entries are grouped by node_id, and the one without an id is left out. n2 comes with its
    // second attempt first, so the order of attempts has to come from iteration. The gates listed
    // under n3 describe checks made after n2, and each belongs to the attempt of its from_node_id
    // with the same iteration.
    json trace = json::parse(R"({
      "run":{"id":"run-1","flow_name":"Pipeline","status":"completed","started_at":"2026-03-02T09:15:00Z",
             "node_completed":2,"node_total":3,"node_failed":0,"node_skipped":1,"run_input":"Focus on Northwind"},
      "nodes":[
        {"node_id":"n1","routine_name":"Brief","iteration":0,"status":"completed","duration_ms":999},
        {"node_id":"n2","routine_name":"Triage again","iteration":1,"status":"completed","duration_ms":1999,
         "retry_feedback":"No customer email was flagged."},
        {"node_id":"n2","routine_name":"Triage","iteration":0,"status":"completed","duration_ms":21877},
        {"node_id":"n3","routine_name":"Notes","status":"skipped","pinned":true,"error_msg":"halted",
         "inbound_gates":[
           {"from_node_id":"n2","edge_id":"e1","iteration":0,"verdict":"fail","condition_text":"mentions Northwind",
            "reason":"Not mentioned."},
           {"from_node_id":"n2","edge_id":"e1","iteration":0,"verdict":"pass","condition_text":"a repeat"},
           {"from_node_id":"n2","edge_id":"e2","iteration":1,"verdict":"pass"},
           {"from_node_id":"n2","iteration":1,"verdict":"no edge"},
           {"from_node_id":"n1","edge_id":"e0","iteration":5,"verdict":"another attempt"}
         ]},
        {"routine_name":"no node id"}
      ]})");
    // Step 2 takes its title from attempt 1, "Triage" and not "Triage again". Of the gates, the
    // repeat of e1 at iteration 0, the one without an edge_id and the one for iteration 5, which
    // n1 never had, are not printed. Seconds are cut, not rounded: 21877 ms gives 21s and 1999 ms
    // gives 1s, while 999 stays in milliseconds.
    EXPECT_EQ(flow_trace_text(trace),
              "Pipeline — run run-1\n"
              "  Status         completed\n"
              "  Started        2026-03-02 09:15\n"
              "  Steps          2 of 3 done · 0 failed · 1 skipped\n"
              "  Input          \"Focus on Northwind\"\n"
              "\n"
              "1. Brief\n"
              "   completed (999ms)\n"
              "\n"
              "2. Triage\n"
              "   attempt 1 of 2 — completed (21s)\n"
              "     check \"mentions Northwind\": fail\n"
              "       Not mentioned.\n"
              "   attempt 2 of 2 — completed (1s)\n"
              "     sent back because: No customer email was flagged.\n"
              "     check \"(no condition)\": pass\n"
              "\n"
              "3. Notes\n"
              "   skipped\n"
              "     reused its pinned result — the routine did not run\n"
              "     error: halted\n");
}

TEST_F(FlowPrinters, TraceOfAnEmptyOrMistypedRun) {
    // There is no Input line here, since a run without input leaves it out instead of showing a
    // placeholder.
    const std::string empty =
        "(unnamed flow) — run -\n"
        "  Status         -\n"
        "  Started        -\n"
        "  Steps          0 of 0 done · 0 failed · 0 skipped\n"
        "\n"
        "This run recorded no steps.\n";
    // The last two values have the right member names with wrong or empty contents, and must read
    // the same as an answer with no members.
    for (const json& v : {json::object(), json(nullptr), json("x"), json::parse(R"({"run":[],"nodes":{}})"),
                          json::parse(R"({"nodes":[]})")})
        EXPECT_EQ(flow_trace_text(v), empty);

    // Counts that are not whole signed 64-bit numbers read as 0; odd iterations and durations
    // neither crash nor wrap.
    json odd = json::parse(R"({
      "run":{"node_completed":1.5,"node_total":18446744073709551615,"node_failed":"3","node_skipped":-2,"run_input":" "},
      "nodes":[
        {"node_id":"n","iteration":9223372036854775807,"duration_ms":2.5,"status":""},
        {"node_id":"n","iteration":-1,"duration_ms":-5,"pinned":"true","retry_feedback":4},
        {"node_id":"m","routine_name":7,"duration_ms":"100","inbound_gates":"none"}
      ]})");
    // Attempts are numbered iteration + 1, so -1 prints as 0 and sorts first, and
    // 9223372036854775807 prints as 9223372036854775808, one past the signed range. A total of
    // 18446744073709551615 does not fit and reads as 0, while -2 fits and is shown as it is. The
    // durations 2.5 and "100" are not whole numbers, so their brackets are dropped, but -5 stays.
    EXPECT_EQ(flow_trace_text(odd),
              "(unnamed flow) — run -\n"
              "  Status         -\n"
              "  Started        -\n"
              "  Steps          0 of 0 done · 0 failed · -2 skipped\n"
              "\n"
              "1. (step)\n"
              "   attempt 0 of 2 — unknown (-5ms)\n"
              "   attempt 9223372036854775808 of 2 — unknown\n"
              "\n"
              "2. (step)\n"
              "   unknown\n");
}

}  // namespace
}  // namespace orvane
