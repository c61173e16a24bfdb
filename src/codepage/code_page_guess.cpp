#include "codepage/code_page_guess.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <unordered_map>

#include "codepage/code_page_cache.h"
#include "codepage/code_page_ids.h"
#include "codepage/text_decoder.h"
#include "util/byte_runs.h"
#include "util/utf8.h"

namespace corvane::codepage {

namespace {

constexpr std::uint64_t kSampleBytes = 1 << 20;  // records read for evidence, at most
constexpr std::uint64_t kSampleRuns = 16;
constexpr std::size_t kMinLetters = 8;       // fewer letters above 0x7F than this say nothing
constexpr std::size_t kMinUtf8Characters = 2;
constexpr double kPlausible = 0.9;           // share of a reading's letters that must look like words
constexpr double kMaxUndecodable = 0.01;     // of the characters of a double-byte reading
constexpr std::size_t kDetectorBytes = 8 * 1024;  // uchardet takes about 0.15 ms per KB

// ---- UTF-8 -------------------------------------------------------------------------------------

bool isLineEnd(std::string_view s, std::size_t i) { return i >= s.size() || s[i] == '\n'; }

// Characters of the scripts tables are written in; a sequence that decodes elsewhere is far more
// likely a DOS page's letters that happen to form UTF-8 (cp866 "рад" is E0 A0 A4).
bool isLikelyCharacter(char32_t c) {
    return c < 0x800 || (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x1E00 && c <= 0x1EFF) ||
           (c >= 0x2000 && c <= 0x27BF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           c >= 0x1F000;
}

// True when the evidence is UTF-8 with enough characters beyond ASCII. A sequence cut off at the end
// of a value (a field too short for its last character) is forgiven.
bool isUtf8(std::string_view s, std::size_t minCharacters = kMinUtf8Characters) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t characters = 0;
    std::size_t i = util::asciiRun(p, s.size());
    while (i < s.size()) {
        const std::size_t length = util::utf8LengthFromLead(p[i]);
        if (length == 0) return false;
        std::size_t k = 1;
        while (k < length && !isLineEnd(s, i + k) && util::isUtf8Continuation(p[i + k])) ++k;
        if (k < length) {
            if (!isLineEnd(s, i + k)) return false;
            i += k;  // cut off by the end of its value
        } else {
            const util::Utf8Character c = util::decodeUtf8(p + i, length);
            if (!c.valid || !isLikelyCharacter(c.codePoint)) return false;
            ++characters;
            i += length;
        }
        i += util::asciiRun(p + i, s.size() - i);
    }
    return characters >= minCharacters;
}

// ---- single-byte readings ----------------------------------------------------------------------

enum class Script : std::uint8_t { None, Latin, Cyrillic, Greek, Hebrew, Arabic, Thai };
enum class Kind : std::uint8_t { Symbol, Letter, Hole, Punctuation };
enum class Case : std::uint8_t { None, Upper, Lower };

struct CharClass {
    Kind kind = Kind::Symbol;
    Script script = Script::None;
    Case letterCase = Case::None;
};

CharClass letter(Script script, Case letterCase = Case::None) { return {Kind::Letter, script, letterCase}; }

Case evenUpper(char32_t c) { return c % 2 == 0 ? Case::Upper : Case::Lower; }

CharClass classify(char32_t c) {
    if ((c >= 0x80 && c <= 0x9F) || c == 0xFFFD) return {Kind::Hole};
    // Marks that stand between words or inside them: l’église, col·legi, «Рога», well‐known
    if (c == 0xA0 || c == 0xAB || c == 0xAD || c == 0xB7 || c == 0xBB || (c >= 0x2010 && c <= 0x201F) ||
        c == 0x2026 || c == 0x2039 || c == 0x203A)
        return {Kind::Punctuation};
    if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) return letter(Script::Latin, c <= 0xDE ? Case::Upper : Case::Lower);
    if (c >= 0x100 && c <= 0x17F) {
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x138 || c == 0x149 || c == 0x17F) return letter(Script::Latin, Case::Lower);
        return letter(Script::Latin, oddUpper ? (c % 2 ? Case::Upper : Case::Lower) : evenUpper(c));
    }
    if (c >= 0x180 && c <= 0x24F) return letter(Script::Latin);
    if (c >= 0x300 && c <= 0x36F) return letter(Script::None);  // combining accents (cp1258)
    if (c == 0x386 || (c >= 0x388 && c <= 0x38F) || (c >= 0x391 && c <= 0x3AB)) return letter(Script::Greek, Case::Upper);
    if (c >= 0x3AC && c <= 0x3CE) return letter(Script::Greek, Case::Lower);
    if (c >= 0x400 && c <= 0x42F) return letter(Script::Cyrillic, Case::Upper);
    if (c >= 0x430 && c <= 0x45F) return letter(Script::Cyrillic, Case::Lower);
    if (c >= 0x460 && c <= 0x4FF) return letter(Script::Cyrillic, evenUpper(c));
    if (c >= 0x5B0 && c <= 0x5F4) return letter(Script::Hebrew);
    if ((c >= 0x620 && c <= 0x65F) || (c >= 0x671 && c <= 0x6D3) || c == 0x640) return letter(Script::Arabic);
    if (c >= 0xE01 && c <= 0xE5B && c != 0xE3F) return letter(Script::Thai);
    return {};
}

