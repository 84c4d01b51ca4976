/*
 * Pins down the tool catalogue that clients see: which tools there are and in what order, their
 * annotations, their input schemas and a good part of their exact wording. Two hand-kept tables
 * give the expected names and the read-only subset, and the tests hold the full list, the single
 * lookups and the schema pointer against them and against each other. A lookup helper fetches one
 * definition from the full list, and a pair of schema helpers check an object schema and then each
 * of its properties. Everything is computed from the catalogue alone, so the tests share no
 * changing state and may run in any order.
 */
#include "mcp/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace orvane::mcp {
namespace {

using nlohmann::json;

// The order is part of what is tested. A new tool needs its place here and a new count in the
// tests below, and if it only reads, an entry in kReadOnly too.
const std::vector<std::string> kNamesInOrder = {
    "list_routines", "get_routine", "get_outputs", "search_memory", "list_meetings",
    "get_meeting", "search_library", "get_library_item", "list_todos", "add_todo",
    "complete_todo", "reopen_todo", "update_todo", "delete_todo", "get_todo_prompt",
    "set_todo_prompt", "generate_todo_prompt", "run_todo", "create_routine", "update_routine",
    "delete_routine", "run_routine", "list_flows", "get_flow", "create_flow",
    "delete_flow", "rename_flow", "add_flow_step", "remove_flow_step", "connect_flow_steps",
    "disconnect_flow_steps", "set_flow_input", "run_flow", "get_flow_trace", "snippets_list",
    "snippets_show", "snippets_add", "snippets_edit", "snippets_delete", "snippets_set_enabled",
    "snippets_set_master_enabled", "decide",
};

// A tool left out of this set is expected to be marked destructive, even one that merely adds
// something, such as add_todo.
const std::set<std::string> kReadOnly = {
    "list_routines", "get_routine", "get_outputs", "search_memory", "list_meetings",
    "get_meeting", "search_library", "get_library_item", "list_todos", "get_todo_prompt",
    "list_flows", "get_flow", "get_flow_trace", "snippets_list", "snippets_show", "decide",
};

// Searches the full list instead of calling tool_definition(), so the texts checked through it are
// those a client gets when listing. An unknown name records a failure and gives an empty object; a
// later at() on that throws, which ends the test.
json definition_of(const std::string& name) {
    for (const auto& tool : tool_definitions())
        if (tool.at("name") == name) return tool;
    ADD_FAILURE() << "no definition for " << name;
    return json::object();
}

// ---- names and order ------------------------------------------------------

TEST(McpCatalogue, ListsTheFortyTwoToolsInOrder) {
    json tools = tool_definitions();
    ASSERT_TRUE(tools.is_array());
    // The number is written out as well as implied by the table, so adding or dropping a tool in
    // both places still calls for a deliberate change here.
    ASSERT_EQ(tools.size(), 42u);
    std::vector<std::string> listed;
    for (const auto& tool : tools) listed.push_back(tool.at("name").get<std::string>());
    EXPECT_EQ(listed, kNamesInOrder);

    std::vector<std::string> names;
    // The plain name list has to agree with the definitions, both in content and in order.
    for (auto name : tool_names()) names.emplace_back(name);
    EXPECT_EQ(names, kNamesInOrder);
}

TEST(McpCatalogue, EveryDefinitionHasExactlyTheFourMembers) {
    for (const auto& tool : tool_definitions()) {
        std::vector<std::string> keys;
        // The JSON object iterates its keys in sorted order, so the expected list is alphabetical
        // whatever order the definition was built in. Comparing the whole list catches an extra
        // member as well as a missing one.
        for (const auto& [key, value] : tool.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"annotations", "description", "inputSchema", "name"}))
            << tool.dump();
        EXPECT_TRUE(tool.at("description").is_string());
        EXPECT_FALSE(tool.at("description").get<std::string>().empty());
    }
}

// ---- annotations ----------------------------------------------------------

