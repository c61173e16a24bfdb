#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The pieces of memo access that work on bytes alone: the pointer a record's cell holds, and the
// characters a long memo's pieces split between them.
namespace corvane::dbf {

// A memo pointer as a cell stores it: a 4-byte little-endian block number (Visual FoxPro, length 4)
// or up to ten ASCII digits, blank when there is no memo.
struct MemoPointer {
    enum class Kind : std::uint8_t { None, Block, Damaged };
    Kind kind = Kind::None;
    std::uint32_t block = 0;  // Block: never 0 (block 0 is no memo)
    std::string_view stored;  // Damaged: the cell's bytes without the blanks around them
};

MemoPointer parseMemoPointer(const unsigned char* cell, std::uint32_t length);

// Of `bytes`, which start at a character of `codePage`, the length that ends at one too: a character
// split by the end of a memo's piece waits for the next piece.
std::size_t wholeCharacters(int codePage, std::string_view bytes);

// Carries the bytes of a character that the end of one piece of a long memo splits over to the next.
class SplitCharacterCarry {
public:
    void clear() { carry_.clear(); }
    // `stored`, after the bytes carried from the piece before, less a character it leaves unfinished
    // (unless it is the `last` piece), in `codePage`; valid until the next call. Single-byte code
    // pages never split a character: `stored` itself.
    std::string_view join(std::string_view stored, bool last, int codePage);

private:
    std::string carry_;
    std::string joined_;
};

}  // namespace corvane::dbf
