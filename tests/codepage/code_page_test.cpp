/*
 * Tests the code-page layer in two parts. The first part covers the lookups that turn
 * language-driver bytes, driver names, .cpg texts, user names, locales and charsets into code page
 * numbers. The second covers TextDecoder, which turns stored bytes of a page into UTF-8. Most
 * tests are a table of inputs and expected results run through one call, with the input streamed
 * into each failure message so a broken row names itself. Decoder rows go through the decoded
 * helper, and expectReplacementsCounted checks decode's return value against the U+FFFD it
 * actually appended. One test reads a corpus table from disk and skips itself when that file is
 * absent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codepage/code_page_ids.h"
#include "codepage/text_decoder.h"
#include "codepage/text_encoder.h"
#include "support/table_builder.h"

namespace corvane::codepage {
namespace {

using namespace std::string_view_literals;

// Builds a new decoder for every call and starts from an empty string, so no row can see another
// row's output or state. create throws std::invalid_argument for pages it does not support, as
// SupportedPages shows, and that would fail the calling test.
std::string decoded(int codePage, std::string_view bytes) {
    std::string out;
    TextDecoder::create(codePage)->decode(bytes, out);
    return out;
}

// What decode() says it replaced, against the U+FFFD in what it wrote.
void expectReplacementsCounted(int codePage, std::string_view bytes) {
    std::string out;
    const std::size_t counted = TextDecoder::create(codePage)->decode(bytes, out);
    std::size_t written = 0;
    // Each search restarts one byte past the previous hit. Matches cannot overlap, because the
    // UTF-8 form of U+FFFD is EF BF BD and its last two bytes are continuation bytes, never EF.
    for (std::size_t at = out.find("\uFFFD"); at != std::string::npos; at = out.find("\uFFFD", at + 1)) ++written;
    EXPECT_EQ(counted, written) << "cp" << codePage << " " << ::testing::PrintToString(bytes);
}

// The kAnsi rows show that 0x00 and 0x57 return whatever ANSI page the caller passes instead of a
// fixed page. The rows giving 0 are bytes the lookup does not know. Several bytes share a page,
// for example 0x26 and 0x65 both give 866.
TEST(CodePageIds, LanguageDriverBytes) {
    constexpr int kAnsi = 1257;  // stands out from every page in the table
    const struct {
        std::uint8_t ldid;
        int codePage;
    } table[] = {
        {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x26, 866},   {0x65, 866},
        {0x66, 865},   {0x64, 852},   {0x1F, 852},   {0xC8, 1250},  {0xC9, 1251},  {0xCB, 1253},
        {0x13, 932},   {0x7B, 932},   {0x4D, 936},   {0x7A, 936},   {0x78, 950},   {0x79, 949},
        {0x68, 895},   {0x69, 620},   {0x6A, 737},   {0x87, 852},   {0x96, 10007}, {0x98, 10006},
        {0x00, kAnsi}, {0x57, kAnsi}, {0x05, 0},     {0x30, 0},     {0xFF, 0},
    };
    for (const auto& row : table) {
        // int{row.ldid} makes the byte print as a number rather than as a raw character.
        EXPECT_EQ(codePageFromLanguageDriver(row.ldid, kAnsi), row.codePage) << "LDID " << int{row.ldid};
    }
}

// The rows show several rules: case does not matter ("db865no0"), trailing NULs are ignored, and
// the DBWIN names US, WE and ES give 1252. An unlisted DBWIN name ("DBWINXX0") falls back to the
// second argument, 1257. Unknown digits, names not in the DB form, and the empty name give 0.
TEST(CodePageIds, DriverNames) {
    const struct {
        std::string_view name;
        int codePage;
    } table[] = {
        {"DB437US0", 437},  {"DB850DE0", 850},          {"DB866RU0", 866},  {"DB852CZ0", 852},
        {"DB863CF1", 863},  {"DB437US0\0\0\0\0"sv, 437}, {"db865no0", 865},  {"DBWINUS0", 1252},
        {"DBWINWE0", 1252}, {"DBWINES0", 1252},         {"DBWINXX0", 1257}, {"DB999XX0", 0},
        {"BGDB868", 0},     {"", 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(codePageFromDriverName(row.name, 1257), row.codePage) << row.name;
    }
}

// Blanks, line ends, a UTF-8 BOM and a "CP", "windows-" or "ANSI " prefix around the value are
// ignored. Plain "ANSI" returns the passed ANSI page. "OEM" returns the OEM page paired with that
// ANSI page: 1252 gives 437, 1251 gives 866, 1250 gives 852. Empty, blank-only, unknown and
// unsupported inputs give 0, so "99999" is refused like "latin99".
TEST(CodePageIds, CpgTexts) {
    const struct {
        std::string_view text;
        int ansi;
        int codePage;
    } table[] = {
        {"UTF-8", 1252, 65001},       {"UTF8", 1252, 65001},         {"utf-8\r\n", 1252, 65001},
        {"\xEF\xBB\xBF" "65001\n", 1252, 65001},                     {"1252", 1250, 1252},
        {" 866 \n", 1252, 866},       {"ANSI 1251", 1252, 1251},     {"CP1251", 1252, 1251},
        {"cp1251", 1252, 1251},       {"windows-1251", 1252, 1251},  {"ISO-8859-1", 1252, 28591},
        {"88591", 1252, 28591},       {"ISO8859-5", 1252, 28595},    {"ANSI", 1250, 1250},
        {"OEM", 1252, 437},           {"OEM", 1251, 866},            {"OEM", 1250, 852},
        {"Big5", 1252, 950},          {"latin99", 1252, 0},          {"99999", 1252, 0},
        {"", 1252, 0},                {"\n", 1252, 0},
        // Spellings GDAL's shapefile reader takes: case, blanks, "-" and "_" do not matter, and
        // iconv's own aliases are known too.
        {"Big-5", 1252, 950},         {"BIG5", 1252, 950},           {"koi8r", 1252, 20866},
        {"KOI8-R", 1252, 20866},      {"latin2", 1252, 28592},       {"latin9", 1252, 28605},
        {"ISO-8859-2", 1252, 28592},  {"shiftjis", 1252, 932},       {"SJIS", 1252, 932},
        {"Shift_JIS", 1252, 932},     {"GBK", 1252, 936},            {"GB2312", 1252, 936},
        {"EUC-KR", 1252, 949},        {"OEM 866", 1252, 866},        {"utf_8\n", 1252, 65001},
        {"CSKOI8R", 1252, 20866},     {"ISO_8859-2:1987", 1252, 28592}, {"cyrillic", 1252, 28595},
        {"not a code page", 1252, 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(codePageFromCpgText(row.text, row.ansi), row.codePage) << row.text;
    }
}

// The second argument, 1253, is what "ansi" resolves to. A bare number is accepted only when it
// names a supported page, so "866" works and "12345" gives 0. The accented and plain spellings of
// kamenicky both give 895.
TEST(CodePageIds, UserNames) {
    const struct {
        std::string_view name;
        int codePage;
    } table[] = {
        {"cp866", 866},      {"866", 866},       {"windows-1250", 1250}, {"utf-8", 65001},
        {"mazovia", 620},    {"Mazovia", 620},   {"cp620", 620},         {"kamenicky", 895},
        {"Kamenický", 895},  {"895", 895},       {"ansi", 1253},         {"IBM850", 850},
        {"koi8r", 20866},    {"Big-5", 950},     {"shiftjis", 932},      {"latin2", 28592},
        {"klingon", 0},      {"12345", 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(codePageFromName(row.name, 1253), row.codePage) << row.name;
    }
}

// Pages with a name of their own show it with the number in parentheses. Other pages show "cp" and
// the number, and 65001 shows "UTF-8".
TEST(CodePageIds, DisplayNames) {
    EXPECT_EQ(codePageDisplayName(1252), "cp1252");
    EXPECT_EQ(codePageDisplayName(866), "cp866");
    EXPECT_EQ(codePageDisplayName(65001), "UTF-8");
    EXPECT_EQ(codePageDisplayName(620), "Mazovia (cp620)");
    EXPECT_EQ(codePageDisplayName(895), "Kamenicky (cp895)");
}

// In every row the page follows the language part of the locale, not the charset after the dot:
// "ru_RU.UTF-8" still gives 1251. For Serbian the @latin modifier moves it to 1250. C, POSIX, the
// empty string and languages with no row of their own give 1252.
TEST(CodePageIds, WindowsCodePageOfLocale) {
    const struct {
        std::string_view locale;
        int codePage;
    } table[] = {
        {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251},     {"bg_BG.UTF-8", 1251}, {"be_BY", 1251},
        {"mk_MK", 1251},       {"sr_RS", 1251},     {"sr_RS@latin", 1250}, {"sr@cyrillic", 1251},
        {"cs_CZ.UTF-8", 1250}, {"pl_PL", 1250},     {"hu_HU", 1250},       {"sk_SK", 1250},
        {"sl_SI", 1250},       {"hr_HR", 1250},     {"ro_RO", 1250},       {"sq_AL", 1250},
        {"bs_BA", 1250},       {"el_GR.UTF-8", 1253}, {"tr_TR", 1254},     {"az_AZ", 1254},
        {"he_IL", 1255},       {"iw_IL", 1255},     {"ar_EG", 1256},       {"fa_IR", 1256},
        {"ur_PK", 1256},       {"et_EE", 1257},     {"lv_LV", 1257},       {"lt_LT", 1257},
        {"vi_VN", 1258},       {"th_TH", 874},      {"ja_JP.UTF-8", 932},  {"ko_KR", 949},
        {"zh_CN.UTF-8", 936},  {"zh_SG", 936},      {"zh", 936},           {"zh_TW", 950},
        {"zh_HK.UTF-8", 950},  {"zh_MO", 950},      {"de_DE@euro", 1252},  {"en", 1252},
        {"en_US.UTF-8", 1252}, {"C", 1252},         {"C.UTF-8", 1252},     {"POSIX", 1252},
        {"", 1252},            {"Russian_Russia.1251", 1251},
    };
    for (const auto& row : table) {
        EXPECT_EQ(windowsCodePageForLocale(row.locale), row.codePage) << row.locale;
    }
}

// Plain ASCII maps to 1252, and Big5-HKSCS maps to plain 950. EUC-JP and the empty string have no
// page and give 0.
TEST(CodePageIds, CodePageOfACharset) {
    const struct {
        std::string_view charset;
        int codePage;
    } table[] = {
        {"UTF-8", 65001},      {"utf8", 65001},       {"ANSI_X3.4-1968", 1252}, {"ISO-8859-1", 28591},
        {"ISO-8859-5", 28595}, {"ISO-8859-15", 28605}, {"KOI8-R", 20866},       {"CP1251", 1251},
        {"GB2312", 936},       {"GBK", 936},          {"BIG5", 950},            {"BIG5-HKSCS", 950},
        {"EUC-KR", 949},       {"TIS-620", 874},      {"EUC-JP", 0},            {"", 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(codePageFromCharset(row.charset), row.codePage) << row.charset;
    }
}

// The locale comes from the environment: C.UTF-8 is installed everywhere, the others are judged by
// their names when the C library cannot load them. The plain C locale counts as UTF-8.
TEST(CodePageIds, SystemCodePageIsTheLocalesCharset) {
    // The value is copied into a std::string before the loop, because setenv may invalidate the
    // pointer getenv returned.
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved != nullptr ? saved : "";
    const struct {
        const char* locale;
        int codePage;
    } table[] = {
        {"C.UTF-8", 65001}, {"C", 65001}, {"POSIX", 65001}, {"ru_RU.UTF-8", 65001},
        {"ru_RU.CP1251", 1251}, {"ru_RU.KOI8-R", 20866}, {"de_DE.ISO-8859-1", 28591}, {"el_GR", 1253},
    };
    for (const auto& row : table) {
        setenv("LC_ALL", row.locale, 1);
        // The loop relies on systemCodePage reading LC_ALL again at each call. The expected values
        // show that an installed UTF-8 locale and the bare C and POSIX locales all give 65001.
        EXPECT_EQ(systemCodePage(), row.codePage) << row.locale;
    }
    // Restores LC_ALL so later tests in the same process see the environment they started with.
    // EXPECT failures do not return early, so this restore always runs.
    if (saved != nullptr)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(CodePageIds, SupportedPages) {
    // Single-byte, double-byte, Mac and ISO pages, plus the two named DOS pages 620 and 895, all
    // report as supported.
    for (int codePage : {65001, 620, 895, 437, 850, 852, 866, 1250, 1251, 1252, 874, 932, 936, 949, 950,
                         10000, 10007, 10029, 28591}) {
        EXPECT_TRUE(isSupportedCodePage(codePage)) << codePage;
    }
    // glibc has no Mac Greek.
    for (int codePage : {10006, 0, 12345}) {
        EXPECT_FALSE(isSupportedCodePage(codePage)) << codePage;
        EXPECT_THROW(TextDecoder::create(codePage), std::invalid_argument) << codePage;
    }
}

// The 620 and 895 rows cover lower case, upper case, and letters mixed with box-drawing bytes in
// one string. The 932 row mixes double-byte characters with single-byte half-width katakana.
TEST(TextDecoder, KnownBytes) {
    const struct {
        int codePage;
        std::string_view bytes;
        std::string_view utf8;
    } table[] = {
        {866, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {437, "\xC9\xCD\xCB\xBB\xB3\xC8\xCD\xCA\xBC", "╔═╦╗│╚═╩╝"},
        {852, "\xBD\xA2\x88\x86", "Żółć"},
        {850, "Gr\x94\xE1" "e", "Größe"},
        {1252, "Caf\xE9 \x80", "Café €"},
        {620, "\x86\x8D\x91\x92\xA4\xA2\x9E\xA6\xA7", "ąćęłńóśźż"},
        {620, "\x8F\x95\x90\x9C\xA5\xA3\x98\xA0\xA1", "ĄĆĘŁŃÓŚŹŻ"},
        {620, "G\xA7" "eg\xA7\xA2\x92ka \xC9\xCD\xBB", "Gżegżółka ╔═╗"},
        {895, "P\xA9\xA1li\xA8 \x91lu\x9Fou\x87k\x98 k\x96\xA4", "Příliš žluťoučký kůň"},
        {895, "\x80\x9E\x92\x9B\x85\x86\xA5\xA6\x8A\x9C\xAD", "ČŘŽŠĎŤŇŮĹĽ§"},
        {932, "\x93\xFA\x96\x7B\x8C\xEA \xB1\xB2", "日本語 ｱｲ"},
        {936, "\xD6\xD0\xCE\xC4", "中文"},
        {65001, "Zürich", "Zürich"},
        // Longer than a word, the high byte in the middle of it.
        {1252, "abcdefghijklmn\xF1opqrstuvwxyz", "abcdefghijklmnñopqrstuvwxyz"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(decoded(row.codePage, row.bytes), row.utf8) << "cp" << row.codePage;
    }
}

// NUL bytes are removed instead of becoming U+0000, in single-byte, UTF-8 and double-byte pages
// alike. The removal also works between two complete double-byte characters. A text made only of
// NULs becomes the empty string.
TEST(TextDecoder, DropsNulBytes) {
    const struct {
        int codePage;
        std::string_view bytes;
        std::string_view utf8;
    } table[] = {
        {1252, "a\0b\0\0"sv, "ab"},
        {1251, "\0\0\0\0\0\0\0\0\0\xCF\0"sv, "П"},
        {620, "\0\x86"sv, "ą"},
        {65001, "\0x\0\xC3\xBC\0"sv, "xü"},
        {932, "\x93\xFA\0\x96\x7B\0"sv, "日本"},
        {1252, "\0\0\0"sv, ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(decoded(row.codePage, row.bytes), row.utf8) << "cp" << row.codePage;
    }
}

// Besides the text, each row checks that decode's return value equals the U+FFFD it wrote. The C1
// holes are passed through, not replaced, so they do not count. In the 936 row the bad 0xFF costs
// one U+FFFD and decoding resumes at the very next byte, so the pair after it still decodes.
TEST(TextDecoder, BytesWithoutCharacter) {
    const struct {
        int codePage;
        std::string_view bytes;
        std::string_view utf8;
    } table[] = {
        // Holes of Windows pages keep their number as C1 controls ...
        {1252, "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {1251, "\x98", "\u0098"},
        // ... and above 0x9F become U+FFFD.
        {874, "\xDB\xFF", "\uFFFD\uFFFD"},
        // Shift-JIS: a lead byte with a bad trail byte, or cut off at the end.
        {932, "\x82 x", "\uFFFD x"},
        {932, "a\x82", "a\uFFFD"},
        {936, "\xFF\xC4\xE3", "\uFFFD你"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(decoded(row.codePage, row.bytes), row.utf8) << "cp" << row.codePage;
        expectReplacementsCounted(row.codePage, row.bytes);
    }
}

// A sequence cut short costs one U+FFFD ("\xE2\x82" becomes one). Overlong, surrogate and
// above-range forms cost one per byte: 2, 3 and 4 respectively. Stray continuation bytes also cost
// one each.
TEST(TextDecoder, InvalidUtf8) {
    const struct {
        std::string_view bytes;
        std::string_view utf8;
    } table[] = {
        {"a\xFF" "b", "a\uFFFDb"},
        {"\xE2\x82", "\uFFFD"},                        // cut short
        {"\xE2\x82x", "\uFFFDx"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},                  // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},        // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\x80\xBF", "\uFFFD\uFFFD"},                  // stray continuation bytes
        {"\xF0\x9F\x98\x80 ok", "😀 ok"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(decoded(65001, row.bytes), row.utf8) << ::testing::PrintToString(row.bytes);
        expectReplacementsCounted(65001, row.bytes);
    }
}

// decode appends to the string it is given instead of clearing it first, for the UTF-8,
// single-byte and double-byte decoders alike.
TEST(TextDecoder, AppendsToWhatIsThere) {
    for (int codePage : {65001, 1251, 932}) {
        std::string out = "id;";
        TextDecoder::create(codePage)->decode("abc", out);
        EXPECT_EQ(out, "id;abc") << codePage;
    }
}

TEST(TextDecoder, MazoviaCorpusTable) {
    // corpusDir is optional; the test skips itself when it is unset or when the file is absent.
    const auto dir = corvane::testing::corpusDir();
    if (!dir || !std::filesystem::exists(*dir / "mazovia.dbf")) GTEST_SKIP() << "corpus not present";
    const std::string table = corvane::testing::readFile(*dir / "mazovia.dbf");
    // The cast to unsigned char makes the comparison with 0x69 independent of whether char is
    // signed.
    ASSERT_EQ(static_cast<unsigned char>(table[29]), 0x69);
    // The fallback 1252 plays no part here: 0x69 maps to 620 whatever ANSI page is passed, as the
    // table in LanguageDriverBytes also shows.
    const int codePage = codePageFromLanguageDriver(0x69, 1252);
    ASSERT_EQ(codePage, 620);

    // Records of 18 bytes from offset 360: the flag, a 10-byte and a 7-byte character field.
    const std::string_view records = std::string_view(table).substr(360);
    // 36 is two 18-byte records, so every substr below stays inside the view.
    ASSERT_GE(records.size(), 36u);
    // substr(1, 10) skips the record's one-byte flag, and substr(11, 7) starts right after the
    // 10-byte field.
    EXPECT_EQ(decoded(codePage, records.substr(1, 10)), "2020-01-04");
    EXPECT_EQ(decoded(codePage, records.substr(11, 7)), "English");
    EXPECT_EQ(decoded(codePage, records.substr(18 + 1, 10)), "2020-01-04");
    // The second record's 7-byte field mixes letters and symbols, which checks the 620 table
    // against bytes from a real file rather than from a literal.
    EXPECT_EQ(decoded(codePage, records.substr(18 + 11, 7)), "Ś╫êëτ⌡ś");
}

}  // namespace
}  // namespace corvane::codepage

namespace corvane::codepage {
namespace {

// A long text of bytes a double-byte page cannot decode: each becomes U+FFFD and is counted, and the
// work grows with the text, not with its square (a memo of them once took half a minute a record).
TEST(TextDecoder, ALongRunOfUndecodableBytesDecodesWholeAndCounted) {
    // 1 << 20 gives 1,048,576 bytes of 0xFF, a byte this test expects 932 never to decode.
    const std::string bytes(1 << 20, '\xFF');
    std::string out;
    // The return value equals the input size, so every 0xFF is replaced and counted exactly once.
    EXPECT_EQ(TextDecoder::create(932)->decode(bytes, out), bytes.size());
    // Each U+FFFD takes three bytes in UTF-8, so the output is 3 × 1,048,576 = 3,145,728 bytes.
    EXPECT_EQ(out.size(), 3 * bytes.size());
    EXPECT_EQ(out.substr(0, 6), "\xEF\xBF\xBD\xEF\xBF\xBD");
    std::string back;
    // Encoding back to 932 turns each U+FFFD into a single '?', because 932 cannot hold it, giving
    // 1,048,576 question marks.
    TextEncoder::create(932)->encode(out, back);
    EXPECT_EQ(back, std::string(bytes.size(), '?'));
}

}  // namespace
}  // namespace corvane::codepage
