#pragma once

#include <string>
#include <string_view>

#include "util/byte_runs.h"

// Letter case of ASCII only: file extensions, key words and locale names, never user text.
namespace corvane::util {

inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

inline bool isAscii(std::string_view text) {
    return asciiRun(text.data(), text.size()) == text.size();
}

}  // namespace corvane::util
