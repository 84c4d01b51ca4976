#pragma once
// `orvane snippets`: every verb asks the running app; the app owns the snippet rules and its
// refusals are shown as they come.
#include <optional>
#include <string>

#include "errors.h"

namespace orvane {

enum class SnippetsCommand { List, Show, Add, Edit, Delete, Enable, Disable, On, Off, Status };

struct SnippetsArgs {
    std::string snippet;  // name, keyword or id, as typed
    std::optional<std::string> name, keyword, content;
    bool force = false;
    bool json = false;
};

// Runs one verb and reports its failure; gives the exit status.
int run_snippets(SnippetsCommand command, const SnippetsArgs& args);

}  // namespace orvane
