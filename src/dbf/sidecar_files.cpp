#include "dbf/sidecar_files.h"
#include "util/ascii_text.h"

#include "util/c_file.h"
#include "util/utf8_path.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

namespace corvane::dbf {

namespace {


}  // namespace

std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder, std::string_view fileName) {
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    auto exact = dir / util::pathFromUtf8(fileName);
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    std::optional<std::filesystem::path> found;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = util::pathToUtf8(it->path().filename());
        if (util::equalsIgnoringAsciiCase(name, fileName) && it->is_regular_file(ec)) {
            // Several candidates differing only in case: take the first in name order, so the choice
            // does not depend on the order the file system lists them in.
            if (!found || it->path().filename() < found->filename()) found = it->path();
        }
    }
    return found;
}

std::string readSmallFile(const std::filesystem::path& path, std::size_t limit) {
    std::string text;
    util::CFile f = util::openCFile(path, "rb");
    if (!f) return text;
    text.resize(limit);
    text.resize(std::fread(text.data(), 1, limit, f.get()));
    return text;
}

std::string displayName(const std::filesystem::path& path) {
    return util::pathToUtf8(path.filename());
}

}  // namespace corvane::dbf