using PageClasses = std::array<CharClass, 128>;

const PageClasses* pageClasses(int codePage) {
    return cachedForCodePage<PageClasses>(codePage, [](int page) -> std::unique_ptr<PageClasses> {
        const auto* characters = singleByteCharacters(page);
        if (characters == nullptr) return nullptr;
        auto classes = std::make_unique<PageClasses>();
        for (std::size_t b = 0; b < 128; ++b) (*classes)[b] = classify((*characters)[b + 128]);
        return classes;
    });
}

bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool isWordByte(const PageClasses& page, unsigned char c) {
    return c >= 0x80 ? page[c - 0x80].kind != Kind::Punctuation : isAsciiLetter(c);
}

// How many letters above 0x7F sit in words that look like words when the text is read in one page.
struct Reading {
    std::size_t good = 0;
    std::size_t bad = 0;
    double plausibility() const { return good + bad < kMinLetters ? 0.0 : static_cast<double>(good) / (good + bad); }
};

// Words are runs of letters and symbols between ASCII non-letters and punctuation marks. A word
// looks like a word when its letters are of one script, its case runs lower, upper or capitalised,
// no symbol stands between two of its letters, and, in a Latin page, its letters are not all
// accented ones (cp866 "МОСКВА" read as cp850 is "îÄæèéÇ"). Page holes count against the reading
// wherever they are; symbols at the edges of words ("№", "°C") count for nothing.
Reading readAs(const PageClasses& page, std::string_view text) {
    Reading r;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (!isWordByte(page, p[i])) {
            ++i;
            continue;
        }
        std::size_t highLetters = 0, asciiLetters = 0, inside = 0, pending = 0, holes = 0, uppers = 0, lowers = 0;
        unsigned scripts = 0;
        bool caseBroken = false;
        Script last = Script::None;  // of the letter before
        for (; i < n && isWordByte(page, p[i]); ++i) {
            CharClass c;
            if (p[i] < 0x80) {
                c = letter(Script::Latin, p[i] <= 'Z' ? Case::Upper : Case::Lower);
            } else {
                c = page[p[i] - 0x80];
            }
            // Latin letters run into words of another script without a blank ("รองเท้าADDA",
            // "ТехникаPRO"): there the word ends and the next begins.
            if (c.kind == Kind::Letter && c.script != Script::None && last != Script::None && c.script != last &&
                (c.script == Script::Latin ? p[i] < 0x80 : p[i - 1] < 0x80) && highLetters + asciiLetters > 0)
                break;
            if (p[i] < 0x80) {
                ++asciiLetters;
            } else if (c.kind == Kind::Letter) {
                ++highLetters;
            }
            if (c.kind == Kind::Hole) {
                ++holes;
            } else if (c.kind == Kind::Symbol) {
                if (highLetters + asciiLetters > 0) ++pending;
            } else {
                inside += pending;
                pending = 0;
                if (c.script != Script::None) {
                    scripts |= 1u << static_cast<unsigned>(c.script);
                    last = c.script;
                }
                if (c.letterCase == Case::Upper) {
                    // A capital after small letters starts a part of its own in Cyrillic and Greek
                    // names ("ТехноСервис"); in Latin words it is far more often a wrong page's letter.
                    if (lowers > 0 && c.script != Script::Latin) uppers = lowers = 0;
                    caseBroken = caseBroken || lowers > 0;
                    ++uppers;
                } else if (c.letterCase == Case::Lower) {
                    caseBroken = caseBroken || uppers > 1;
                    ++lowers;
                }
            }
        }
        r.bad += holes;
        if (highLetters == 0) continue;
        const bool oneScript = (scripts & (scripts - 1)) == 0;
        const bool allAccented = scripts == (1u << static_cast<unsigned>(Script::Latin)) && asciiLetters == 0 && highLetters >= 5;
        if (oneScript && !caseBroken && inside == 0 && holes == 0 && !allAccented)
            r.good += highLetters;
        else
            r.bad += highLetters + inside;
    }
    return r;
}

