#pragma once
// A routine's or an output's JSON text written straight from the record, the same bytes as
// dumping its to_json, without building the JSON value first: the long listings print little else.
#include <string>

#include "models.h"
#include "routine_view.h"

namespace orvane {

// Appends the record as a JSON object, `indent` spaces per level (pretty) or compact when
// `indent` < 0, with `current` spaces already before it.
void append_record(std::string& out, const Routine& r, int indent, int current);
void append_record(std::string& out, const RoutineView& r, int indent, int current);
void append_record(std::string& out, const RoutineOutput& o, int indent, int current);

}  // namespace orvane
