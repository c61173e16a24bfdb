#pragma once

#include <string>
#include <string_view>

#include "util/shown_text.h"

// Every line the program writes about itself starts with its name, so it stands out in a script's log.
// The text is one line, often with a table's field names or paths in it: written out, so nothing in
// it acts on the terminal or starts a line of its own.
namespace corvane::cli {

inline constexpr std::string_view kProgramName = "corvane-convert";

inline std::string errorLine(std::string_view text) {
    return std::string(kProgramName) + ": error: " + util::shownText(text) + "\n";
}

inline std::string warningLine(std::string_view text) {
    return std::string(kProgramName) + ": warning: " + util::shownText(text) + "\n";
}

}  // namespace corvane::cli
