#pragma once

#include <cstdint>

// Little- and big-endian loads from unaligned bytes: table headers are little-endian, FoxPro memo
// headers big-endian, and dBASE 7 stores numbers big-endian.
namespace corvane::dbf {

inline std::uint16_t loadLe16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadLe32(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline std::uint64_t loadLe64(const unsigned char* p) {
    return std::uint64_t{loadLe32(p)} | (std::uint64_t{loadLe32(p + 4)} << 32);
}
inline std::uint16_t loadBe16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t loadBe32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
inline std::uint64_t loadBe64(const unsigned char* p) {
    return (std::uint64_t{loadBe32(p)} << 32) | std::uint64_t{loadBe32(p + 4)};
}

}  // namespace corvane::dbf
