#pragma once
// `orvane flows`: the twelve verbs, each one request to the running app.
#include <optional>
#include <string>

#include "errors.h"

namespace orvane {

// The cron expression a new flow is sent: nothing for a missing or blank --schedule, the text
// itself when it is a cron expression, else the plain words converted.
ActionResult<std::optional<std::string>> new_flow_schedule(const std::optional<std::string>& typed);

}  // namespace orvane
