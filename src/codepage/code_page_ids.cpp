#include "codepage/code_page_ids.h"
#include "util/ascii_text.h"

#if __has_include(<langinfo.h>)
#include <langinfo.h>
#include <locale.h>
#define CORVANE_HAVE_LANGINFO 1
#endif

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

#include "codepage/dos_code_page_tables.h"
#include "codepage/iconv_conversion.h"

namespace corvane::codepage {

namespace {

constexpr int kAnsi = -1;

// Language-driver byte -> code page, as dBASE IV..7, FoxPro and Visual FoxPro write it.
constexpr std::array<int, 256> kLanguageDrivers = [] {
    std::array<int, 256> t{};
    t[0x00] = kAnsi;
    t[0x01] = 437;  t[0x02] = 850;  t[0x03] = 1252; t[0x04] = 10000;
    t[0x08] = 865;  t[0x09] = 437;  t[0x0A] = 850;  t[0x0B] = 437;  t[0x0D] = 437;  t[0x0E] = 850;
    t[0x0F] = 437;  t[0x10] = 850;  t[0x11] = 437;  t[0x12] = 850;  t[0x13] = 932;  t[0x14] = 850;
    t[0x15] = 437;  t[0x16] = 850;  t[0x17] = 865;  t[0x18] = 437;  t[0x19] = 437;  t[0x1A] = 850;
    t[0x1B] = 437;  t[0x1C] = 863;  t[0x1D] = 850;  t[0x1F] = 852;  t[0x22] = 852;  t[0x23] = 852;
    t[0x24] = 860;  t[0x25] = 850;  t[0x26] = 866;  t[0x37] = 850;  t[0x40] = 852;
    t[0x4D] = 936;  t[0x4E] = 949;  t[0x4F] = 950;  t[0x50] = 874;
    t[0x57] = kAnsi; t[0x58] = 1252; t[0x59] = 1252;
    t[0x64] = 852;  t[0x65] = 866;  t[0x66] = 865;  t[0x67] = 861;  t[0x68] = kKamenickyCodePage;
    t[0x69] = kMazoviaCodePage;     t[0x6A] = 737;  t[0x6B] = 857;  t[0x6C] = 863;
    t[0x78] = 950;  t[0x79] = 949;  t[0x7A] = 936;  t[0x7B] = 932;  t[0x7C] = 874;  t[0x7D] = 1255;
    t[0x7E] = 1256;
    t[0x86] = 737;  t[0x87] = 852;  t[0x88] = 857;
    t[0x96] = 10007; t[0x97] = 10029; t[0x98] = 10006;
    t[0xC8] = 1250; t[0xC9] = 1251; t[0xCA] = 1254; t[0xCB] = 1253; t[0xCC] = 1257;
    return t;
}();

struct IconvName {
    int codePage;
    const char* name;
};

// Every code page we know a number for; the ones this machine's iconv lacks are still named so
// callers can say which page a table wants.
constexpr IconvName kIconvNames[] = {
    {437, "CP437"},   {737, "CP737"},   {775, "CP775"},   {850, "CP850"},   {852, "CP852"},
    {855, "CP855"},   {857, "CP857"},   {860, "CP860"},   {861, "CP861"},   {862, "CP862"},
    {863, "CP863"},   {864, "CP864"},   {865, "CP865"},   {866, "CP866"},   {869, "CP869"},
    {720, "CP720"},   {874, "CP874"},   {932, "CP932"},   {936, "CP936"},   {949, "CP949"},
    {950, "CP950"},   {1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"}, {1253, "CP1253"},
    {1254, "CP1254"}, {1255, "CP1255"}, {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"},
    {10000, "MACINTOSH"}, {10006, "MACGREEK"}, {10007, "CP10007"}, {10029, "MAC-CENTRALEUROPE"},
    {20866, "KOI8-R"}, {21866, "KOI8-U"},
    {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
};

bool isKnownCodePage(int codePage) {
    return codePage == kUtf8CodePage || dosUpperHalf(codePage) != nullptr ||
           iconvCodePageName(codePage) != nullptr;
}

// The DOS page Windows pairs with an ANSI page, for .cpg files that just say "OEM".
int oemCodePageFor(int ansiCodePage) {
    switch (ansiCodePage) {
        case 1250: return 852;
        case 1251: return 866;
        case 1253: return 737;
        case 1254: return 857;
        case 1255: return 862;
        case 1256: return 720;
        case 1257: return 775;
        case 874: case 932: case 936: case 949: case 950: case 1258: return ansiCodePage;
        default: return 437;
    }
}


bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSeparator(char c) { return c == ' ' || c == '-' || c == '_' || c == '.'; }

std::string_view trim(std::string_view s) {
    if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lowered(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = util::asciiLower(c);
    return r;
}

// A decimal number that makes up all of `s` (at most 6 digits); -1 otherwise.
int wholeNumber(std::string_view s) {
    if (s.empty() || s.size() > 6) return -1;
    int n = 0;
    for (char c : s) {
        if (!isDigit(c)) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool consumePrefix(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    while (!s.empty() && isSeparator(s.front())) s.remove_prefix(1);
    return true;
}

int knownOrZero(int codePage) { return codePage > 0 && isKnownCodePage(codePage) ? codePage : 0; }

int isoCodePage(int part) {
    if (part >= 1 && part <= 9) return 28590 + part;
    if (part == 13) return 28603;
    if (part == 15) return 28605;
    return 0;
}

// A name as names are compared: lower case, without blanks, "-" and "_" ("Big-5" is "big5",
// "ANSI 1251" is "ansi1251", "Shift_JIS" is "shiftjis").
std::string comparable(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '_' && c != '\t') r.push_back(util::asciiLower(c));
    return r;
}

// Names of code pages as tools write them into .cpg files (GDAL's shapefile reader takes them all),
// in comparable form.
constexpr std::pair<std::string_view, int> kNames[] = {
    {"utf8", kUtf8CodePage}, {"mazovia", kMazoviaCodePage}, {"kamenicky", kKamenickyCodePage},
    {"kamenick\xC3\xBD", kKamenickyCodePage}, {"keybcs2", kKamenickyCodePage},
    {"koi8r", 20866}, {"koi8u", 21866}, {"cyrillic", 28595}, {"greek", 28597}, {"arabic", 28596}, {"hebrew", 28598},
    {"latin1", 28591}, {"latin2", 28592}, {"latin3", 28593}, {"latin4", 28594}, {"latin5", 28599},
    {"latin7", 28603}, {"latin9", 28605}, {"tis620", 874},
    {"big5", 950}, {"big5hkscs", 950}, {"gbk", 936}, {"gb2312", 936}, {"gb18030", 936}, {"euccn", 936},
    {"shiftjis", 932}, {"sjis", 932}, {"mskanji", 932}, {"windows31j", 932}, {"csshiftjis", 932},
    {"euckr", 949}, {"uhc", 949}, {"ksc56011987", 949},
};

// Bytes whose readings tell code pages apart: every byte above 0x7F alone, and a few double-byte
// characters of the Asian pages.
const std::vector<std::string>& probes() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (int b = 0x80; b <= 0xFF; ++b) out.emplace_back(1, static_cast<char>(b));
        for (const char* pair : {"\x81\x40", "\x88\x9F", "\x93\xFA", "\xA4\x40", "\xB0\xA1", "\xC4\xE3", "\xE0\x40",
                                 "\xB1\xA1", "\xF9\xD5", "\x81\x41", "\xA1\xA1"})
            out.emplace_back(pair);
        return out;
    }();
    return list;
}

// What iconv's character set `from` makes of every probe, undecodable ones marked.
std::string probeReadings(const char* from) {
    IconvConversion conversion("UTF-8", from);
    if (!conversion.isOpen()) return {};
    std::string out;
    for (const std::string& probe : probes()) {
        conversion.append(probe, out, 4, [](std::string_view, std::string& o) {
            o.push_back('\x01');
            return std::size_t{1};
        });
        out.push_back('\0');
    }
    return out;
}

// A name only iconv knows (its own aliases: "CSKOI8R", "ISO_8859-2:1987", "WINDOWS-31J"): the
// code page whose bytes read the same.
int codePageByIconvAlias(std::string_view name) {
    const std::string text(name);
    const std::string readings = probeReadings(text.c_str());
    if (readings.empty()) return 0;
    for (const auto& entry : kIconvNames) {
        if (isSupportedCodePage(entry.codePage) && probeReadings(entry.name) == readings) return entry.codePage;
    }
    return 0;
}

int parseCodePageText(std::string_view text, int ansiCodePage) {
    const std::string_view trimmed = trim(text);
    const std::string s = comparable(trimmed);
    std::string_view v = s;
    if (v.empty() || v.size() > 64) return 0;

    for (const auto& [word, codePage] : kNames) {
        if (v == word) return codePage;
    }
    if (v == "ansi") return ansiCodePage;
    if (v == "oem") return oemCodePageFor(ansiCodePage);

    // ISO-8859-5, ISO8859-5, 8859-5 and the 88595 that some GIS tools write.
    std::string_view iso = v;
    consumePrefix(iso, "iso");
    if (consumePrefix(iso, "8859")) {
        const int codePage = isoCodePage(wholeNumber(iso));
        if (codePage != 0) return isSupportedCodePage(codePage) ? codePage : 0;
    }

    for (std::string_view prefix : {"ansi", "oem", "windows", "win", "cp", "ibm", "dos", "ms"}) {
        std::string_view rest = v;
        if (consumePrefix(rest, prefix)) {
            const int n = wholeNumber(rest);
            if (n >= 0) return knownOrZero(n);
        }
    }
    if (const int n = wholeNumber(v); n >= 0) return knownOrZero(n);
    return codePageByIconvAlias(trimmed);
}

struct LocaleParts {
    std::string_view language, territory, codeset, modifier;
};

// language[_territory][.codeset][@modifier]; a hyphen also separates the territory.
LocaleParts splitLocaleName(std::string_view name) {
    LocaleParts parts;
    if (auto at = name.find('@'); at != std::string_view::npos) {
        parts.modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
        parts.codeset = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    const auto sep = name.find_first_of("_-");
    parts.language = name.substr(0, sep);
    if (sep != std::string_view::npos) parts.territory = name.substr(sep + 1);
    return parts;
}

// The locale the C library takes character classes from: the first of LC_ALL, LC_CTYPE, LANG set.
std::string_view environmentLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

}  // namespace

int codePageFromLanguageDriver(std::uint8_t languageDriver, int ansiCodePage) {
    const int codePage = kLanguageDrivers[languageDriver];
    return codePage == kAnsi ? ansiCodePage : codePage;
}

int codePageFromDriverName(std::string_view driverName, int ansiCodePage) {
    const std::string name = lowered(trim(driverName));
    std::string_view v = name;
    if (!v.starts_with("db")) return 0;
    v.remove_prefix(2);
    // DBWINUS0, DBWINWE0, DBWINES0: the Western ANSI drivers. Other DBWIN.. drivers only say "ANSI".
    if (v.starts_with("win")) {
        const std::string_view region = v.substr(3, 2);
        return (region == "us" || region == "we" || region == "es") ? 1252 : ansiCodePage;
    }
    // DB437US0, DB850DE0, DB852CZ0, DB866RU0, DB863CF1: the code page is spelled out.
    std::size_t digits = 0;
    while (digits < v.size() && isDigit(v[digits])) ++digits;
    if (digits < 3 || digits > 4) return 0;
    return knownOrZero(wholeNumber(v.substr(0, digits)));
}

int codePageFromCpgText(std::string_view cpgText, int ansiCodePage) {
    return parseCodePageText(cpgText, ansiCodePage);
}

int codePageFromName(std::string_view name, int ansiCodePage) {
    return parseCodePageText(name, ansiCodePage);
}

std::string codePageDisplayName(int codePage) {
    if (codePage == kUtf8CodePage) return "UTF-8";
    if (codePage == kMazoviaCodePage) return "Mazovia (cp620)";
    if (codePage == kKamenickyCodePage) return "Kamenicky (cp895)";
    return "cp" + std::to_string(codePage);
}

int windowsCodePageForLocale(std::string_view localeName) {
    const LocaleParts parts = splitLocaleName(localeName);
    const std::string lang = lowered(parts.language);
    const std::string territory = lowered(parts.territory);
    const std::string modifier = lowered(parts.modifier);

    // Windows names its locales "Russian_Russia.1251": the number is the answer.
    const int number = wholeNumber(parts.codeset);
    if (number == 874 || number == 932 || number == 936 || number == 949 || number == 950 ||
        (number >= 1250 && number <= 1258)) {
        return number;
    }

    const bool cyrillic = modifier == "cyrillic";
    const bool latin = modifier == "latin";
    auto is = [&lang](std::initializer_list<std::string_view> names) {
        for (std::string_view n : names) {
            if (lang == n) return true;
        }
        return false;
    };

    if (is({"ru", "uk", "bg", "be", "mk", "kk", "ky", "mn", "tt", "tg"})) return 1251;
    if (lang == "sr") return latin ? 1250 : 1251;
    if (is({"bs", "az", "uz"}) && cyrillic) return 1251;
    if (is({"cs", "pl", "hu", "sk", "sl", "hr", "ro", "sq", "bs"})) return 1250;
    if (lang == "el") return 1253;
    if (is({"tr", "az", "uz"})) return 1254;
    if (is({"he", "iw"})) return 1255;
    if (is({"ar", "fa", "ur"})) return 1256;
    if (is({"et", "lv", "lt"})) return 1257;
    if (lang == "vi") return 1258;
    if (lang == "th") return 874;
    if (lang == "ja") return 932;
    if (lang == "ko") return 949;
    if (lang == "zh") return (territory == "tw" || territory == "hk" || territory == "mo") ? 950 : 936;
    return 1252;
}

int codePageFromCharset(std::string_view charset) {
    const std::string name = lowered(trim(charset));
    // The C/POSIX locale speaks ASCII; we let it write the Western page as Windows would.
    for (std::string_view ascii : {"ansi_x3.4-1968", "ascii", "us-ascii", "646"}) {
        if (name == ascii) return 1252;
    }
    // Charsets whose nearest Windows page is a superset or close cousin.
    static constexpr std::pair<std::string_view, int> kCousins[] = {
        {"tis-620", 874}, {"tis620", 874}, {"euc-cn", 936}, {"gb18030", 936}, {"big5-hkscs", 950},
    };
    for (const auto& [cousin, codePage] : kCousins) {
        if (name == cousin) return codePage;
    }
    const int codePage = parseCodePageText(name, 0);
    return codePage != 0 && isSupportedCodePage(codePage) ? codePage : 0;
}

int systemCodePage() {
    const std::string_view name = environmentLocaleName();
    // The plain C/POSIX locale (nobody set one: cron, services, containers) counts as UTF-8, as
    // modern tools take it, so nothing becomes "?" where no locale was chosen.
    const auto isAscii = [](std::string_view charset) {
        const std::string lower = lowered(trim(charset));
        return lower == "ansi_x3.4-1968" || lower == "ascii" || lower == "us-ascii" || lower == "646";
    };
#ifdef CORVANE_HAVE_LANGINFO
    // Asked of a locale object of our own, so the process's locale (and with it printf's decimal
    // point) stays as it is.
    if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{}); locale != locale_t{}) {
        const std::string charset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        const int codePage = codePageFromCharset(charset);
        if (isAscii(charset)) return kUtf8CodePage;
        if (codePage != 0) return codePage;
    }
#endif
    if (name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.")) {
        if (const auto codeset = splitLocaleName(name).codeset; codeset.empty() || isAscii(codeset)) return kUtf8CodePage;
    }
    // A locale that is not installed here still says what its user writes in.
    if (const int codePage = codePageFromCharset(splitLocaleName(name).codeset)) return codePage;
    return windowsCodePageForLocale(name);
}

const char* iconvCodePageName(int codePage) {
    for (const auto& entry : kIconvNames) {
        if (entry.codePage == codePage) return entry.name;
    }
    return nullptr;
}

bool isMultiByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool isSupportedCodePage(int codePage) {
    if (codePage == kUtf8CodePage || dosUpperHalf(codePage) != nullptr) return true;
    const char* name = iconvCodePageName(codePage);
    if (name == nullptr) return false;

    static std::mutex mutex;
    static std::map<int, bool> answers;
    std::lock_guard lock(mutex);
    if (auto it = answers.find(codePage); it != answers.end()) return it->second;
    bool supported = true;
    for (auto [to, from] : {std::pair{"UTF-8", name}, std::pair{name, "UTF-8"}})
        supported = supported && IconvConversion(to, from).isOpen();
    answers.emplace(codePage, supported);
    return supported;
}

}  // namespace corvane::codepage
