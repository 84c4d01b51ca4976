// Each snippet command and its MCP twin send the same requests for the same inputs, or both refuse
// and send nothing. Left out on purpose, as the faces differ there: deleting (the command first
// asks for the snippet to name it in its prompt) and an edit that changes nothing (the command
// refuses it, the tool lets the app answer).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/parity.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::ParityRow;

const std::vector<ParityRow> kSnippetsSent = {
    {"list", {"snippets", "list"}, "snippets_list", json::object()},
    {"show", {"snippets", "show", ";sig"}, "snippets_show", {{"snippet", ";sig"}}},
    {"add, text kept as typed", {"snippets", "add", "--name", "Sig", "--keyword", ";sig", "--content", "  Best,\n A\n"},
     "snippets_add",
     {{"name", "Sig"}, {"keyword", ";sig"}, {"content", "  Best,\n A\n"}}},
    {"edit the text only", {"snippets", "edit", ";sig", "--content", "Cheers"}, "snippets_edit",
     {{"snippet", ";sig"}, {"content", "Cheers"}}},
    {"edit name and keyword", {"snippets", "edit", ";sig", "--name", "Signature", "--keyword", ";sg"}, "snippets_edit",
     {{"snippet", ";sig"}, {"name", "Signature"}, {"keyword", ";sg"}}},
    {"enable one", {"snippets", "enable", ";sig"}, "snippets_set_enabled", {{"snippet", ";sig"}, {"enabled", "true"}}},
    {"disable one", {"snippets", "disable", ";sig"}, "snippets_set_enabled",
     {{"snippet", ";sig"}, {"enabled", "false"}}},
    {"expansion on", {"snippets", "on"}, "snippets_set_master_enabled", {{"enabled", "true"}}},
    {"expansion off", {"snippets", "off"}, "snippets_set_master_enabled", {{"enabled", "false"}}},
    {"add, empty text sent for the app to judge", {"snippets", "add", "--name", "Sig", "--keyword", ";sig", "--content", ""},
     "snippets_add",
     {{"name", "Sig"}, {"keyword", ";sig"}, {"content", ""}}},
    {"edit everything at once",
     {"snippets", "edit", ";sig", "--name", "Signature", "--keyword", ";sg", "--content", "Cheers\n"}, "snippets_edit",
     {{"snippet", ";sig"}, {"name", "Signature"}, {"keyword", ";sg"}, {"content", "Cheers\n"}}},
};

// Refused by both faces before anything is sent.
const std::vector<ParityRow> kSnippetsRefused = {
    {"show without a snippet", {"snippets", "show"}, "snippets_show", json::object(), true},
    {"add without its text", {"snippets", "add", "--name", "Sig", "--keyword", ";sig"}, "snippets_add",
     {{"name", "Sig"}, {"keyword", ";sig"}}, true},
    {"add without a keyword", {"snippets", "add", "--name", "Sig", "--content", "x"}, "snippets_add",
     {{"name", "Sig"}, {"content", "x"}}, true},
    {"enable without a snippet", {"snippets", "enable"}, "snippets_set_enabled", {{"enabled", "true"}}, true},
};

class SnippetParity : public testing::ParityTest {};

TEST_F(SnippetParity, CommandAndToolSendTheSameRequests) {
    expect_rows(kSnippetsSent);
}

TEST_F(SnippetParity, CommandAndToolRefuseTheSameInputsSendingNothing) {
    expect_rows(kSnippetsRefused);
}

}  // namespace
}  // namespace orvane
