#pragma once

// How a fuzz input becomes a table and its memo file: the first two bytes say how much of the rest
// is the table (in units of 4 bytes); what follows is the memo file, written under both memo names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace corvane::fuzz {

inline void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// A folder of this process's own, made once.
inline const std::filesystem::path& fuzzFolder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("corvane-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes t.dbf, t.fpt and t.dbt into fuzzFolder() and returns the table's path.
inline std::filesystem::path writeTableFiles(const std::uint8_t* data, std::size_t size) {
    std::size_t tableSize = size;
    if (size >= 2) {
        tableSize = std::min<std::size_t>(size - 2, (std::size_t{data[0]} << 8 | data[1]) * 4);
        data += 2;
        size -= 2;
    }
    const auto& dir = fuzzFolder();
    writeFile(dir / "t.dbf", data, tableSize);
    writeFile(dir / "t.fpt", data + tableSize, size - tableSize);
    writeFile(dir / "t.dbt", data + tableSize, size - tableSize);
    return dir / "t.dbf";
}

}  // namespace corvane::fuzz
