// The routine operations against a recording app port: which request each input sends, which
// rule refuses it (and then nothing is sent), and the order of the run's notice and request.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db.h"
#include "routines/routine_operations.h"
#include "support/data_dir_test.h"
#include "timezone.h"
#include "cli/recording_app.h"
#include "cli/routines/routine_rows.h"

namespace orvane {
namespace {

using nlohmann::json;
using orvane::testing::kBrief;
using orvane::testing::RecordingApp;
using Rule = RoutineRefusal::Rule;

// Gives each test its own seeded database for lookups and a recorder for whatever would go to the
// app. Tests that loop over cases make a recorder per case instead of using app_.
class RoutineOperations : public orvane::testing::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the seeding would go on without the setup it needs.
        if (HasFatalFailure()) return;
        // The schema has to come first, as the rows are inserted into its tables.
        seed_database(orvane::testing::app_schema_sql() + orvane::testing::kRoutineRows);
    }
    RecordingApp app_;
};

// What a case expects: the params sent, a rule broken, or a failure's message.
struct Expect {
    // check looks at params first, then refusal, and falls back to failure_starts. In the case
    // tables a leading {} leaves params unset; it doesn't stand for an empty object. Set one of
    // the three, because an empty prefix would accept any failure message.
    std::optional<json> params{};
    std::optional<RoutineRefusal> refusal{};
    std::string failure_starts{};
};

// Tells the two kinds of error apart: a RoutineRefusal is a broken input rule and is compared
// whole, while an ActionError is matched by the start of its message. The ASSERT lines return from
// this function only, so a failing case doesn't stop the caller's loop. Pass a recorder used for
// this one call, since the counts cover everything it has recorded.
template <class T>
void check(const RoutineResult<T>& result, const RecordingApp& app, const std::string& cmd, const Expect& want) {
    if (want.params) {
        ASSERT_TRUE(result.has_value());
        // Stops here unless there is exactly one request, which also keeps the indexing below in
        // range.
        ASSERT_EQ(app.sent.size(), 1u);
        EXPECT_EQ(app.sent[0]["cmd"], cmd);
        EXPECT_EQ(app.sent[0]["params"], *want.params);
        return;
    }
    ASSERT_FALSE(result.has_value());
    // The streamed part is evaluated only when the check fails, and then there is a request to
    // print.
    EXPECT_TRUE(app.sent.empty()) << app.sent[0].dump();
    if (want.refusal) {
        const auto* refusal = std::get_if<RoutineRefusal>(&result.error());
        // Reached only when the error is not a refusal, so the message can be read from the other
        // alternative.
        ASSERT_NE(refusal, nullptr) << std::get<ActionError>(result.error()).message();
        EXPECT_EQ(*refusal, *want.refusal);
    } else {
        const auto* failure = std::get_if<ActionError>(&result.error());
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(failure->message().starts_with(want.failure_starts)) << failure->message();
    }
}

// A request that passes every rule. Each case changes it in one respect, so a refusal can be put
// down to that change.
CreateRoutineRequest brief() {
    CreateRoutineRequest r;
    r.name = "Brief";
    r.prompt = "Summarise";
    r.schedule = "every weekday at 9am";
    r.timezone = "Europe/Bucharest";
    return r;
}

// The params brief() should lead to, with changes laid over them. Description and engine are sent
// as null when unset, but max_iterations and write_mode appear only when given, so they are
// missing from this base and a case adds them. The intelligence "fast" is the default, as brief()
// sets none.
json created(json changes) {
    json params = {{"name", "Brief"},           {"description", nullptr}, {"system_prompt", "Summarise"},
                   {"cron_expr", "0 9 * * 1-5"}, {"timezone", "Europe/Bucharest"}, {"intelligence", "fast"},
                   {"engine", nullptr}};
    // Replaces keys that exist and adds those that don't.
    params.update(changes);
    return params;
}

