/*
 * Turns each snippet verb into a request to the app and hands back its answer or error. Most
 * functions are a single send_to_app call and differ only in the RequestCommand they build. Two do
 * more: edit_snippet turns down an empty set of changes before sending, and delete_shown_snippet
 * holds one connection open across a show, the caller's decision and the delete.
 */
#include "snippets/snippet_operations.h"

#include "answer_fields.h"
#include "services/invoke_tool.h"

namespace orvane {

using nlohmann::json;

ActionResult<json> list_snippets(AppPort& app) { return send_to_app(RequestCommand::snippets_list(), app); }

ActionResult<json> show_snippet(AppPort& app, const std::string& snippet) {
    return send_to_app(RequestCommand::snippets_show({snippet}), app);
}

ActionResult<json> add_snippet(AppPort& app, const SnippetsAddParams& request) {
    return send_to_app(RequestCommand::snippets_add(request), app);
}

SnippetResult<json> edit_snippet(AppPort& app, const SnippetsEditParams& request) {
    // Tests presence, not content: a keyword of "" is still a change and is sent, while three
    // nullopts are refused here.
    if (!request.name && !request.keyword && !request.content) return std::unexpected(SnippetRefusal::NothingToChange);
    auto data = edit_snippet_as_given(app, request);
    if (!data) return std::unexpected(data.error());
    return std::move(*data);
}

ActionResult<json> edit_snippet_as_given(AppPort& app, const SnippetsEditParams& request) {
    return send_to_app(RequestCommand::snippets_edit(request), app);
}

ActionResult<json> set_snippet_enabled(AppPort& app, const std::string& snippet, bool enabled) {
    return send_to_app(RequestCommand::snippets_set_enabled({snippet, enabled}), app);
}

ActionResult<json> set_snippet_expansion(AppPort& app, bool enabled) {
    return send_to_app(RequestCommand::snippets_set_master_enabled({enabled}), app);
}

ActionResult<json> delete_snippet(AppPort& app, const std::string& snippet) {
    return send_to_app(RequestCommand::snippets_delete({snippet}), app);
}

ActionResult<ShownAndDeleted> delete_shown_snippet(AppPort& app, const std::string& snippet,
                                                   const ConfirmSnippetDelete& confirm) {
    auto connection = app.connect();
    if (!connection) return std::unexpected(connection.error());
    auto shown = (*connection)->send(RequestCommand::snippets_show({snippet}));
    if (!shown) return std::unexpected(shown.error());
    const json* found = object_field(*shown, "snippet");
    // The snippet is copied out of the show answer, so the result does not depend on `shown` after
    // returning.
    ShownAndDeleted result{found ? *found : json::object(), std::nullopt};
    auto go_on = confirm(result.shown);
    if (!go_on) return std::unexpected(go_on.error());
    // `answer` is still nullopt here, which is how the caller tells a declined delete from a
    // completed one.
    if (!*go_on) return result;
    auto deleted = (*connection)->send(RequestCommand::snippets_delete({snippet}));
    if (!deleted) return std::unexpected(deleted.error());
    result.answer = std::move(*deleted);
    return result;
}

}  // namespace orvane
