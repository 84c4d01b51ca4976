// The snippet operations: which request each sends for typed values, what is refused before
// anything is sent, and the command's delete, which shows and deletes on one connection.
#include "snippets/snippet_operations.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/recording_app.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::RecordingApp;

// One row of the table: an operation bound to its inputs and the exact request it must produce.
// Taking the port as a parameter lets operations with different signatures share one loop.
struct SnippetSent {
    const char* label;
    std::function<ActionResult<json>(AppPort&)> run;
    json request;  // {"cmd", "params"} as the app receives it
};

TEST(SnippetOperations, EachVerbSendsItsOneRequestWithTheQuickDeadline) {
    const std::vector<SnippetSent> cases = {
        {"list", [](AppPort& a) { return list_snippets(a); }, {{"cmd", "snippets_list"}, {"params", json::object()}}},
        {"show, name as typed", [](AppPort& a) { return show_snippet(a, " Sig "); },
         {{"cmd", "snippets_show"}, {"params", {{"snippet", " Sig "}}}}},
        {"add, text kept as given", [](AppPort& a) { return add_snippet(a, {"Sig", ";sig", "-  Best,\r\n"}); },
         {{"cmd", "snippets_add"}, {"params", {{"name", "Sig"}, {"keyword", ";sig"}, {"content", "-  Best,\r\n"}}}}},
        {"add, empty text still sent", [](AppPort& a) { return add_snippet(a, {"Sig", ";sig", ""}); },
         {{"cmd", "snippets_add"}, {"params", {{"name", "Sig"}, {"keyword", ";sig"}, {"content", ""}}}}},
        {"edit, everything",
         [](AppPort& a) -> ActionResult<json> {
             // edit_snippet has its own error type, which can also hold a SnippetRefusal, so its
             // result does not fit the row's ActionResult. The lambda passes the answer on and
             // folds an error into a plain message, which the loop would then report.
             auto r = edit_snippet(a, {";sig", "Signature", "sg", "x"});
             if (!r) return std::unexpected(ActionError::message("refused"));
             return *r;
         },
         {{"cmd", "snippets_edit"},
          {"params", {{"snippet", ";sig"}, {"name", "Signature"}, {"keyword", "sg"}, {"content", "x"}}}}},
        {"edit, an empty keyword is a change the app judges",
         [](AppPort& a) -> ActionResult<json> {
             // std::nullopt leaves a field alone and keeps it out of params, while "" is a value
             // and is sent. Here the request carries "snippet" and "keyword" but neither "name"
             // nor "content".
             auto r = edit_snippet(a, {";sig", std::nullopt, "", std::nullopt});
             if (!r) return std::unexpected(ActionError::message("refused"));
             return *r;
         },
         {{"cmd", "snippets_edit"}, {"params", {{"snippet", ";sig"}, {"keyword", ""}}}}},
        {"edit as given, nothing to change",
         [](AppPort& a) { return edit_snippet_as_given(a, {";sig", std::nullopt, std::nullopt, std::nullopt}); },
         {{"cmd", "snippets_edit"}, {"params", {{"snippet", ";sig"}}}}},
        {"enable", [](AppPort& a) { return set_snippet_enabled(a, ";sig", true); },
         {{"cmd", "snippets_set_enabled"}, {"params", {{"snippet", ";sig"}, {"enabled", true}}}}},
        {"disable", [](AppPort& a) { return set_snippet_enabled(a, ";sig", false); },
         {{"cmd", "snippets_set_enabled"}, {"params", {{"snippet", ";sig"}, {"enabled", false}}}}},
        {"expansion on", [](AppPort& a) { return set_snippet_expansion(a, true); },
         {{"cmd", "snippets_set_master_enabled"}, {"params", {{"enabled", true}}}}},
        {"expansion off", [](AppPort& a) { return set_snippet_expansion(a, false); },
         {{"cmd", "snippets_set_master_enabled"}, {"params", {{"enabled", false}}}}},
        {"delete alone", [](AppPort& a) { return delete_snippet(a, ";sig"); },
         {{"cmd", "snippets_delete"}, {"params", {{"snippet", ";sig"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh app per row, so the counts below start from zero. The "seen" marker occurs in no
        // request, so finding it in the result shows that the answer came back unchanged.
        RecordingApp app([](const json&) { return json{{"seen", true}}; });
        auto answer = c.run(app);
        ASSERT_TRUE(answer.has_value()) << answer.error().message();
        EXPECT_EQ(*answer, (json{{"seen", true}}));
        // Fatal, because the next lines index the first entry.
        ASSERT_EQ(app.sent.size(), 1u);
        // Compares the whole request, so a surplus parameter fails just as a missing one does.
        EXPECT_EQ(app.sent[0], c.request);
        // deadlines runs parallel to sent: entry 0 belongs to request 0.
        EXPECT_EQ(app.deadlines[0], kQuickDeadlineSecs);
    }
}

TEST(SnippetOperations, AnEditThatChangesNothingIsRefusedAndSendsNothing) {
    RecordingApp app;
    auto edited = edit_snippet(app, {";sig", std::nullopt, std::nullopt, std::nullopt});
    ASSERT_FALSE(edited.has_value());
    // Checked first and fatally, since std::get throws when the variant holds another alternative.
    ASSERT_TRUE(std::holds_alternative<SnippetRefusal>(edited.error()));
    EXPECT_EQ(std::get<SnippetRefusal>(edited.error()), SnippetRefusal::NothingToChange);
    // The refusal is decided from the arguments alone, before the port is used to send.
    EXPECT_TRUE(app.sent.empty());
}

// Answers the show with `shown` and the delete with its own answer.
RecordingApp::Answer show_then_delete(json shown) {
    // Captures a copy, since the returned function outlives the parameter.
    return [shown](const json& request) -> std::expected<json, ClientError> {
        if (request.at("cmd") == "snippets_show") return shown;
        // This name differs from the "Signature" that the next test shows, so a mix-up of the two
        // answers would be noticed.
        return json{{"name", "Sig"}, {"deleted", "id-1"}};
    };
}

TEST(SnippetOperations, DeleteShowsAsksThenDeletesOnOneConnection) {
    RecordingApp app(show_then_delete({{"snippet", {{"name", "Signature"}, {"keyword", ";sig"}}}}));
    // The question is written to the app's own event list, which puts it in one sequence with the
    // connection and the sends. That makes the order testable.
    auto deleted = delete_shown_snippet(app, "sig", [&](const json& s) -> ActionResult<bool> {
        app.events.push_back("asked about " + s.value("name", "?"));
        return true;
    });
    ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
    // shown holds the inner "snippet" record, not the answer wrapped around it.
    EXPECT_EQ(deleted->shown, (json{{"name", "Signature"}, {"keyword", ";sig"}}));
    EXPECT_EQ(deleted->answer, (json{{"name", "Sig"}, {"deleted", "id-1"}}));
    // A single "connected" ahead of both sends is the proof that they share a connection. The
    // question stands between them, so the delete waits for the reply.
    EXPECT_EQ(app.events, (std::vector<std::string>{"connected", "sent snippets_show", "asked about Signature",
                                                    "sent snippets_delete"}));
    // Both requests carry "sig" as passed in. The name found by the show serves the question and
    // does not replace the argument.
    EXPECT_EQ(app.sent, (std::vector<json>{{{"cmd", "snippets_show"}, {"params", {{"snippet", "sig"}}}},
                                           {{"cmd", "snippets_delete"}, {"params", {{"snippet", "sig"}}}}}));
    // Each of the two requests gets the full quick deadline.
    EXPECT_EQ(app.deadlines, (std::vector<std::uint64_t>{kQuickDeadlineSecs, kQuickDeadlineSecs}));
}

// Four ways to end after the show: a "no", a confirmation that fails, a "no" to an empty record,
// and a refused show. In each of them the delete must not be sent.
TEST(SnippetOperations, DeleteStopsWhereTheShowOrTheConfirmationEndsIt) {
    struct Case {
        const char* label;
        RecordingApp::Answer answer;
        ConfirmSnippetDelete confirm;
        // A "no" is not an error: the operation succeeds and its result simply lacks a delete
        // answer.
        bool failed;                 // an error rather than a "no"
        std::string message;         // the error's, when failed
        // Null means the question was not asked, which differs from an empty object: there it was
        // asked about a record without fields.
        json shown;                  // what the confirmation was given, when it was asked
    };
    // The refused-show row captures this by reference, so it must be declared before the table and
    // live as long.
    const std::string ambiguous = "several snippets match \"Greeting\", pick one by id";
    const std::vector<Case> cases = {
        {"the person says no", show_then_delete({{"snippet", {{"name", "Sig"}}}}),
         [](const json&) -> ActionResult<bool> { return false; }, false, "", {{"name", "Sig"}}},
        {"the confirmation cannot be asked", show_then_delete({{"snippet", {{"name", "Sig"}}}}),
         [](const json&) -> ActionResult<bool> { return std::unexpected(ActionError::message("needs --force")); },
         true, "needs --force", {{"name", "Sig"}}},
        {"an answer without the snippet gives an empty record", show_then_delete({{"other", 1}}),
         [](const json&) -> ActionResult<bool> { return false; }, false, "", json::object()},
        {"the show is refused",
         [&](const json&) -> std::expected<json, ClientError> {
             // The operation has to hand this error on; the row compares the message with that of
             // an equal ClientError.
             return std::unexpected(ClientError{ClientError::App{ambiguous}});
         },
         [](const json&) -> ActionResult<bool> {
             // Marks the test as failed without leaving the lambda, which must still return a
             // value.
             ADD_FAILURE() << "asked after a refused show";
             return true;
         },
         true, ClientError{ClientError::App{ambiguous}}.message(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingApp app(c.answer);
        // Stays null unless the confirmation runs, so the comparison with c.shown also checks
        // whether it was asked.
        json given = nullptr;
        auto deleted = delete_shown_snippet(app, "Greeting", [&](const json& s) {
            // Records the argument before handing over to the row's own confirmation, so it is
            // kept whatever that one returns.
            given = s;
            return c.confirm(s);
        });
        EXPECT_EQ(given, c.shown);
        // One request in total, and the next line shows that it is the show.
        ASSERT_EQ(app.sent.size(), 1u);
        EXPECT_EQ(app.sent[0].at("cmd"), "snippets_show");
        if (c.failed) {
            ASSERT_FALSE(deleted.has_value());
            EXPECT_EQ(deleted.error().message(), c.message);
        } else {
            ASSERT_TRUE(deleted.has_value());
            // has_value on the result means no error, while the inner answer stays empty because
            // nothing was deleted.
            EXPECT_FALSE(deleted->answer.has_value());
        }
    }
}

TEST(SnippetOperations, DeleteWithoutTheAppAsksNothing) {
    RecordingApp away;
    // Makes the connection itself fail, so even the show cannot be sent.
    away.reachable = false;
    bool asked = false;
    auto deleted = delete_shown_snippet(away, "sig", [&](const json&) -> ActionResult<bool> {
        // The flag makes a question without an app visible. Returning true would let the delete go
        // ahead if it were asked.
        asked = true;
        return true;
    });
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error().message(), ClientError{ClientError::NotRunning{}}.message());
    EXPECT_FALSE(asked);
    EXPECT_TRUE(away.sent.empty());
}

}  // namespace
}  // namespace orvane
