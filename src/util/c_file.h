#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

// Buffered C files opened by path: fread/fwrite in large blocks are the fastest portable I/O.
namespace corvane::util {

struct CFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

// mode is "rb", "wb", ...; null when the file cannot be opened.
inline CFile openCFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    wchar_t wmode[8] = {};
    for (int i = 0; i < 7 && mode[i]; ++i) wmode[i] = static_cast<wchar_t>(mode[i]);
    return CFile(_wfopen(path.c_str(), wmode));
#else
    return CFile(std::fopen(path.c_str(), mode));
#endif
}

}  // namespace corvane::util
