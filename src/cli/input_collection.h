#pragma once

#include <string>
#include <vector>

namespace corvane::cli {

// What "-" (and /dev/stdin) stands for among the tables: the table comes on standard input.
inline constexpr const char* kStandardInput = "-";

struct CollectedInputs {
    std::vector<std::string> tables;    // absolute paths (or "-"), in argument order
    std::vector<std::string> subfolders;  // per table: its folder below the folder argument it came from
    std::vector<std::string> problems;  // one line each: arguments that gave nothing to convert
};

// Turns the path arguments into the list of tables: a file is taken as it is (a missing one too,
// so its failure is reported with the others); a folder gives its files with `extension` (any
// letter case), sorted by name ignoring case, and with `recursive` those of its subfolders,
// breadth-first, as the window's walk finds them (util/folder_tree.h). "-" and /dev/stdin stand
// for standard input.
CollectedInputs collectInputs(const std::vector<std::string>& arguments, const std::string& extension, bool recursive);

}  // namespace corvane::cli
