#include "mcp/tool_value.h"

namespace orvane::mcp {

using nlohmann::json;

json sorted_form(nlohmann::ordered_json&& form) {
    switch (form.type()) {
        case json::value_t::object: {
            json out = json::object();
            // The first of two equal keys wins, as in the library's conversion.
            for (auto& [key, value] : form.items()) out.emplace(key, sorted_form(std::move(value)));
            return out;
        }
        case json::value_t::array: {
            json out = json::array();
            out.get_ref<json::array_t&>().reserve(form.size());
            for (auto& value : form) out.push_back(sorted_form(std::move(value)));
            return out;
        }
        case json::value_t::string:
            return json(std::move(form.get_ref<std::string&>()));
        default:
            return json(form);  // a number keeps its kind, a null, a boolean
    }
}

}  // namespace orvane::mcp
