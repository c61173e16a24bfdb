#pragma once

#include <cstdint>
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

// Moves to a byte offset from the start; offsets past 2 GB work where long is 32 bits too.
inline bool seekTo(std::FILE* f, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace corvane::util
