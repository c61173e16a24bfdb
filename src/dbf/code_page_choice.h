#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dbf/table_header.h"
#include "dbf/table_reader.h"

namespace corvane::dbf {

// The code page a table's text is read in, and where it came from.
struct CodePageChoice {
    int codePage = 0;
    std::string source;               // "chosen by the user", ".cpg file", "language driver 0xC9", ...
    bool guess = false;               // the table names no code page: its text may tell
    bool utf8MayOverrule = false;     // a language driver names a single-byte page: UTF-8 text overrules it
    std::string unguessedNote;        // said when the text does not tell either
    std::vector<std::string> notes;   // a .cpg that disagrees or is unknown, a page that cannot be decoded
};

// Chooses from the user's override, else the .cpg file beside `tablePath` (which wins over the
// header), else the header's language driver; a page that cannot be decoded here gives way to the
// ANSI code page.
CodePageChoice chooseCodePage(const TableHeader& header, const std::filesystem::path& tablePath, const ReadOptions& options);

}  // namespace corvane::dbf
