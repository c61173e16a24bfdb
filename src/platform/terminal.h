#pragma once

namespace corvane::platform {

// True when standard error goes to a terminal, where a live progress line makes sense.
bool standardErrorIsTerminal();
// True when standard output goes to a terminal.
bool standardOutputIsTerminal();
// The width of the terminal standard error goes to, in columns; 80 when it cannot be told.
int standardErrorColumns();

}  // namespace corvane::platform