// ---- candidates --------------------------------------------------------------------------------

// Pages that read the same letters of one script, Windows first, then DOS. uchardet names the
// script and language well but hardly knows the DOS pages, so it picks a group and the group's
// pages compete by their readings.
constexpr int kWestern[] = {1252, 850, 437, 865};
constexpr int kCentral[] = {1250, 852};
constexpr int kCyrillic[] = {1251, 866};
constexpr int kGreek[] = {1253, 737};
constexpr int kTurkish[] = {1254, 857};
constexpr int kBaltic[] = {1257, 775};
constexpr int kHebrew[] = {1255, 862};
constexpr int kArabic[] = {1256};
constexpr int kThai[] = {874};
constexpr int kVietnamese[] = {1258};

constexpr std::span<const int> kGroups[] = {kWestern, kCentral, kCyrillic, kGreek, kTurkish,
                                            kBaltic,  kHebrew,  kArabic,   kThai,  kVietnamese};

struct Verdict {
    const char* charset;
    std::span<const int> group;  // single-byte pages
    int codePage = 0;            // a double-byte page
};

const Verdict kVerdicts[] = {
    {"ISO-8859-1", kWestern},        {"ISO-8859-15", kWestern},      {"WINDOWS-1252", kWestern},
    {"ISO-8859-3", kWestern},        {"IBM865", kWestern},           {"ISO-8859-2", kCentral},
    {"WINDOWS-1250", kCentral},      {"IBM852", kCentral},           {"MAC-CENTRALEUROPE", kCentral},
    {"WINDOWS-1251", kCyrillic},     {"IBM866", kCyrillic},          {"KOI8-R", kCyrillic},
    {"ISO-8859-5", kCyrillic},       {"MAC-CYRILLIC", kCyrillic},    {"IBM855", kCyrillic},
    {"ISO-8859-7", kGreek},          {"WINDOWS-1253", kGreek},       {"ISO-8859-9", kTurkish},
    {"WINDOWS-1254", kTurkish},      {"ISO-8859-4", kBaltic},        {"ISO-8859-13", kBaltic},
    {"WINDOWS-1257", kBaltic},       {"ISO-8859-8", kHebrew},        {"WINDOWS-1255", kHebrew},
    {"ISO-8859-6", kArabic},         {"WINDOWS-1256", kArabic},      {"TIS-620", kThai},
    {"ISO-8859-11", kThai},          {"WINDOWS-874", kThai},         {"WINDOWS-1258", kVietnamese},
    {"VISCII", kVietnamese},         {"BIG5", {}, 950},              {"GB18030", {}, 936},
    {"GB2312", {}, 936},             {"SHIFT_JIS", {}, 932},         {"EUC-KR", {}, 949},
    {"UHC", {}, 949},
};

// uchardet's verdict on evenly spread lines of the text, kDetectorBytes of them at most.
std::string uchardetCharset(std::string_view text) {
    std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), uchardet_delete);
    if (!detector) return {};
    const std::size_t step = text.size() / kDetectorBytes + 1;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (line % step == 0 && uchardet_handle_data(detector.get(), text.data() + at, end - at) != 0) return {};
        at = end;
    }
    uchardet_data_end(detector.get());
    const char* charset = uchardet_get_charset(detector.get());
    return charset ? charset : "";
}