TEST(McpCatalogue, SixteenToolsReadAndTheOthersAreDestructive) {
    // Checks the table itself: a name entered twice would collapse in the set and leave fewer than
    // 16.
    ASSERT_EQ(kReadOnly.size(), 16u);
    int read_only = 0;
    for (const auto& tool : tool_definitions()) {
        const std::string name = tool.at("name");
        const json& annotations = tool.at("annotations");
        // With two members, one of them the title, there is room for a single hint, so no tool can
        // claim to be both read-only and destructive.
        ASSERT_EQ(annotations.size(), 2u) << name;  // the title and exactly one hint
        EXPECT_TRUE(annotations.at("title").is_string()) << name;
        if (kReadOnly.contains(name)) {
            ++read_only;
            EXPECT_EQ(annotations.at("readOnlyHint"), true) << name;
            // The lookup has to agree with the published annotation, or code that relies on it
            // would treat a tool differently from what the client was told.
            EXPECT_TRUE(is_read_only_tool(name)) << name;
        } else {
            EXPECT_EQ(annotations.at("destructiveHint"), true) << name;
            EXPECT_FALSE(annotations.contains("readOnlyHint")) << name;
            EXPECT_FALSE(is_read_only_tool(name)) << name;
        }
    }
    // Catches a misspelt entry in kReadOnly. Such a name would match no tool, its real tool would
    // be expected to be destructive, and the tally would stop at 15.
    EXPECT_EQ(read_only, 16);
}

TEST(McpCatalogue, TitlesMatchTheirTools) {
    struct Case { const char* name; const char* title; };
    // These titles cannot be derived from the tool names: "generate_todo_prompt" becomes "Draft a
    // To-Do Prompt". Each is checked in the definition and in the lookup result, so the two cannot
    // drift apart.
    for (auto [name, title] : {Case{"list_todos", "List To-Dos"},
                               Case{"generate_todo_prompt", "Draft a To-Do Prompt"},
                               Case{"get_flow_trace", "Read Flow Run Trace"},
                               Case{"snippets_set_enabled", "Turn a Snippet On or Off"},
                               Case{"snippets_set_master_enabled", "Turn Snippet Expansion On or Off"}}) {
        EXPECT_EQ(definition_of(name).at("annotations").at("title"), title) << name;
        auto info = find_tool(name);
        ASSERT_TRUE(info.has_value()) << name;
        EXPECT_EQ(info->title, title);
    }
}

// ---- lookups ----------------------------------------------------------------

TEST(McpCatalogue, LookupsMatchNamesExactly) {
    // Nothing is trimmed or case-folded: a capital letter, a trailing space and an empty name all
    // miss.
    EXPECT_FALSE(find_tool("List_Routines").has_value());
    EXPECT_FALSE(find_tool("list_routines ").has_value());
    EXPECT_FALSE(find_tool("").has_value());
    // An unknown name is reported as not read-only, so a caller that asks only this question gets
    // the more cautious answer.
    EXPECT_FALSE(is_read_only_tool("no_such_tool"));
    EXPECT_FALSE(tool_definition("DECIDE").has_value());

    auto info = find_tool("delete_flow");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, "delete_flow");
    EXPECT_FALSE(info->read_only);
}

TEST(McpCatalogue, SingleDefinitionEqualsItsListEntry) {
    // Runs over every tool, so a definition built differently for the list and for the single
    // lookup shows up whichever tool it is.
    for (const auto& tool : tool_definitions()) {
        auto one = tool_definition(tool.at("name").get<std::string>());
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(*one, tool);
        // The schema calls are checked against is the one tools/list shows.
        const json* input = tool_input_schema(tool.at("name").get<std::string>());
        // The schema comes back as a pointer, null for an unknown name, so it has to be checked
        // before it is dereferenced.
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(*input, tool.at("inputSchema"));
    }
    EXPECT_EQ(tool_input_schema("DECIDE"), nullptr);
}

// ---- schema invariants ------------------------------------------------------

