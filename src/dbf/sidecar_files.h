#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvane::dbf {

// The file in `folder` whose name equals `fileName` ignoring ASCII letter case, preferring an exact
// match. Tables travel between Windows and case-sensitive systems, so calls.dbf comes with calls.FPT.
std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder, std::string_view fileName);
// The same for what is there under that name but is no regular file (a FIFO, a device, a folder), so
// that it can be named as such without ever being opened: a FIFO would block the reader.
std::optional<std::filesystem::path> findNonRegularFileIgnoringCase(const std::filesystem::path& folder,
                                                                    std::string_view fileName);

// Reads at most `limit` bytes of a small file; empty when it cannot be read.
std::string readSmallFile(const std::filesystem::path& path, std::size_t limit);

// The file name as UTF-8 text, for messages.
std::string displayName(const std::filesystem::path& path);

}  // namespace corvane::dbf
