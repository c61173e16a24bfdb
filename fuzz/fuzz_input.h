#pragma once

// How a fuzz input becomes a table and the files beside it. A 9-byte head, then the files in order:
//
//   bytes 0-1  the table's length in units of 4 (big-endian)
//   byte  2    flags: bit 0 the memo section is a run description (below), bit 1 the conversion
//              cuts the table into ranges, bits 2-4 how small those ranges are
//   byte  3    the .cpg file's length (0: none)
//   bytes 4-5  the database container's (.dbc) length in units of 4 (0: none)
//   bytes 6-7  the container's memo file's (.dct) length in units of 4
//   byte  8    the length of the table's name (0: "t")
//   then the table's name (without extension), the table, the .cpg text, the .dbc, the .dct, and the
//   rest is the memo file, written under both memo names. Lengths that overrun the input are cut to
//   what is there.
//
// The table keeps its name so that a container finds it; the container is written under the file
// name the table's backlink gives (when it is a plain name), so the reader finds it as it would
// beside a real table.
//
// A run description lets a small input make a long memo file: the reader still sees every byte,
// written out in full. Each step is a byte b: b < 0x80 copies the next b + 1 bytes; otherwise the
// next byte is repeated as often as the three bytes after it say (big-endian), up to kMostMemoBytes
// in all.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace corvane::fuzz {

inline constexpr std::size_t kHeadBytes = 9;
inline constexpr std::size_t kMostMemoBytes = 1 << 20;
inline constexpr std::uint8_t kMemoRuns = 0x01;
inline constexpr std::uint8_t kSplitRanges = 0x02;

struct TableFiles {
    std::filesystem::path table;
    std::uint8_t flags = 0;
};

inline void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// A folder of this process's own, made once and removed when the process ends normally (the fork
// mode starts many processes).
inline const std::filesystem::path& fuzzFolder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("corvane-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzzFolder(), ignored);
        });
        return d;
    }();
    return dir;
}

inline std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A name that is safe as a file name in the fuzz folder: letters, digits and a few marks.
inline bool plainName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' ';
           });
}

// The last part of the backlink a Visual FoxPro header keeps after its field descriptors, when it is
// a plain file name that is not one of the table's own files; "c.dbc" otherwise.
inline std::string containerName(const std::uint8_t* table, std::size_t size, const std::string& stem) {
    std::string name;
    std::size_t pos = 32;
    while (pos < size && table[pos] != 0x0D) pos += 32;
    for (std::size_t i = pos + 1; i < size && i < pos + 1 + 263 && table[i] != 0; ++i) {
        const char c = static_cast<char>(table[i]);
        name = (c == '\\' || c == '/') ? std::string() : name + c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string l = lower(name), s = lower(stem);
    if (!plainName(name) || l == s + ".dbf" || l == s + ".fpt" || l == s + ".dbt" || l == s + ".cpg" || l == s + ".csv")
        return "c.dbc";
    return name;
}

// The memo file a run description stands for.
inline std::string expandRuns(const std::uint8_t* data, std::size_t size) {
    std::string out;
    std::size_t i = 0;
    while (i < size && out.size() < kMostMemoBytes) {
        const std::uint8_t b = data[i++];
        if (b < 0x80) {
            const std::size_t n = std::min<std::size_t>(b + 1u, size - i);
            out.append(reinterpret_cast<const char*>(data + i), n);
            i += n;
        } else {
            if (size - i < 4) break;
            const std::size_t count = std::size_t{data[i + 1]} << 16 | std::size_t{data[i + 2]} << 8 | data[i + 3];
            out.append(std::min(count, kMostMemoBytes - out.size()), static_cast<char>(data[i]));
            i += 4;
        }
    }
    return out;
}

// Empties fuzzFolder() and writes the table, its memo file under both names and the side files the
// input asks for into it.
inline TableFiles writeTableFiles(const std::uint8_t* data, std::size_t size) {
    const auto& dir = fuzzFolder();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        std::filesystem::remove(entry.path(), ignored);

    std::uint8_t head[kHeadBytes] = {};
    const std::size_t headSize = std::min(size, kHeadBytes);
    std::copy(data, data + headSize, head);
    data += headSize;
    size -= headSize;
    auto take = [&](std::size_t wanted) {
        const std::size_t n = std::min(wanted, size);
        const std::uint8_t* part = data;
        data += n;
        size -= n;
        return std::make_pair(part, n);
    };
    const auto [name, nameSize] = take(head[8]);
    const auto [table, tableSize] = take((std::size_t{head[0]} << 8 | head[1]) * 4);
    const auto [cpg, cpgSize] = take(head[3]);
    const auto [dbc, dbcSize] = take((std::size_t{head[4]} << 8 | head[5]) * 4);
    const auto [dct, dctSize] = take((std::size_t{head[6]} << 8 | head[7]) * 4);

    std::string stem(reinterpret_cast<const char*>(name), nameSize);
    if (!plainName(stem) || stem.find('.') != std::string::npos) stem = "t";
    writeFile(dir / (stem + ".dbf"), table, tableSize);
    if (cpgSize > 0) writeFile(dir / (stem + ".cpg"), cpg, cpgSize);
    if (dbcSize > 0) {
        auto container = dir / containerName(table, tableSize, stem);
        auto containerMemo = container;
        containerMemo.replace_extension(".dct");
        if (lower(containerMemo.filename().string()) == lower(stem + ".dbf")) containerMemo = dir / "c.dct";
        writeFile(container, dbc, dbcSize);
        writeFile(containerMemo, dct, dctSize);
    }
    std::string expanded;
    if (head[2] & kMemoRuns) {
        expanded = expandRuns(data, size);
        data = reinterpret_cast<const std::uint8_t*>(expanded.data());
        size = expanded.size();
    }
    writeFile(dir / (stem + ".fpt"), data, size);
    writeFile(dir / (stem + ".dbt"), data, size);
    return {dir / (stem + ".dbf"), head[2]};
}

}  // namespace corvane::fuzz
