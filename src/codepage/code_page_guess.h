#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Finding the code page of a table whose header and sidecar name none, from the table's own text.
namespace corvane::codepage {

// Text of one table gathered as evidence: field names, character values, text memos. Only values
// with a byte above 0x7F are kept (ASCII says nothing about the code page), each on a line of its
// own, and no more than `limit` bytes in all.
class TextEvidence {
public:
    static constexpr std::size_t kDefaultLimit = 32 * 1024;

    explicit TextEvidence(std::size_t limit = kDefaultLimit) : limit_(limit) {}
    void add(std::string_view value);
    bool full() const { return text_.size() >= limit_; }
    std::size_t size() const { return text_.size(); }
    std::size_t limit() const { return limit_; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::size_t limit_;
};

// Records worth reading for evidence: `first` and the `count` records after it.
struct RecordRun {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// The records a guess reads in a table of `records` records of `recordLength` bytes: the whole table
// when it is small, otherwise its first records and short runs spread evenly over the rest, about
// 1 MB in all, so a big table costs no more than a small one.
std::vector<RecordRun> evidenceRecordRuns(std::uint64_t records, std::uint32_t recordLength);

// The code page that `evidence` (as TextEvidence gathers it) is written in, among the pages xBase
// tables are written in: UTF-8, the DOS and Windows pages, Thai, Big5, GBK, Shift-JIS, Korean.
// 0 when the text does not say clearly: no byte above 0x7F, too little text, or no page stands
// out. Where two pages read the text equally well, `preferred` (the page assumed otherwise) wins.
int guessCodePage(std::string_view evidence, int preferred);

// Whether `evidence` is UTF-8 beyond doubt: no invalid sequence, and at least `minCharacters`
// characters beyond ASCII. Text in a single-byte page almost never is.
bool isUtf8Evidence(std::string_view evidence, std::size_t minCharacters);

}  // namespace corvane::codepage