double plausibility(int page, std::string_view text) {
    const PageClasses* classes = isSupportedCodePage(page) ? pageClasses(page) : nullptr;
    return classes ? readAs(*classes, text).plausibility() : 0.0;
}

// The page of `pages` that reads the text best, or 0 when none reads it plausibly. Equal readings
// go to `preferred`, otherwise to the page listed first.
int bestReading(std::span<const int> pages, std::string_view text, int preferred) {
    int best = 0;
    double bestScore = 0;
    for (int page : pages) {
        const double score = plausibility(page, text);
        if (score < kPlausible) continue;
        if (best == 0 || score > bestScore || (score == bestScore && page == preferred)) {
            best = page;
            bestScore = score;
        }
    }
    return best;
}

const Verdict* verdictFor(const std::string& charset) {
    for (const Verdict& v : kVerdicts)
        if (charset == v.charset) return &v;
    return nullptr;
}

char32_t lowerCase(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x178) return 0xFF;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    const CharClass k = classify(c);
    if (k.letterCase == Case::Upper && (k.script == Script::Latin || k.script == Script::Cyrillic)) return c + 1;
    return c;
}

// The text read in `page`, in lower case, written in `target`: what uchardet's language models
// know best. Characters `target` lacks become '?'.
std::string lowerCaseIn(int target, int page, std::string_view text) {
    const auto* from = singleByteCharacters(page);
    const auto* to = singleByteCharacters(target);
    std::string out(text.size(), '?');
    if (from == nullptr || to == nullptr) return out;
    std::unordered_map<char32_t, char> bytes;
    for (std::size_t b = 0; b < 256; ++b) bytes.emplace((*to)[b], static_cast<char>(b));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto it = bytes.find(lowerCase((*from)[static_cast<unsigned char>(text[i])]));
        if (it != bytes.end()) out[i] = it->second;
    }
    return out;
}

// When uchardet names no page, as it often does for text in capitals (which in cp866 reads as
// Greek in cp737 and as Hebrew in cp862 too): each group's best reading, written lower-case in the
// group's Windows page, is put to uchardet again, and taken only when it alone is confirmed.
int readingConfirmedByLanguage(std::string_view text, int preferred) {
    int chosen = 0;
    for (std::span<const int> group : kGroups) {
        const int page = bestReading(group, text, preferred);
        if (page == 0) continue;
        const Verdict* v = verdictFor(uchardetCharset(lowerCaseIn(group.front(), page, text)));
        if (v == nullptr || v->group.data() != group.data()) continue;
        if (chosen != 0) return 0;
        chosen = page;
    }
    return chosen;
}

bool decodesCleanly(int codePage, std::string_view text) {
    if (!isSupportedCodePage(codePage)) return false;
    std::string decoded;
    TextDecoder::create(codePage)->decode(text, decoded);
    std::size_t characters = 0, undecodable = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (!util::isUtf8Continuation(static_cast<unsigned char>(decoded[i]))) ++characters;
        if (decoded.compare(i, 3, "\xEF\xBF\xBD") == 0) ++undecodable;
    }
    return undecodable <= kMaxUndecodable * characters;
}

// ---- double-byte pages by their common characters ------------------------------------------------

// How one double-byte page lays out its characters: which bytes lead a pair, which follow, and where
// the characters that most text is written in lie (the first level of kanji and the kana, the
// GB2312 hanzi, Big5's frequent hanzi, the Hangul of KS X 1001), punctuation included.
struct DoubleBytePage {
    int codePage;
    bool (*lead)(unsigned char);
    bool (*trail)(unsigned char);
    bool (*common)(unsigned char, unsigned char);
    bool (*single)(unsigned char);  // a byte above 0x7F that stands alone
};

