#pragma once
// The app's connected-service tools: Gmail (search, send, download an attachment), Google
// Calendar, Slack, the iPhone notification and a memory search. They answer from the services
// kept in the data directory (service_data.h), honour the arguments they are given and refuse
// mistyped ones the way the app does, with a plain sentence.
#include "tool_requests.h"

namespace orvane::standin {

extern const Tool kServiceTools[7];

}  // namespace orvane::standin
