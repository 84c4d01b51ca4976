/*
 * Turns the snippet tool calls into operations on the running app. Each handler that takes
 * arguments checks them first and returns at the first bad one, so a malformed call ends before
 * its snippet operation is reached. What the operation returns, result or failure, then goes
 * through one shared conversion into a tool outcome. Nothing is kept between calls.
 */
#include "mcp/snippet_tools.h"

#include <fmt/format.h>

#include "mcp/tools.h"
#include "snippets/snippet_operations.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {

// Any JSON string counts, the empty one included: a snippet's text is sent exactly as given.
std::optional<std::string> any_string(const json& args, std::string_view name) {
    const json* v = member(args, name);
    // A missing member and one of another type, such as the number 5, both come back as nothing;
    // the caller decides whether that is an error.
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// enabled as the text "true" or "false", exactly as sent.
std::expected<bool, std::string> parse_enabled(const json& args) {
    auto text = required_text(args, "enabled");
    if (!text) return std::unexpected(text.error());
    if (*text == "true") return true;
    if (*text == "false") return false;
    // The match is case-sensitive, so "True" ends here and is quoted back.
    return std::unexpected(fmt::format("enabled must be \"true\" or \"false\", got \"{}\"", *text));
}

// Takes the result by value so that the JSON can be moved out; a failure is reworded by friendly()
// on its way to the caller.
ToolOutcome snippet_outcome(ActionResult<json> result) {
    if (!result) return std::unexpected(friendly(result.error()));
    return std::move(*result);
}

}  // namespace

ToolOutcome tool_snippets_list(const json&) { return snippet_outcome(list_snippets(running_app())); }

ToolOutcome tool_snippets_show(const json& args) {
    auto snippet = required_text(args, "snippet");
    if (!snippet) return std::unexpected(snippet.error());
    return snippet_outcome(show_snippet(running_app(), *snippet));
}

ToolOutcome tool_snippets_add(const json& args) {
    auto name = required_text(args, "name");
    if (!name) return std::unexpected(name.error());
    auto keyword = required_text(args, "keyword");
    if (!keyword) return std::unexpected(keyword.error());
    auto content = any_string(args, "content");
    // Empty text passes; this answers a content that is absent or not a string.
    if (!content) return std::unexpected(missing_parameter("content"));
    return snippet_outcome(add_snippet(running_app(), {std::move(*name), std::move(*keyword), std::move(*content)}));
}

ToolOutcome tool_snippets_edit(const json& args) {
    auto snippet = required_text(args, "snippet");
    if (!snippet) return std::unexpected(snippet.error());
    // Whether anything changes is the app's to judge; the request goes even with nothing to change.
    return snippet_outcome(edit_snippet_as_given(running_app(), {std::move(*snippet), optional_text(args, "name"),
                                                                 optional_text(args, "keyword"),
                                                                 any_string(args, "content")}));
}

ToolOutcome tool_snippets_delete(const json& args) {
    auto snippet = required_text(args, "snippet");
    if (!snippet) return std::unexpected(snippet.error());
    // Checked after the snippet is read, so the refusal can quote it, and before the delete, so an
    // unconfirmed call removes nothing.
    if (!confirmed(args))
        return std::unexpected(fmt::format(
            "snippets_delete removes the snippet for good and confirm was not \"yes\". Ask the user to confirm "
            "deleting \"{}\", then call again with confirm: \"yes\".",
            *snippet));
    return snippet_outcome(delete_snippet(running_app(), *snippet));
}

ToolOutcome tool_snippets_set_enabled(const json& args) {
    auto snippet = required_text(args, "snippet");
    if (!snippet) return std::unexpected(snippet.error());
    auto enabled = parse_enabled(args);
    if (!enabled) return std::unexpected(enabled.error());
    return snippet_outcome(set_snippet_enabled(running_app(), *snippet, *enabled));
}

// Takes no snippet: the switch is for expansion as a whole, unlike the per-snippet one above.
ToolOutcome tool_snippets_set_master_enabled(const json& args) {
    auto enabled = parse_enabled(args);
    if (!enabled) return std::unexpected(enabled.error());
    return snippet_outcome(set_snippet_expansion(running_app(), *enabled));
}

}  // namespace orvane::mcp
