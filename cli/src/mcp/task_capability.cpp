/*
 * Decides from a request's era and declared capabilities whether it may use tasks, and builds the
 * error that names the missing capability.
 */
#include "mcp/task_capability.h"

#include "answer_fields.h"
#include "mcp/server.h"

namespace orvane::mcp {

using nlohmann::json;

namespace {
constexpr int kMissingClientCapability = -32021;
}  // namespace

bool declares_tasks_extension(const RequestEra& era) {
    if (!era.modern || !era.client_capabilities) return false;
    const json* extensions = object_field(*era.client_capabilities, "extensions");
    // Only the presence of the entry counts; nothing inside it is read.
    return extensions && object_field(*extensions, kTasksExtension) != nullptr;
}

json missing_tasks_capability(const json& id) {
    return rpc_error(id, kMissingClientCapability, "Missing required client capability",
                     json{{"requiredCapabilities", {{"extensions", {{kTasksExtension, json::object()}}}}}});
}

}  // namespace orvane::mcp
