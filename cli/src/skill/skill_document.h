#pragma once
// The skill document `orvane skill` prints or installs: front matter and command reference.
#include <string>
#include <string_view>

namespace orvane {

// The document as stored, with {{VERSION}} where the program's version goes.
std::string_view skill_template();
// The document with every {{VERSION}} replaced by `version`.
std::string skill_document(std::string_view version);

}  // namespace orvane