void expect_property_schema(const std::string& where, const json& property) {
    // An ASSERT returns only from the function it stands in, so a failure here ends the check of
    // this one property and the caller goes on to the next. `where` is the path put into messages,
    // such as "delete_todo.confirm".
    ASSERT_TRUE(property.is_object()) << where;
    EXPECT_TRUE(property.at("description").is_string()) << where;
    // "type" may be left out. When present it is either one of four plain names or one of two
    // exact lists, the list with boolean being reserved for properties called "confirm".
    if (property.contains("type")) {
        const json& type = property.at("type");
        static const std::set<std::string> kTypes = {"string", "integer", "boolean", "object"};
        if (type.is_string()) {
            EXPECT_TRUE(kTypes.contains(type.get<std::string>())) << where;
        } else if (where.ends_with(".confirm")) {
            EXPECT_EQ(type, json::array({"boolean", "string"})) << where;  // true or "yes"
        } else {
            // The remaining list is the one for free-form input, as in the "state" of decide. The
            // order of the types counts, because JSON arrays compare element by element.
            EXPECT_EQ(type, json::array({"string", "object", "array"})) << where;
        }
    }
    // Choices are allowed only on a plain string property. One with an enum but no type fails too,
    // since at() throws on the missing key.
    if (property.contains("enum")) {
        ASSERT_TRUE(property.at("enum").is_array()) << where;
        EXPECT_FALSE(property.at("enum").empty()) << where;
        EXPECT_EQ(property.at("type"), "string") << where;
        for (const auto& value : property.at("enum")) EXPECT_TRUE(value.is_string()) << where;
    }
}

// Checks one level only: the object and its direct properties. Schemas nested deeper, such as the
// questions of decide, are not walked here and are compared whole in a test of their own.
void expect_object_schema(const std::string& where, const json& schema) {
    ASSERT_TRUE(schema.is_object()) << where;
    EXPECT_EQ(schema.at("type"), "object") << where;
    ASSERT_TRUE(schema.at("properties").is_object()) << where;
    // When present, the list must be non-empty, free of repeats and made up of declared
    // properties. A required name that is not declared could never be supplied where additional
    // properties are forbidden.
    if (schema.contains("required")) {
        const json& required = schema.at("required");
        ASSERT_TRUE(required.is_array()) << where;
        EXPECT_FALSE(required.empty()) << where << ": an empty required list is left out";
        std::set<std::string> seen;
        for (const auto& name : required) {
            ASSERT_TRUE(name.is_string()) << where;
            EXPECT_TRUE(schema.at("properties").contains(name.get<std::string>())) << where << " " << name;
            // insert() reports false in `second` when the name was already there, which is how a
            // repeat is noticed.
            EXPECT_TRUE(seen.insert(name.get<std::string>()).second) << where << " repeats " << name;
        }
    }
    for (const auto& [name, property] : schema.at("properties").items())
        expect_property_schema(where + "." + name, property);
}

TEST(McpCatalogue, EverySchemaIsAWellFormedObjectSchema) {
    for (const auto& tool : tool_definitions()) {
        const std::string name = tool.at("name");
        const json& schema = tool.at("inputSchema");
        expect_object_schema(name, schema);
        // decide is the one tool that does not close its top level to unknown arguments.
        // contains() looks at that level only, so the "additionalProperties" nested under its
        // questions does not count.
        if (name == "decide") {
            EXPECT_FALSE(schema.contains("additionalProperties"));
        } else {
            EXPECT_EQ(schema.at("additionalProperties"), false) << name;
        }
    }
}

TEST(McpCatalogue, ToolsWithoutArgumentsHaveEmptyPropertiesAndNoRequired) {
    for (const char* name : {"list_routines", "list_flows", "snippets_list"}) {
        const json schema = definition_of(name).at("inputSchema");
        // Whole-object equality also proves that "required" is absent; the key order in the
        // literal does not matter.
        EXPECT_EQ(schema, json::parse(R"({"additionalProperties":false,"properties":{},"type":"object"})"))
            << name;
    }
    // Optional-only tools leave "required" out as well.
    for (const char* name : {"list_meetings", "list_todos"})
        EXPECT_FALSE(definition_of(name).at("inputSchema").contains("required")) << name;
}

