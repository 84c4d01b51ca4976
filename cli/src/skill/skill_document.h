#pragma once
// The skill document `orvane skill` prints or installs: front matter and command reference.
// Its text is cli/resources/skill.md, compiled in with the program's version in place of
// {{VERSION}}; its examples are parsed against the command tree by a test, so they cannot
// drift from it.
#include <string_view>

namespace orvane {

extern const std::string_view kSkillDocument;

}  // namespace orvane
