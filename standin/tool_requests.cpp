/*
 * Gathers the tool tables of several families into one catalogue and sends a call to the handler
 * of the named tool. A call passes through name lookup, an object check and a required-argument
 * check before the handler sees it. The handler's successful answer then gets the arguments added,
 * while its error passes through unchanged.
 */
#include "tool_requests.h"

#include "decide_tool.h"
#include "service_tools.h"
#include "todo_tools.h"

#include <fmt/format.h>

namespace orvane::standin {

namespace {

// Every tool this app offers, family by family; a family's table lives beside its handlers.
constexpr std::span<const Tool> kFamilies[] = {kServiceTools, kTodoTools, kDecideTools};

Json schema_of(const Tool& t) {
    // Parsing without exceptions marks bad text as discarded; the empty object used instead has no
    // "required" list, so no argument is demanded.
    Json schema = Json::parse(t.input_schema, nullptr, /*allow_exceptions=*/false);
    return schema.is_discarded() ? Json::object() : schema;
}

}  // namespace

Answer list_tools(const Params&) {
    Json tools = Json::array();
    for (auto family : kFamilies)
        for (const Tool& t : family)
        tools.push_back(Json{{"name", t.name}, {"description", t.description}, {"input_schema", schema_of(t)}});
    // One connected MCP server that did not answer, as the app reports it.
    Json issues = Json::array({Json{{"label", "Team wiki"}, {"reason", "did not answer within 10 seconds"}}});
    return Json{{"tools", tools}, {"issues", issues}};
}

Answer invoke_tool(const std::filesystem::path& db_file, const Params& params) {
    auto name = params.text("name");
    if (!name) return std::unexpected(name.error());
    auto args = params.any("arguments");
    if (!args) return std::unexpected(args.error());

    const Tool* tool = nullptr;
    // The search does not stop at a match, so a name used twice would resolve to the last entry.
    for (auto family : kFamilies)
        for (const Tool& t : family)
            if (t.name == *name) tool = &t;
    if (!tool) return std::unexpected(fmt::format("Unknown tool: {}", *name));
    if (!args->is_object()) return std::unexpected(fmt::format("{}: arguments must be a JSON object", *name));
    Json schema = schema_of(*tool);
    if (auto required = schema.find("required"); required != schema.end())
        for (const Json& key : *required) {
            auto it = args->find(key.get<std::string>());
            // A null value counts as missing here, although a handler may accept null for its
            // optional arguments.
            if (it == args->end() || it->is_null())
                return std::unexpected(fmt::format("{}: missing required argument \"{}\"", *name, key.get<std::string>()));
        }

    auto answer = tool->answer(db_file, *args);
    if (!answer) return answer;
    (*answer)["arguments"] = *args;
    return answer;
}

}  // namespace orvane::standin