TEST(McpCatalogue, RequiredNamesKeepTheirListedOrder) {
    struct Case { const char* tool; std::vector<std::string> required; };
    const std::vector<Case> cases = {
        {"delete_todo", {"todo", "confirm"}},
        {"create_routine", {"name", "prompt"}},
        {"connect_flow_steps", {"flow", "from", "to"}},
        {"set_flow_input", {"flow", "ask"}},
        {"snippets_add", {"name", "keyword", "content"}},
        {"decide", {"state", "questions"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(definition_of(c.tool).at("inputSchema").at("required"), json(c.required)) << c.tool;
}

TEST(McpCatalogue, DeleteConfirmationsTakeBothForms) {
    // Each tool names its own form first, and takes the other too.
    const json boolean_confirm = json::parse(
        R"({"description":"Must be true (the string \"yes\" is taken too). Only set after the user explicitly confirmed the deletion.","type":["boolean","string"]})");
    // The type list is the same in both forms, so each tool accepts true and "yes" alike. Only the
    // description differs, in which of the two it puts first.
    const json yes_confirm = json::parse(
        R"({"description":"Must be \"yes\" (true is taken too). Only set after the user explicitly confirmed the deletion.","type":["boolean","string"]})");
    for (const char* name : {"delete_todo", "delete_routine"})
        EXPECT_EQ(definition_of(name).at("inputSchema").at("properties").at("confirm"), boolean_confirm) << name;
    for (const char* name : {"delete_flow", "snippets_delete"})
        EXPECT_EQ(definition_of(name).at("inputSchema").at("properties").at("confirm"), yes_confirm) << name;
}

// ---- exact texts ------------------------------------------------------------

TEST(McpCatalogue, GetOutputsDefinitionIsExact) {
    // The "json" delimiter on the raw string is needed: the text contains a closing bracket
    // followed by a quote, as in "(default false)", which would end a plain raw string early.
    const json expected = json::parse(R"json({
      "name": "get_outputs",
      "description": "Recent run outputs of a routine, newest first. Long content is truncated to ~2000 characters unless full is true. Reads local data directly — the Orvane desktop app does not need to be running.",
      "inputSchema": {
        "type": "object",
        "properties": {
          "name_or_id": {"type": "string", "description": "Routine name or id"},
          "full": {"type": "boolean", "description": "Return full untruncated content (default false)"},
          "limit": {"type": "integer", "minimum": 0, "description": "Maximum number of outputs to return (default 5)"}
        },
        "required": ["name_or_id"],
        "additionalProperties": false
      },
      "annotations": {"title": "Read Routine Outputs", "readOnlyHint": true}
    })json");
    // Compares the complete definition, annotations included, so any member added or reworded
    // anywhere in it fails.
    EXPECT_EQ(definition_of("get_outputs"), expected);
}

TEST(McpCatalogue, DecideSchemaIsExact) {
    // Question names are the caller's own, so the shape of a question sits under
    // "additionalProperties" and not under fixed names. "criteria" has no type because its form
    // depends on the question: an object for "noul" and "choice", an array for "score".
    const json expected = json::parse(R"json({
      "type": "object",
      "properties": {
        "state": {
          "type": ["string", "object", "array"],
          "description": "The thing to decide about: a string of text, or an object or array of structured values. Text only, so no images, audio or video."
        },
        "questions": {
          "type": "object",
          "description": "Question name to question. The name is yours and the answer comes back under it; it is never shown to the model.",
          "additionalProperties": {
            "type": "object",
            "properties": {
              "type": {
                "type": "string",
                "description": "\"noul\" is yes/no, \"choice\" picks one option, \"score\" rates against ordered levels",
                "enum": ["noul", "choice", "score"]
              },
              "instructions": {
                "type": ["string", "object", "array"],
                "description": "What you want decided, in plain words"
              },
              "criteria": {
                "description": "noul: optional {\"true\": \"what a yes means\", \"false\": \"what a no means\"}. choice: required object of option name to description or null, at least two options. score: required array of level descriptions, lowest first, at least two levels."
              }
            },
            "required": ["type", "instructions"]
          }
        },
        "model": {
          "type": "string",
          "description": "Model id to send. Leave it out to use the app's configured default."
        }
      },
      "required": ["state", "questions"]
    })json");
    EXPECT_EQ(definition_of("decide").at("inputSchema"), expected);
}

