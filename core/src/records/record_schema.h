#pragma once
// The JSON Schema of a record's JSON form, built from the same member list that writes the form
// (routine_members and its siblings), so the two cannot drift apart: each member's schema follows
// from its C++ type, every member is required, and an optional one may be null.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "models.h"

namespace orvane {

template <class T>
inline constexpr bool is_string_list_v = std::is_same_v<T, std::vector<std::string>>;

class SchemaRecord {
public:
    template <class V>
    SchemaRecord& member(const char* key, const V&) {
        properties_[key] = schema_of<V>();
        required_.push_back(key);
        return *this;
    }

    // {"type": "object", "properties": ..., "required": [the members in order]}
    nlohmann::json take() const {
        return nlohmann::json{{"type", "object"}, {"properties", properties_}, {"required", required_}};
    }

    // The schema of one member value of type V.
    template <class V>
    static nlohmann::json schema_of() {
        using nlohmann::json;
        if constexpr (is_optional_v<V>) {
            json inner = schema_of<typename V::value_type>();
            if (inner.contains("type")) inner["type"] = json::array({inner["type"], "null"});
            return inner;
        } else if constexpr (std::is_same_v<V, bool>) {
            return json{{"type", "boolean"}};
        } else if constexpr (std::is_integral_v<V>) {
            return json{{"type", "integer"}};
        } else if constexpr (std::is_floating_point_v<V>) {
            return json{{"type", "number"}};
        } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view> ||
                             std::is_same_v<V, Timestamp>) {
            return json{{"type", "string"}};
        } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
            return json{{"type", "null"}};
        } else if constexpr (is_string_list_v<V>) {
            return json{{"type", "array"}, {"items", {{"type", "string"}}}};
        } else if constexpr (std::is_same_v<V, std::vector<RoutineConnector>>) {
            SchemaRecord connector;
            connector_members(connector, RoutineConnector{});
            return json{{"type", "array"}, {"items", connector.take()}};
        } else if constexpr (std::is_same_v<V, ojson> || std::is_same_v<V, nlohmann::json>) {
            return json::object();  // any JSON value
        } else if constexpr (std::is_same_v<V, std::vector<nlohmann::json>>) {
            return json{{"type", "array"}};
        } else {
            static_assert(sizeof(V) == 0, "a member type without a schema");
        }
    }

private:
    nlohmann::json properties_ = nlohmann::json::object();
    std::vector<std::string> required_;
};

// The schema of the JSON form that `members` writes for a T.
template <class T, class Members>
nlohmann::json record_schema(Members members) {
    SchemaRecord schema;
    members(schema, T{});
    return schema.take();
}

}  // namespace orvane