constexpr DoubleBytePage kDoubleBytePages[] = {
    {932, [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); },
     [](unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; },
     [](unsigned char l, unsigned char) { return (l >= 0x81 && l <= 0x83) || (l >= 0x88 && l <= 0x9F) || (l >= 0xE0 && l <= 0xEA); },
     [](unsigned char b) { return b >= 0xA1 && b <= 0xDF; }},
    {936, [](unsigned char b) { return b >= 0x81 && b <= 0xFE; },
     [](unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; },
     [](unsigned char l, unsigned char t) { return ((l >= 0xB0 && l <= 0xF7) || (l >= 0xA1 && l <= 0xA3)) && t >= 0xA1; },
     [](unsigned char) { return false; }},
    {950, [](unsigned char b) { return b >= 0xA1 && b <= 0xF9; },
     [](unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); },
     [](unsigned char l, unsigned char) { return l >= 0xA1 && l <= 0xC6; },
     [](unsigned char) { return false; }},
    {949, [](unsigned char b) { return b >= 0x81 && b <= 0xFE; },
     [](unsigned char b) { return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE); },
     [](unsigned char l, unsigned char t) { return ((l >= 0xB0 && l <= 0xC8) || (l >= 0xA1 && l <= 0xA3)) && t >= 0xA1; },
     [](unsigned char) { return false; }},
};

constexpr std::size_t kMinDoubleByteCharacters = 6;
constexpr double kCommonShare = 0.9;   // of a page's pairs that must be common characters
constexpr double kRivalShare = 0.5;    // another page reading this many as common leaves it open

// The share of the text's pairs that are common characters in `page`; -1 when the text is no text
// in that page (a byte that cannot lead, a pair cut other than by the end of a value) or has too few.
double commonShare(const DoubleBytePage& page, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pairs = 0, common = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = p[i];
        if (b < 0x80 || page.single(b)) {
            ++i;
            continue;
        }
        if (!page.lead(b)) return -1;
        if (i + 1 >= text.size() || p[i + 1] == '\n') {  // cut off by the end of its value
            i += 1;
            continue;
        }
        if (!page.trail(p[i + 1])) return -1;
        ++pairs;
        common += page.common(b, p[i + 1]);
        i += 2;
    }
    return pairs < kMinDoubleByteCharacters ? -1 : static_cast<double>(common) / pairs;
}

// Too little text for uchardet, as a few place names are: the one double-byte page in which the
// text is nearly all common characters while no other page reads it so.
int doubleBytePageOfCommonCharacters(std::string_view text) {
    int chosen = 0;
    for (const DoubleBytePage& page : kDoubleBytePages) {
        const double share = commonShare(page, text);
        if (share >= kCommonShare) {
            if (chosen != 0) return 0;
            chosen = page.codePage;
        } else if (share >= kRivalShare) {
            return 0;
        }
    }
    return chosen != 0 && decodesCleanly(chosen, text) ? chosen : 0;
}

}  // namespace

bool isUtf8Evidence(std::string_view evidence, std::size_t minCharacters) {
    return isUtf8(evidence, minCharacters);
}

void TextEvidence::add(std::string_view value) {
    if (full() || std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return;
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.remove_suffix(1);
    for (char c : value.substr(0, limit_ - text_.size()))
        if (c != '\0') text_.push_back(c == '\n' ? ' ' : c);
    text_.push_back('\n');
}

std::vector<RecordRun> evidenceRecordRuns(std::uint64_t records, std::uint32_t recordLength) {
    const std::uint64_t length = std::max<std::uint32_t>(recordLength, 1);
    if (records * length <= kSampleBytes) return {{0, records}};
    const std::uint64_t perRun = std::max<std::uint64_t>(1, kSampleBytes / kSampleRuns / length);
    std::vector<RecordRun> runs;
    for (std::uint64_t i = 0; i < kSampleRuns; ++i)
        runs.push_back({i * (records - perRun) / (kSampleRuns - 1), perRun});
    return runs;
}

int guessCodePage(std::string_view evidence, int preferred) {
    if (isUtf8(evidence)) return kUtf8CodePage;
    const auto high = std::ranges::count_if(evidence, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (high < static_cast<std::ptrdiff_t>(kMinLetters)) return 0;

    if (const Verdict* v = verdictFor(uchardetCharset(evidence))) {
        // A verdict the text does not bear out (a double-byte page for a few Cyrillic words) is
        // passed over, not taken as the last word.
        if (v->codePage != 0 && decodesCleanly(v->codePage, evidence)) return v->codePage;
        if (v->codePage == 0)
            if (const int page = bestReading(v->group, evidence, preferred)) return page;
    }
    if (const int page = readingConfirmedByLanguage(evidence, preferred)) return page;
    return doubleBytePageOfCommonCharacters(evidence);
}

}  // namespace corvane::codepage
