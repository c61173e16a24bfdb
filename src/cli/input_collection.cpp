#include "cli/input_collection.h"
#include "util/ascii_text.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <system_error>

#include "util/utf8_path.h"

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

}  // namespace

CollectedInputs collectInputs(const std::vector<std::string>& arguments, const std::string& extension, bool recursive) {
    CollectedInputs result;
    std::string wanted = util::asciiLower(extension);
    wanted.insert(wanted.begin(), '.');
    std::set<fs::path> visited;
    for (const auto& argument : arguments) {
        std::error_code ec;
        const fs::path path = fs::absolute(util::pathFromUtf8(argument), ec).lexically_normal();
        if (!fs::is_directory(path, ec)) {
            result.tables.push_back(util::pathToUtf8(path));
            continue;
        }
        const std::size_t before = result.tables.size();
        std::deque<fs::path> folders{path};
        while (!folders.empty()) {
            const fs::path folder = folders.front();
            folders.pop_front();
            const fs::path key = fs::weakly_canonical(folder, ec);
            if (!visited.insert(ec ? folder : key).second) continue;
            std::vector<fs::path> files, subfolders;
            for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
                std::error_code typeError;
                if (it->is_directory(typeError)) {
                    if (recursive) subfolders.push_back(it->path());
                } else if (util::asciiLower(util::pathToUtf8(it->path().extension())) == wanted) {
                    files.push_back(it->path());
                }
            }
            if (ec) result.problems.push_back(util::pathToUtf8(folder) + ": the folder cannot be read: " + ec.message());
            std::sort(files.begin(), files.end());
            std::sort(subfolders.begin(), subfolders.end());
            for (const auto& f : files) result.tables.push_back(util::pathToUtf8(f));
            folders.insert(folders.end(), subfolders.begin(), subfolders.end());
        }
        if (result.tables.size() == before)
            result.problems.push_back(util::pathToUtf8(path) + ": no ." + extension + " files in this folder" +
                                      (recursive ? " or its subfolders" : ""));
    }
    return result;
}

}  // namespace corvane::cli
