#pragma once

#include <string>
#include <string_view>

#include "conversion/conversion_environment.h"
#include "conversion/conversion_options.h"

namespace corvane::conversion {

// The text written between two fields for a delimiter choice: "," ", " ";" tab, the user's own
// text unchanged (any length, possibly empty), or nothing when no choice is made.
std::string DelimiterText(conversion::DelimiterChoice choice, const std::string& otherDelimiter);

// The code page an output encoding writes in, with the system's and the language's pages of `text`.
int OutputCodePage(OutputEncoding encoding, const TextSettings& text);

// Why `delimiter` cannot separate fields in an output written in `codePage` (every separator would
// become "?"), as a sentence; empty when it can.
std::string DelimiterProblem(std::string_view delimiter, int codePage);

}  // namespace corvane::conversion
