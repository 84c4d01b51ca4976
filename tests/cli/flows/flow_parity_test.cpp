// Each flow command and its MCP twin: the same inputs send the same requests to the app, and
// what one face refuses the other refuses too, sending nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/parity.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::ParityRow;

// Holds pairs of equivalent calls, one as a command line and one as a tool name with arguments,
// and lets expect_rows run both sides of each row. The tests only choose a table: this one for
// calls that go through, kRefused for calls that must send nothing. The two sides need not look
// alike: --force corresponds to "confirm":"yes", and the tool takes max_loops as the text "3". A
// new flow command needs a row here with its tool.
const std::vector<ParityRow> kSent = {
    {"list", {"flows", "list"}, "list_flows", json::object()},
    {"show", {"flows", "show", "Morning brief"}, "get_flow", {{"flow", "Morning brief"}}},
    {"create with cron and zone",
     {"flows", "create", "--name", "Digest", "--schedule", "0 8 * * 1-5", "--timezone", "Europe/Paris"},
     "create_flow",
     {{"name", "Digest"}, {"schedule", "0 8 * * 1-5"}, {"timezone", "Europe/Paris"}}},
    {"create in this machine's zone", {"flows", "create", "--name", "Digest"}, "create_flow", {{"name", "Digest"}}},
    {"delete, confirmed", {"flows", "delete", "Old", "--force"}, "delete_flow", {{"flow", "Old"}, {"confirm", "yes"}}},
    {"rename", {"flows", "rename", "Old", "New"}, "rename_flow", {{"flow", "Old"}, {"name", "New"}}},
    {"add step", {"flows", "add-step", "F", "Inbox sweep"}, "add_flow_step", {{"flow", "F"}, {"routine", "Inbox sweep"}}},
    {"remove step", {"flows", "remove-step", "F", "Inbox sweep"}, "remove_flow_step",
     {{"flow", "F"}, {"step", "Inbox sweep"}}},
    {"connect, bare", {"flows", "connect", "F", "A", "B"}, "connect_flow_steps", {{"flow", "F"}, {"from", "A"}, {"to", "B"}}},
    {"connect with a retry check",
     {"flows", "connect", "F", "A", "B", "--check", "it passed", "--on-fail", "retry", "--max-loops", "3"},
     "connect_flow_steps",
     {{"flow", "F"}, {"from", "A"}, {"to", "B"}, {"check", "it passed"}, {"on_fail", "retry"}, {"max_loops", "3"}}},
    {"disconnect", {"flows", "disconnect", "F", "A", "B"}, "disconnect_flow_steps",
     {{"flow", "F"}, {"from", "A"}, {"to", "B"}}},
    {"ask with a hint", {"flows", "set-input", "F", "--ask", "on", "--hint", "a topic"}, "set_flow_input",
     {{"flow", "F"}, {"ask", "on"}, {"hint", "a topic"}}},
    {"stop asking", {"flows", "set-input", "F", "--ask", "off"}, "set_flow_input", {{"flow", "F"}, {"ask", "off"}}},
    {"run with input", {"flows", "run", "F", "--input", "this week"}, "run_flow", {{"flow", "F"}, {"input", "this week"}}},
    {"trace the latest run", {"flows", "trace", "F"}, "get_flow_trace", {{"flow", "F"}}},
    {"trace one run", {"flows", "trace", "F", "--run", "r-1"}, "get_flow_trace", {{"flow", "F"}, {"run", "r-1"}}},
};

// The closing true sets these rows apart from those in kSent, which leave it out. The delete row
// omits the confirmation on both sides: no --force for the command, no confirm for the tool.
const std::vector<ParityRow> kRefused = {
    {"unknown zone", {"flows", "create", "--name", "Digest", "--timezone", "Moonbase"}, "create_flow",
     {{"name", "Digest"}, {"timezone", "Moonbase"}}, true},
    {"ask neither on nor off", {"flows", "set-input", "F", "--ask", "maybe"}, "set_flow_input",
     {{"flow", "F"}, {"ask", "maybe"}}, true},
    {"delete not confirmed", {"flows", "delete", "Old"}, "delete_flow", {{"flow", "Old"}}, true},
};

// Adds nothing to the base; it only gives these tests their own suite name while expect_rows is
// inherited.
class FlowParity : public testing::ParityTest {};

// The row without a zone also belongs here: both sides have to fill in the same one.
TEST_F(FlowParity, CommandAndToolSendTheSameRequests) {
    expect_rows(kSent);
}

// The two sides may refuse at different stages, such as while options are parsed, as long as
// neither sends a request.
TEST_F(FlowParity, WhatOneFaceRefusesTheOtherRefusesSendingNothing) {
    expect_rows(kRefused);
}

}  // namespace
}  // namespace orvane