TEST_F(RoutineOperations, CreateSendsTheCheckedSettingsOrRefuses) {
    struct Case {
        const char* what;
        std::function<void(CreateRoutineRequest&)> change;
        Expect want;
    };
    // Typed engine names differ from the ones sent: "claude" goes out as "claude_code" and "api"
    // as "direct", while typing "claude_code" is refused. The retry cap runs from 1 to 20.
    // TypedCount pairs the number with its text, and the refusal quotes that text. 4294967297 is
    // 2^32 + 1, which would turn into an acceptable 1 if it were narrowed to 32 bits before the
    // range check.
    const std::vector<Case> cases = {
        {"defaults", [](auto&) {}, {created(json::object())}},
        {"every setting",
         [](auto& r) {
             r.description = "Daily";
             r.intelligence = "smart";
             r.engine = "claude";
             r.write_mode = "autonomous";
             r.max_iterations = TypedCount{20, "20"};
         },
         {created({{"description", "Daily"},
                   {"intelligence", "smart"},
                   {"engine", "claude_code"},
                   {"max_iterations", 20},
                   {"write_mode", "autonomous"}})}},
        {"api engine", [](auto& r) { r.engine = "api"; }, {created({{"engine", "direct"}})}},
        {"cron as given", [](auto& r) { r.schedule.reset(); r.cron = "*/30 * * * *"; },
         {created({{"cron_expr", "*/30 * * * *"}})}},
        {"blank prompt", [](auto& r) { r.prompt = " \t\n"; }, {{}, RoutineRefusal{Rule::BlankPrompt, ""}}},
        {"both schedules", [](auto& r) { r.cron = "0 9 * * *"; }, {{}, RoutineRefusal{Rule::BothSchedules, ""}}},
        {"no schedule", [](auto& r) { r.schedule.reset(); }, {{}, RoutineRefusal{Rule::NoSchedule, ""}}},
        {"unknown phrase", [](auto& r) { r.schedule = "whenever"; }, {{}, {}, "could not understand schedule \"whenever\""}},
        {"unknown zone", [](auto& r) { r.timezone = "Mars/Olympus"; },
         {{}, RoutineRefusal{Rule::UnknownTimezone, "Mars/Olympus"}}},
        {"unknown level", [](auto& r) { r.intelligence = "genius"; },
         {{}, RoutineRefusal{Rule::UnknownIntelligence, "genius"}}},
        {"unknown engine", [](auto& r) { r.engine = "claude_code"; },
         {{}, RoutineRefusal{Rule::UnknownEngine, "claude_code"}}},
        {"unknown write mode", [](auto& r) { r.write_mode = "yolo"; },
         {{}, RoutineRefusal{Rule::UnknownWriteMode, "yolo"}}},
        {"retry cap 0", [](auto& r) { r.max_iterations = TypedCount{0, "0"}; },
         {{}, RoutineRefusal{Rule::MaxIterations, "0"}}},
        {"retry cap 21", [](auto& r) { r.max_iterations = TypedCount{21, "21"}; },
         {{}, RoutineRefusal{Rule::MaxIterations, "21"}}},
        {"retry cap not a number", [](auto& r) { r.max_iterations = TypedCount{std::nullopt, "\"5\""}; },
         {{}, RoutineRefusal{Rule::MaxIterations, "\"5\""}}},
        {"retry cap past 32 bits", [](auto& r) { r.max_iterations = TypedCount{4294967297u, "4294967297"}; },
         {{}, RoutineRefusal{Rule::MaxIterations, "4294967297"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder per case, or check would count the requests of earlier cases too.
        RecordingApp app;
        auto request = brief();
        c.change(request);
        check(create_routine(app, request), app, "create_routine", c.want);
    }
}

TEST_F(RoutineOperations, CreateWithoutZoneSendsTheSystemZone) {
    auto request = brief();
    request.timezone.reset();
    auto made = create_routine(app_, request);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->timezone, system_timezone());
    // The machine may report no zone; then the result holds none and the request carries null. The
    // test accepts either, so it doesn't depend on the host's settings.
    EXPECT_EQ(app_.sent.at(0)["params"]["timezone"], system_timezone() ? json(*system_timezone()) : json(nullptr));
    EXPECT_EQ(made->cron, "0 9 * * 1-5");
}

TEST_F(RoutineOperations, UpdateSendsOnlyWhatChangesOrRefuses) {
    // Expected params of an update: the id, and null for each setting left alone. As with create,
    // max_iterations and write_mode are left out unless they are set.
    auto only = [](json changes) {
        json params = {{"id", kBrief},       {"name", nullptr},         {"description", nullptr},
                       {"system_prompt", nullptr}, {"cron_expr", nullptr}, {"timezone", nullptr},
                       {"intelligence", nullptr},  {"engine", nullptr}};
        params.update(changes);
        return params;
    };
    struct Case {
        const char* what;
        std::function<void(UpdateRoutineRequest&)> change;
        Expect want;
    };
    // The lookup ignores case, so "MORNING BRIEF" resolves to r-brief, and "twin" matches both
    // Twin and twin and is ambiguous. Cases that test the lookup also set a name, or they would
    // end at "nothing to change" instead. Minute 61 fails because cron minutes stop at 59.
    const std::vector<Case> cases = {
        {"name", [](auto& r) { r.name = "Evening brief"; }, {only({{"name", "Evening brief"}})}},
        {"by name, any case", [](auto& r) { r.routine = "MORNING BRIEF"; r.prompt = "New"; },
         {only({{"system_prompt", "New"}})}},
        {"schedule phrase", [](auto& r) { r.schedule = "mondays at 8"; }, {only({{"cron_expr", "0 8 * * 1"}})}},
        {"retry cap and mode", [](auto& r) { r.max_iterations = TypedCount{1, "1"}; r.write_mode = "draft"; },
         {only({{"max_iterations", 1}, {"write_mode", "draft"}})}},
        {"level", [](auto& r) { r.intelligence = "fast"; }, {only({{"intelligence", "fast"}})}},
        {"nothing", [](auto&) {}, {{}, RoutineRefusal{Rule::NothingToChange, ""}}},
        // The value rules come before "nothing to change" and before the lookup.
        {"bad zone of a missing routine", [](auto& r) { r.routine = "nope"; r.timezone = "Nowhere"; },
         {{}, RoutineRefusal{Rule::UnknownTimezone, "Nowhere"}}},
        {"both schedules", [](auto& r) { r.schedule = "daily"; r.cron = "0 9 * * *"; },
         {{}, RoutineRefusal{Rule::BothSchedules, ""}}},
        {"blank prompt", [](auto& r) { r.prompt = "  "; }, {{}, RoutineRefusal{Rule::BlankPrompt, ""}}},
        {"retry cap 25", [](auto& r) { r.max_iterations = TypedCount{25, "25"}; },
         {{}, RoutineRefusal{Rule::MaxIterations, "25"}}},
        {"missing routine", [](auto& r) { r.routine = "nope"; r.name = "x"; }, {{}, {}, "no routine found"}},
        {"two routines of that name", [](auto& r) { r.routine = "twin"; r.name = "x"; },
         {{}, {}, "multiple routines are named"}},
        {"bad cron", [](auto& r) { r.cron = "61 * * * *"; }, {{}, {}, "invalid cron"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingApp app;
        UpdateRoutineRequest request;
        // Set before the change runs, so a case can put another name or id in its place.
        request.routine = kBrief;
        c.change(request);
        check(update_routine(app, request), app, "update_routine", c.want);
    }
}

TEST_F(RoutineOperations, UpdateGivesTheRoutineAsItWasAndTheNewSchedule) {
    UpdateRoutineRequest request;
    request.routine = "Morning brief";
    request.cron = "0 7 * * *";
    auto updated = update_routine(app_, request);
    ASSERT_TRUE(updated);
    // The request names the routine by its title, so the id can only have come from the lookup.
    EXPECT_EQ(updated->routine.id, kBrief);
    EXPECT_EQ(updated->cron, "0 7 * * *");
}

TEST_F(RoutineOperations, DeleteAsksBeforeSendingAndSendsNothingOnNo) {
    std::vector<std::string> asked;
    // The return type is spelled out because a plain false would make the lambda return bool, not
    // an ActionResult.
    auto answer_no = [&](const Routine& r) -> ActionResult<bool> {
        asked.push_back(r.id);
        return false;
    };
    // The result has two layers. An error means the lookup, the question or the sending failed; a
    // value holding no routine means the answer was no; a value holding one means it was deleted.
    auto kept = delete_routine(app_, "morning brief", answer_no);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->has_value());
    // Asked once, and with the routine already resolved from the typed name, so the question can
    // show what would be deleted.
    EXPECT_EQ(asked, std::vector<std::string>{kBrief});
    EXPECT_TRUE(app_.sent.empty());

    // An error from the question itself ends the operation and reaches the caller with its message
    // unchanged.
    auto refused = delete_routine(app_, kBrief, [](const Routine&) -> ActionResult<bool> {
        return std::unexpected(ActionError::message("needs confirmation"));
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "needs confirmation");
    EXPECT_TRUE(app_.sent.empty());

    auto deleted = delete_routine(app_, kBrief, [](const Routine&) -> ActionResult<bool> { return true; });
    ASSERT_TRUE(deleted && deleted->has_value());
    EXPECT_EQ((*deleted)->name, "Morning brief");
    // app_ serves all three attempts, so a count of one also shows that the first two sent
    // nothing.
    ASSERT_EQ(app_.sent.size(), 1u);
    EXPECT_EQ(app_.sent[0], (json{{"cmd", "delete_routine"}, {"params", {{"id", kBrief}}}}));
}

TEST_F(RoutineOperations, EnableAndDisableSendTheResolvedId) {
    for (bool enabled : {true, false}) {
        // A recorder per pass keeps the count at one for both values of enabled.
        RecordingApp app;
        auto routine = set_routine_enabled(app, "Morning brief", enabled);
        ASSERT_TRUE(routine);
        EXPECT_EQ(routine->id, kBrief);
        ASSERT_EQ(app.sent.size(), 1u);
        EXPECT_EQ(app.sent[0], (json{{"cmd", "set_enabled"}, {"params", {{"id", kBrief}, {"enabled", enabled}}}}));
    }
    RecordingApp app;
    auto missing = set_routine_enabled(app, "nope", true);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message().starts_with("no routine found")) << missing.error().message();
    EXPECT_TRUE(app.sent.empty());
}

TEST_F(RoutineOperations, RunSaysItStartedOnlyOnceTheAppIsReached) {
    RecordingApp app([](const json&) { return json{{"status", "completed"}}; });
    // The notice writes into the recorder's own event list, which puts it in one sequence with the
    // connection and the request.
    auto ran = run_routine(app, "Morning brief", "api", [&](const Routine& r) { app.events.push_back("started " + r.id); });
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->data["status"], "completed");
    // The notice can fall between the two only if run_routine opens a connection, gives notice and
    // then sends on that same connection. A plain send records "connected" and "sent" together,
    // with no room between them.
    EXPECT_EQ(app.events, (std::vector<std::string>{"connected", "started " + kBrief, "sent run_routine"}));
    EXPECT_EQ(app.sent.at(0)["params"], (json{{"id", kBrief}, {"engine", "direct"}}));
    // The run's own deadline, not the quick one of the other requests.
    EXPECT_EQ(app.deadlines.at(0), RunRoutineParams::deadline_secs);
    // Without this the check above would still pass if both deadlines were the same number.
    EXPECT_GT(RunRoutineParams::deadline_secs, CreateRoutineParams::deadline_secs);

    RecordingApp away;
    // With nothing to connect to, the run must fail before the notice, or the user would be told
    // of a run that never began.
    away.reachable = false;
    bool started = false;
    auto failed = run_routine(away, kBrief, std::nullopt, [&](const Routine&) { started = true; });
    ASSERT_FALSE(failed);
    EXPECT_FALSE(started);
    EXPECT_TRUE(away.sent.empty());
}

TEST_F(RoutineOperations, RunChecksTheEngineBeforeLookingUpTheRoutine) {
    // Both arguments are wrong, so the error that comes back shows which check runs first.
    auto ran = run_routine(app_, "nope", "turbo");
    ASSERT_FALSE(ran);
    EXPECT_EQ(std::get<RoutineRefusal>(ran.error()), (RoutineRefusal{Rule::UnknownEngine, "turbo"}));
    // Events rather than sent requests, because this also rules out a connection that was opened
    // and left unused.
    EXPECT_TRUE(app_.events.empty());
}

TEST_F(RoutineOperations, ReadsFindTheRoutineAndItsOutputs) {
    // Reads take no app port: they are answered from the seeded database, with its three routines
    // and one output.
    auto routines = read_routines();
    ASSERT_TRUE(routines);
    EXPECT_EQ(routines->size(), 3u);
    // The limit of 5 is above the single seeded output, so it cuts nothing off here.
    auto outputs = read_routine_outputs("morning BRIEF", 5);
    ASSERT_TRUE(outputs);
    EXPECT_EQ(outputs->routine_id, kBrief);
    EXPECT_EQ(outputs->routine_name, "Morning brief");
    ASSERT_EQ(outputs->outputs.size(), 1u);
    EXPECT_EQ(outputs->outputs[0].content, "All quiet.");
    // By its exact id, the quick way: the same routine and outputs.
    auto by_id = read_routine_outputs(kBrief, 5);
    ASSERT_TRUE(by_id);
    EXPECT_EQ(by_id->routine_id, kBrief);
    EXPECT_EQ(by_id->routine_name, "Morning brief");
    ASSERT_EQ(by_id->outputs.size(), 1u);
    EXPECT_EQ(by_id->outputs[0].id, outputs->outputs[0].id);
    auto missing = read_routine("nope");
    ASSERT_FALSE(missing);
    // A failed lookup carries a kind, so callers can tell a missing routine from other errors
    // without reading the message.
    EXPECT_EQ(missing.error().kind, LookupError::Kind::RoutineNotFound);
}

}  // namespace
}  // namespace orvane
