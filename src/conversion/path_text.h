#pragma once

#include <string>
#include <string_view>

// Path text helpers. They work on text only, never on the file system, and take the separator as a
// parameter so the Windows form ("\") stays testable on every platform.
namespace corvane::conversion {

#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

// The text after the last separator; the whole text without one; empty when it ends with one.
std::string GetFileName(std::string_view path, char separator = kNativeSeparator);
// The text up to and including the last separator; empty without one.
std::string GetFolderPath(std::string_view path, char separator = kNativeSeparator);
// The text before the last dot when that dot is not the first character; otherwise unchanged.
std::string RemoveExtension(std::string_view fileName);
// Collapses doubled separators ("a\\b" -> "a\b", a run of L becomes ceil(L/2)). A path that starts
// with "\" gets exactly two in front (a network path keeps its prefix); one that starts with "/"
// gets exactly one (the root: POSIX has no network paths, and "//home/x" is no path a user expects).
std::string CleanPath(std::string_view path, char separator = kNativeSeparator);

}  // namespace corvane::conversion
