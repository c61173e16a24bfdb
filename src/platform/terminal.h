#pragma once

namespace corvane::platform {

// True when standard error goes to a terminal, where a live progress line makes sense.
bool standardErrorIsTerminal();

}  // namespace corvane::platform
