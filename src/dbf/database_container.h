#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::dbf {

// The long field names that a Visual FoxPro database container (.dbc) stores for one of its tables,
// in field order; nullopt when the container does not describe that table. The table is found by the
// file path the container keeps in its properties (`tableFileName`, any letter case), or else by its
// name (`tableStem`): the two may differ (blanks in the file name, underscores in the table name).
std::optional<std::vector<std::string>> readLongFieldNames(const std::filesystem::path& containerPath,
                                                           const std::string& tableFileName,
                                                           const std::string& tableStem, int ansiCodePage);

}  // namespace corvane::dbf
