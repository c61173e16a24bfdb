#pragma once

#include <string>

#include "conversion/conversion_options.h"

namespace corvane::conversion {

// The text written between two fields for a delimiter choice: "," ", " ";" tab, the user's own
// text unchanged (any length, possibly empty), or nothing when no choice is made.
std::string DelimiterText(conversion::DelimiterChoice choice, const std::string& otherDelimiter);

}  // namespace corvane::conversion
