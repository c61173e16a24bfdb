#pragma once

#include <cstdio>

namespace corvane::cli {

// True when the stream (stderr, stdout) goes to a terminal, where a live progress line makes sense.
bool isTerminal(std::FILE* stream);
// The width of the terminal standard error goes to, in columns; 80 when it cannot be told.
int standardErrorColumns();

}  // namespace corvane::cli
