#include "mcp/task_capability.h"

#include "answer_fields.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {
constexpr int kMissingClientCapability = -32021;
}  // namespace

bool declares_tasks_extension(const json* params) {
    if (!params) return false;
    const json* meta = object_field(*params, "_meta");
    if (!meta) return false;
    const json* version = find_field(*meta, "io.modelcontextprotocol/protocolVersion");
    if (!version || !version->is_string()) return false;
    const json* capabilities = object_field(*meta, "io.modelcontextprotocol/clientCapabilities");
    const json* extensions = capabilities ? object_field(*capabilities, "extensions") : nullptr;
    return extensions && object_field(*extensions, kTasksExtension) != nullptr;
}

json missing_tasks_capability(const json& id) {
    json answer = json::object();
    answer["error"] = json{{"code", kMissingClientCapability},
                           {"data", {{"requiredCapabilities", {{"extensions", {{kTasksExtension, json::object()}}}}}}},
                           {"message", "Missing required client capability"}};
    answer["id"] = id;
    answer["jsonrpc"] = "2.0";
    return answer;
}

}  // namespace orvane::mcp
