#include "dbf/code_page_choice.h"

#include <cstdio>

#include "codepage/code_page_ids.h"
#include "dbf/sidecar_files.h"
#include "util/utf8_path.h"

namespace corvane::dbf {

namespace {

void chooseFromTable(const TableHeader& header, const std::filesystem::path& path, int ansi, CodePageChoice& choice) {
    int fromCpg = 0;
    const auto stem = util::pathToUtf8(path.stem());
    if (auto cpg = findFileIgnoringCase(path.parent_path(), stem + ".cpg")) {
        const std::string text = readSmallFile(*cpg, 256);
        fromCpg = codepage::codePageFromCpgText(text, ansi);
        if (!fromCpg) choice.notes.push_back(displayName(*cpg) + " names a code page Corvane does not know; it was ignored");
    }
    int fromDriver = 0;
    std::string driverSource;
    bool namesNone = false;
    if (header.family == TableFamily::DBase7 && !header.driverName.empty()) {
        fromDriver = codepage::codePageFromDriverName(header.driverName, ansi);
        driverSource = "language driver " + header.driverName;
    }
    if (!fromDriver && header.family != TableFamily::DBase2) {
        fromDriver = codepage::codePageFromLanguageDriver(header.languageDriver, ansi);
        namesNone = header.languageDriver == 0;
        driverSource = namesNone ? "Windows code page of your language; language driver 0x00 names none"
                                 : "language driver " + hexByte(header.languageDriver);
    }
    if (header.family == TableFamily::DBase2) {
        fromDriver = ansi;
        driverSource = "Windows code page of your language; dBASE II stores none";
        namesNone = true;
    }
    if (fromCpg) {
        choice.codePage = fromCpg;
        choice.source = ".cpg file";
        if (fromDriver && fromDriver != fromCpg && header.languageDriver != 0) {
            choice.source += " (the " + driverSource + " says " + codepage::codePageDisplayName(fromDriver) + ")";
            choice.notes.push_back("the .cpg file says " + codepage::codePageDisplayName(fromCpg) + " and the " + driverSource +
                                   " says " + codepage::codePageDisplayName(fromDriver) + "; the text was read as " +
                                   codepage::codePageDisplayName(fromCpg));
        }
    } else if (fromDriver) {
        choice.codePage = fromDriver;
        choice.source = driverSource;
        choice.guess = namesNone;
        // Modern writers put UTF-8 into tables they label with a Windows or DOS page.
        choice.utf8MayOverrule = !namesNone && fromDriver != codepage::kUtf8CodePage && !codepage::isMultiByteCodePage(fromDriver);
    } else {
        // An unknown driver byte: many tools write UTF-8 and mark it with a byte of their own.
        choice.codePage = ansi;
        choice.source = "Windows code page of your language; unknown language driver " + hexByte(header.languageDriver);
        choice.guess = true;
        choice.unguessedNote = "the language driver " + hexByte(header.languageDriver) + " is unknown; text was read as " +
                               codepage::codePageDisplayName(ansi);
    }
}

}  // namespace

CodePageChoice chooseCodePage(const TableHeader& header, const std::filesystem::path& tablePath, const ReadOptions& options) {
    CodePageChoice choice;
    if (options.codePageOverride) {
        choice.codePage = options.codePageOverride;
        choice.source = "chosen by the user";
    } else {
        chooseFromTable(header, tablePath, options.ansiCodePage, choice);
    }
    if (!codepage::isSupportedCodePage(choice.codePage)) {
        choice.notes.push_back(codepage::codePageDisplayName(choice.codePage) + " cannot be decoded here; text was read as " +
                               codepage::codePageDisplayName(options.ansiCodePage));
        choice.source += ", replaced by the ANSI code page";
        choice.codePage = options.ansiCodePage;
    }
    return choice;
}

}  // namespace corvane::dbf
