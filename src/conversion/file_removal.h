#pragma once

#include <functional>
#include <string>

namespace corvane::conversion {

// Removes a file, read-only or not; a failure goes to the caller as std::filesystem::filesystem_error.
void ForceDeleteFile(const std::string& path);

// Lets pending events through once (when a pump is given), then removes the file if it can: first
// plainly, then forced. Never reports anything; a missing file is no failure.
void DeleteFileQuietly(const std::string& path, const std::function<void()>& pumpEvents = {});

}  // namespace corvane::conversion
