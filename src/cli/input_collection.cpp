#include "cli/input_collection.h"

#include <filesystem>
#include <system_error>

#include "util/folder_tree.h"
#include "util/utf8_path.h"

namespace corvane::cli {

CollectedInputs collectInputs(const std::vector<std::string>& arguments, const std::string& extension, bool recursive) {
    namespace fs = std::filesystem;
    CollectedInputs result;
    util::EnteredFolders entered;
    for (const auto& argument : arguments) {
        if (argument == kStandardInput || argument == "/dev/stdin") {
            result.tables.emplace_back(kStandardInput);
            result.subfolders.emplace_back();
            continue;
        }
        std::error_code ec;
        const fs::path path = fs::absolute(util::pathFromUtf8(argument), ec).lexically_normal();
        if (!fs::is_directory(path, ec)) {
            result.tables.push_back(util::pathToUtf8(path));
            result.subfolders.emplace_back();
            continue;
        }
        const auto found = util::walkFolderTree(path, extension, recursive, entered,
                                                [&](const fs::path& folder, const std::error_code& error) {
            result.problems.push_back(util::pathToUtf8(folder) + ": the folder cannot be read: " + error.message());
        });
        for (const auto& file : found) {
            result.tables.push_back(util::pathToUtf8(file.path));
            result.subfolders.push_back(util::pathToUtf8(file.relativeFolder));
        }
        if (found.empty())
            result.problems.push_back(util::pathToUtf8(path) + ": no ." + extension + " files in this folder" +
                                      (recursive ? " or its subfolders" : ""));
    }
    return result;
}

}  // namespace corvane::cli
