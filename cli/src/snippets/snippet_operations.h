#pragma once
// The snippet verbs as the commands and the MCP tools both run them: typed values in, the one
// request (or, for the command's delete, two on one connection) to the running app, its answer
// data out. The app owns the snippet rules; its refusals come back as its own text. Reading
// --content from standard input and the tool's confirm and "true"/"false" stay with the faces.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "app_port.h"
#include "errors.h"
#include "protocol.h"

namespace orvane {

// A rule broken before anything is sent; each face words it its own way.
enum class SnippetRefusal {
    NothingToChange,  // an edit that names no change
};
using SnippetError = std::variant<SnippetRefusal, ActionError>;
template <class T>
using SnippetResult = std::expected<T, SnippetError>;

ActionResult<nlohmann::json> list_snippets(AppPort& app);
ActionResult<nlohmann::json> show_snippet(AppPort& app, const std::string& snippet);
// The text goes exactly as given, blanks and all.
ActionResult<nlohmann::json> add_snippet(AppPort& app, const SnippetsAddParams& request);
// A member left out is left alone; an edit that changes nothing is refused.
SnippetResult<nlohmann::json> edit_snippet(AppPort& app, const SnippetsEditParams& request);
// The same edit sent even when it changes nothing, for the app to answer: the MCP tool's way.
ActionResult<nlohmann::json> edit_snippet_as_given(AppPort& app, const SnippetsEditParams& request);
ActionResult<nlohmann::json> set_snippet_enabled(AppPort& app, const std::string& snippet, bool enabled);
// Expansion everywhere, on or off.
ActionResult<nlohmann::json> set_snippet_expansion(AppPort& app, bool enabled);

// The delete alone.
ActionResult<nlohmann::json> delete_snippet(AppPort& app, const std::string& snippet);

// Given the snippet the app resolved (its "snippet" member, an empty object when missing),
// before anything is deleted: true to go on.
using ConfirmSnippetDelete = std::function<ActionResult<bool>(const nlohmann::json& snippet)>;
struct ShownAndDeleted {
    nlohmann::json shown;                  // the snippet `confirm` was given
    std::optional<nlohmann::json> answer;  // the delete's answer; nothing when `confirm` said no
};
// Shows the snippet, asks `confirm`, then deletes, both requests on one connection, so the
// snippet `confirm` was shown is the one deleted. An ambiguous or unknown name fails at the show.
ActionResult<ShownAndDeleted> delete_shown_snippet(AppPort& app, const std::string& snippet,
                                                   const ConfirmSnippetDelete& confirm);

}  // namespace orvane
