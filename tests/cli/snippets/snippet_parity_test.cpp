// Each snippet command and its MCP twin send the same requests for the same inputs. Deleting is
// left out on purpose: the command first asks for the snippet to name it in its prompt.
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
};

class SnippetParity : public testing::ParityTest {};

TEST_F(SnippetParity, CommandAndToolSendTheSameRequests) {
    expect_rows(kSnippetsSent);
}

}  // namespace
}  // namespace orvane
