// libFuzzer target: any bytes as a table (and, after a split, as its memo file) must be read or refused
// with a TableError -- never a crash, a hang or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/text_locale.h"
#include "conversion/value_text.h"
#include "dbf/table_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const corvane::conversion::TextLocale locale = corvane::conversion::TextLocale::fromName("de_DE");
    const auto table = corvane::fuzz::writeTableFiles(data, size);
    try {
        auto reader = corvane::dbf::TableReader::open(table);
        std::string text;
        for (int records = 0; records < 10000 && reader->next(); ++records) {
            for (std::size_t i = 0; i < reader->fields().size(); ++i) {
                text.clear();
                corvane::conversion::appendValueText(reader->value(i), locale, text);
            }
        }
        (void)reader->warnings();
    } catch (const corvane::dbf::TableError&) {
    }
    return 0;
}
