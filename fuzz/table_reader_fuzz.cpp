// libFuzzer target: any bytes as a table (and, after a split, as its memo file) must be read or refused
// with a TableError -- never a crash, a hang or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "conversion/text_locale.h"
#include "conversion/value_text.h"
#include "dbf/table_reader.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("corvane-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    static const corvane::conversion::TextLocale locale = corvane::conversion::TextLocale::fromName("de_DE");

    // The first two bytes say how much of the rest is the table; what follows is its memo file,
    // written under both memo names.
    std::size_t tableSize = size;
    if (size >= 2) {
        tableSize = std::min<std::size_t>(size - 2, (std::size_t{data[0]} << 8 | data[1]) * 4);
        data += 2;
        size -= 2;
    }
    writeFile(dir / "t.dbf", data, tableSize);
    writeFile(dir / "t.fpt", data + tableSize, size - tableSize);
    writeFile(dir / "t.dbt", data + tableSize, size - tableSize);

    try {
        auto reader = corvane::dbf::TableReader::open(dir / "t.dbf");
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