TEST(McpCatalogue, TextsWithQuotesAndDashesAreExact) {
    struct Case { const char* tool; const char* property; const char* description; };
    // Near-identical texts are listed separately on purpose: the due date of add_todo offers "in 3
    // days", while that of update_todo does not.
    const std::vector<Case> cases = {
        {"remove_flow_step", "step", "Step name — the routine that step runs — or the step id (from get_flow)"},
        {"add_todo", "due",
         "When it is due: a date like \"2026-07-15\", \"today\", \"tomorrow\", \"+3d\", \"in 3 days\", or a weekday like \"monday\""},
        {"update_todo", "due",
         "New due date: a date like \"2026-07-15\", \"today\", \"tomorrow\", \"+3d\", or a weekday like \"monday\""},
        {"snippets_add", "keyword", "The trigger the user types, e.g. \";sig\". No spaces, 30 characters at most."},
        {"snippets_set_enabled", "enabled", "\"true\" turns it on, \"false\" turns it off"},
        {"create_routine", "cron", "Exact cron expression, e.g. \"0 9 * * 1-5\". Exactly one of schedule or cron."},
        {"connect_flow_steps", "check",
         "Plain-language condition the connection is gated on, e.g. \"the draft has a headline\". Omit to always continue."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(definition_of(c.tool).at("inputSchema").at("properties").at(c.property).at("description"),
                  c.description)
            << c.tool << "." << c.property;

    // Adjacent string literals are joined by the compiler, so the space at the end of each piece
    // is part of the expected text.
    EXPECT_EQ(definition_of("set_flow_input").at("description"),
              "Turn the \"what should I work on?\" question on or off for a flow, and set the example shown in "
              "that box. The Orvane desktop app MUST be running.");
    EXPECT_EQ(definition_of("add_todo").at("description"),
              "Add a to-do to the user's real task list. This is the list they see in the app, so only add what "
              "the user asked for. The Orvane desktop app MUST be running — if it is not, this fails with a "
              "message to relay to the user.");
}

TEST(McpCatalogue, ChoicesAndBoundsAreExact) {
    // The properties are copied out once and then checked one by one; at() throws if a property or
    // keyword is missing, which fails the test just as a wrong value does.
    const json create = definition_of("create_routine").at("inputSchema").at("properties");
    EXPECT_EQ(create.at("max_iterations").at("minimum"), 1);
    EXPECT_EQ(create.at("max_iterations").at("maximum"), 20);
    EXPECT_EQ(create.at("max_iterations").at("type"), "integer");
    // The choices are compared as arrays, so reordering them counts as a change.
    EXPECT_EQ(create.at("engine").at("enum"), json::array({"claude", "api"}));
    EXPECT_EQ(create.at("write_mode").at("enum"), json::array({"draft", "autonomous"}));
    EXPECT_EQ(definition_of("list_todos").at("inputSchema").at("properties").at("scope").at("enum"),
              json::array({"open", "all", "today", "overdue"}));
    // Unlike max_iterations, which is an integer with bounds, this count is declared as a string.
    EXPECT_EQ(definition_of("connect_flow_steps").at("inputSchema").at("properties").at("max_loops").at("type"),
              "string");
    EXPECT_FALSE(definition_of("update_todo").at("inputSchema").at("properties").at("text").contains("enum"));
}

// ---- serialisation ----------------------------------------------------------

TEST(McpCatalogue, DumpsAsValidJsonWithSortedKeysAndRawUnicode) {
    const json tools = tool_definitions();
    std::string text;
    // The library's default dump() is strict about encoding, so a damaged byte in any description
    // makes it throw here, before a client could receive it.
    ASSERT_NO_THROW(text = tools.dump());  // throws on invalid UTF-8
    // A round trip back to an equal value shows that nothing was lost or altered on the way to
    // text.
    EXPECT_EQ(json::parse(text), tools);

    // Keys come out in byte order; the em dash is written as its UTF-8 bytes, not escaped.
    const std::string step = definition_of("remove_flow_step").at("inputSchema").at("properties").at("step").dump();
    // The em dash is expected as the three bytes E2 80 94. A hex escape takes in every hex digit
    // that follows, so the space after \x94 is what ends it; a letter from a to f there would
    // change the byte.
    EXPECT_EQ(step,
              "{\"description\":\"Step name \xE2\x80\x94 the routine that step runs \xE2\x80\x94 or the step id "
              "(from get_flow)\",\"type\":\"string\"}");
    // rfind with position 0 can match only at the very start, so this is a prefix test. It pins
    // the compact form without spaces and the sorted keys: "annotations" comes before
    // "description", and "readOnlyHint" before "title".
    EXPECT_EQ(text.rfind("[{\"annotations\":{\"readOnlyHint\":true,\"title\":\"List Routines\"},\"description\":", 0),
              0u);
}

}  // namespace
}  // namespace orvane::mcp
