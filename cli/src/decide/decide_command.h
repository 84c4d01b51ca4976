#pragma once
// `orvane decide`: its options, the checked request, and the whole command.
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "decide/decide_questions.h"
#include "errors.h"

namespace orvane::decide {

// Declares the command's arguments on `cmd`, filling `args`.
void add_decide_options(CLI::App* cmd, DecideArgs& args);

struct PreparedRequest {
    nlohmann::json request;                   // what the "decide" tool is sent
    std::vector<std::string> question_names;  // in command-line order, for the table's rows
};

// Every local check, in order, then the request object. Nothing is sent.
ActionResult<PreparedRequest> prepare_request(const DecideArgs& args, std::span<const std::string> raw);

// The whole command: check, ask the app, print the decision (JSON with --json).
ActionResult<void> run_with_argv(const DecideArgs& args, std::span<const std::string> raw);

}  // namespace orvane::decide
