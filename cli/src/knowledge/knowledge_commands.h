#pragma once
// The sentences the to-do listings share.

namespace orvane {

// The sentences the to-do listings print when they have nothing to show.
inline constexpr const char* kNothingOpen =
    "Nothing open. Add a to-do with `orvane todos add \"...\"`, or see finished ones with `orvane todos list --all`.";
inline constexpr const char* kNoTodosYet = "No to-dos yet. Add one with `orvane todos add \"...\"`.";
inline constexpr const char* kNothingDueToday = "Nothing due today.";
inline constexpr const char* kNothingOverdue = "Nothing overdue.";

}  // namespace orvane
