#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code pages are named by their Windows number throughout: 1252, 866, 65001 for UTF-8, and our own
// numbers 620 (Mazovia) and 895 (Kamenicky) for the two DOS pages that iconv does not know.
namespace corvane::dbf {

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

// The Windows ANSI code page for a locale name such as "ru_RU.UTF-8", "de_DE", "zh_TW", "C".
int ansiCodePageForLocale(std::string_view localeName);

// True when text in this code page can be decoded (and encoded) here.
bool isSupportedCodePage(int codePage);

// The iconv name of a code page ("CP1251"); nullptr for UTF-8, our own DOS tables and unknown pages.
const char* iconvCodePageName(int codePage);

// The double-byte Asian pages (932, 936, 949, 950), which go through iconv on every call.
bool isMultiByteCodePage(int codePage);

}  // namespace corvane::dbf
