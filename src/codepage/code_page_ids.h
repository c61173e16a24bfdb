#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code pages are named by their Windows number throughout: 1252, 866, 65001 for UTF-8, and our own
// numbers 620 (Mazovia) and 895 (Kamenicky) for the two DOS pages that iconv does not know.
namespace corvane::codepage {

inline constexpr int kUtf8CodePage = 65001;

// The code page a table's language-driver byte stands for; 0 when the byte is unknown.
// Byte 0 and 0x57 mean the ANSI code page, which is passed in.
int codePageFromLanguageDriver(std::uint8_t languageDriver, int ansiCodePage);

// The code page of a dBASE 7 language driver name such as "DB437US0" or "DBWINWE0"; 0 when unknown.
int codePageFromDriverName(std::string_view driverName, int ansiCodePage);

// The code page named by the text of a .cpg sidecar file ("1252", "UTF-8", "UTF8", "ANSI 1251",
// "CP1251", with or without a trailing newline); 0 when it names none we know.
int codePageFromCpgText(std::string_view cpgText, int ansiCodePage);

// The code page named by a user's override ("cp866", "866", "windows-1251", "utf-8", "mazovia",
// "kamenicky", "ansi"); 0 when unknown.
int codePageFromName(std::string_view name, int ansiCodePage);

// A short readable name: "cp1252", "cp866", "UTF-8", "Mazovia (cp620)", "Kamenicky (cp895)".
std::string codePageDisplayName(int codePage);

// The Windows code page of a locale's language, as Windows derives it: "ru_RU.UTF-8" 1251, "de_DE"
// 1252, "zh_TW" 950, "C" 1252. What spreadsheets on Windows read, and what a table that names no code
// page was most likely written in.
int windowsCodePageForLocale(std::string_view localeName);

// The code page of a character set as the C library or a locale name spells it ("UTF-8", "utf8",
// "ISO-8859-5", "KOI8-R", "CP1251", "GB2312", "BIG5"); plain ASCII ("ANSI_X3.4-1968"), the charset
// of the C/POSIX locale, counts as 1252. 0 when it names no code page we can write.
int codePageFromCharset(std::string_view charset);

// The system code page: the character set of the user's locale (LC_ALL, LC_CTYPE, LANG), so UTF-8
// on a UTF-8 locale. A locale the C library cannot load is judged by its name.
int systemCodePage();

// True when text in this code page can be decoded (and encoded) here.
bool isSupportedCodePage(int codePage);

// The iconv name of a code page ("CP1251"); nullptr for UTF-8, our own DOS tables and unknown pages.
const char* iconvCodePageName(int codePage);

// The double-byte Asian pages (932, 936, 949, 950), which go through iconv on every call.
bool isMultiByteCodePage(int codePage);

}  // namespace corvane::codepage
