#pragma once
// The values users and agents type for a routine's engine, and what the app is sent for them.
#include <map>
#include <optional>
#include <string>

namespace orvane {

// claude runs through the local Claude Code subscription; api through the app's API key.
inline const std::map<std::string, std::string> kEngineValues{{"claude", "claude_code"}, {"api", "direct"}};

// The app's name for a typed engine; nothing for a name that is not one of them.
inline std::optional<std::string> engine_sent_as(const std::string& typed) {
    auto it = kEngineValues.find(typed);
    if (it == kEngineValues.end()) return std::nullopt;
    return it->second;
}

}  // namespace orvane
