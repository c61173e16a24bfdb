#pragma once

#include <string>
#include <vector>

namespace corvane::cli {

struct CollectedInputs {
    std::vector<std::string> tables;    // absolute paths, in argument order
    std::vector<std::string> problems;  // one line each: arguments that gave nothing to convert
};

// Turns the path arguments into the list of tables: a file is taken as it is (a missing one too,
// so its failure is reported with the others); a folder gives its files with `extension` (any
// letter case), sorted by name, and with `recursive` those of its subfolders, breadth-first. A
// folder reached twice (through a link) is walked once.
CollectedInputs collectInputs(const std::vector<std::string>& arguments, const std::string& extension, bool recursive);

}  // namespace corvane::cli
