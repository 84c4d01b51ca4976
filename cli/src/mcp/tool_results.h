#pragma once
// The fixed-shape results some tools build themselves (the records have their own member lists
// beside them in core/src/records). Each is a struct with a member list, written by
// `result_json` and described by the same list in the tool's outputSchema.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "models.h"

namespace orvane::mcp {

struct DeletedRoutine {
    std::string id;
    std::string name;
};
template <class Rec>
void deleted_routine_members(Rec& j, const DeletedRoutine& d) {
    j.member("deleted", true);
    j.member("id", d.id);
    j.member("name", d.name);
}

struct DeletedTodo {
    std::string id;
    std::string text;
};
template <class Rec>
void deleted_todo_members(Rec& j, const DeletedTodo& d) {
    j.member("deleted", true);
    j.member("id", d.id);
    j.member("text", d.text);
}

struct AttachedPrompt {
    std::string id;
    std::string text;
    std::optional<std::string> prompt;  // null when nothing is attached
};
template <class Rec>
void todo_prompt_members(Rec& j, const AttachedPrompt& p) {
    j.member("id", p.id);
    j.member("text", p.text);
    j.member("prompt", p.prompt);
}

struct UpdatedTodo {
    std::vector<nlohmann::json> applied;  // the app's answers, one a change
    std::string id;
};
template <class Rec>
void updated_todo_members(Rec& j, const UpdatedTodo& u) {
    j.member("applied", u.applied);
    j.member("id", u.id);
}

// Writes a member list into a JSON object (keys in byte order, as the server writes them).
class ResultJson {
public:
    template <class V>
    ResultJson& member(const char* key, const V& value) {
        if constexpr (is_optional_v<V>) j_[key] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
        else j_[key] = nlohmann::json(value);
        return *this;
    }
    nlohmann::json take() { return std::move(j_); }

private:
    nlohmann::json j_ = nlohmann::json::object();
};

template <class T, class Members>
nlohmann::json result_json(const T& value, Members members) {
    ResultJson j;
    members(j, value);
    return j.take();
}

}  // namespace orvane::mcp
