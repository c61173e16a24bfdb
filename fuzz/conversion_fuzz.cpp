// libFuzzer target: the whole conversion of arbitrary bytes as a table (with its memo file and the
// files beside it, see fuzz_input.h) into CSV bytes, through the same engine the window and the
// command line use. The last input byte picks the output encoding, quoting, delimiter and source code
// page, so every writer path is reached; the ranges flag cuts even a small table into ranges of
// records that helper threads format.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "conversion/conversion_environment.h"
#include "conversion/create_csv.h"
#include "conversion/record_ranges.h"
#include "fuzz_input.h"

namespace {

using namespace corvane::conversion;

constexpr std::uint64_t kMostFolderBytes = 48 << 20;

std::uint64_t folderBytes() {
    std::uint64_t bytes = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(corvane::fuzz::fuzzFolder(), ignored))
        bytes += entry.is_regular_file(ignored) ? entry.file_size(ignored) : 0;
    return bytes;
}

class FuzzEnvironment : public ConversionEnvironment {
public:
    std::uint64_t pumps = 0;
    ConversionOptions options;
    TextSettings text;
    ConversionOptions conversionOptions() override { return options; }
    const TextSettings& textSettings() override { return text; }
    void setProgressText(std::string_view) override {}
    // A hostile table may rightly make a CSV far bigger than itself (many records pointing into one
    // long memo); the run stops, as a user would, once the folder holds kMostFolderBytes.
    void pumpEvents() override {
        if (++pumps % 32 == 0 && folderBytes() > kMostFolderBytes) throw ConversionCancelled();
    }
    void showMessage(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[size - 1];
    const auto files = corvane::fuzz::writeTableFiles(data, size - 1);

    RangeSplitting& splitting = rangeSplitting();
    if (files.flags & corvane::fuzz::kSplitRanges) {
        splitting.minimumTableBytes = 0;
        splitting.rangeBytes = std::uint64_t{64} << ((files.flags >> 2) & 7);
        splitting.onlyOnIdleCores = false;
    } else {
        splitting = RangeSplitting{};
    }

    static const TextLocale german = TextLocale::fromName("de_DE");
    static const TextLocale plain = TextLocale::fromName("C");
    static constexpr int kSourcePages[] = {0, 0, 866, 65001};
    static constexpr const char* kDelimiters[] = {",", ";", "\t", ", "};  // bits 6 and 7
    FuzzEnvironment environment;
    environment.options.saveLocation = SaveLocation::ToFolder;
    environment.options.outputFolder = corvane::fuzz::fuzzFolder().string();
    environment.options.encoding = static_cast<OutputEncoding>(choice & 0x03);
    environment.text.locale = (choice & 0x04) ? german : plain;
    environment.text.systemCodePage = (choice & 0x08) ? 65001 : 1252;
    environment.text.windowsCodePage = (choice & 0x08) ? 1251 : 1252;
    environment.text.sourceCodePageOverride = kSourcePages[(choice >> 4) & 3];
    const bool quotes = ((choice >> 2 ^ choice >> 6) & 1) == 0;  // every delimiter with and without
    const std::string name = files.table.filename().string();
    (void)CreateCSVFromDBF(files.table.string(), kDelimiters[(choice >> 6) & 3], name, quotes, environment);
    return 0;
}
