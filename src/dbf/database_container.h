#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::dbf {

// The long field names that a Visual FoxPro database container (.dbc) stores for one of its tables,
// in field order; nullopt when the container does not describe that table.
std::optional<std::vector<std::string>> readLongFieldNames(const std::filesystem::path& containerPath,
                                                           const std::string& tableStem, int ansiCodePage);

}  // namespace corvane::dbf
