#include "conversion/path_text.h"

namespace corvane::conversion {

namespace {

// One pass, left to right, without overlaps: each pair of separators becomes one.
std::string collapsePairs(std::string_view text, char separator) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator) ++i;
    }
    return out;
}

}  // namespace

std::string GetFileName(std::string_view path, char separator) {
    const auto pos = path.rfind(separator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string GetFolderPath(std::string_view path, char separator) {
    const auto pos = path.rfind(separator);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string RemoveExtension(std::string_view fileName) {
    const auto pos = fileName.rfind('.');
    if (pos == std::string_view::npos || pos == 0) return std::string(fileName);
    return std::string(fileName.substr(0, pos));
}

std::string CleanPath(std::string_view path, char separator) {
    if (path.empty() || path.front() != separator) return collapsePairs(path, separator);
    std::size_t start = 1;
    while (start < path.size() && path[start] == separator) ++start;
    // With "\" a leading separator starts a network path (\\server\share); with "/" it is the root
    // of the file system, which takes one.
    const std::size_t prefix = separator == '/' ? 1 : 2;
    return std::string(prefix, separator) + collapsePairs(path.substr(start), separator);
}

}  // namespace corvane::conversion
