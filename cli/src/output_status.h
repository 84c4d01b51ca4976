#pragma once
// Whether the command's output reached its output stream (the current Io's; standard output
// when run as a program). Every writer notes a failed write
// here, and the end of dispatch turns one into the command's status: a script must never
// keep an empty report and a success code.
namespace orvane {

// Called by the writers when a write to stdout fails; the first reason is kept.
void note_stdout_failure(int error);
// Whether a write to stdout has failed: nothing more is sent to it then, since the rest
// could only land out of place.
bool stdout_failed();

// Forgets an earlier failure: each command run starts with none.
void reset_output_status();
// Ends a command's output: flushes stdout and, when a write to it or the flush failed,
// reports "Error: could not write the output: {reason}" and returns 1; otherwise returns
// `status`. A closed pipe (EPIPE) is not reported: the reader left on purpose.
int finish_output(int status);
// For a command that already reported its own write failure (`orvane mcp`), so
// finish_output adds no second report.
void output_failure_reported();

}  // namespace orvane
