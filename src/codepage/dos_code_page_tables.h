#pragma once

#include <array>

// Mazovia (Polish) and Kamenicky (Czech/Slovak): DOS pages that FoxPro tables use but iconv lacks.
// Both keep ASCII in the lower half and the box drawing of cp437 in the upper one.
namespace corvane::codepage {

inline constexpr int kMazoviaCodePage = 620;
inline constexpr int kKamenickyCodePage = 895;

// The characters of bytes 0x80..0xFF, entry 0 being byte 0x80.
using UpperHalf = std::array<char16_t, 128>;

extern const UpperHalf kMazoviaUpperHalf;
extern const UpperHalf kKamenickyUpperHalf;

// The upper half of one of these two pages; nullptr for any other code page.
const UpperHalf* dosUpperHalf(int codePage);

}  // namespace corvane::codepage
