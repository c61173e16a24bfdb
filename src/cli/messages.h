#pragma once

#include <string>
#include <string_view>

// Every line the program writes about itself starts with its name, so it stands out in a script's log.
namespace corvane::cli {

inline constexpr std::string_view kProgramName = "corvane-convert";

inline std::string errorLine(std::string_view text) {
    return std::string(kProgramName) + ": error: " + std::string(text) + "\n";
}

inline std::string warningLine(std::string_view text) {
    return std::string(kProgramName) + ": warning: " + std::string(text) + "\n";
}

}  // namespace corvane::cli
