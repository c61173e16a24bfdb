#include "conversion/text_locale.h"
#include "util/ascii_text.h"

#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace corvane::conversion {

namespace {

using Token = TextLocale::Token;

// Marks an AmPm token that came from "ap": the lower-case variant of the am/pm text.
constexpr std::string_view kLowerAmPm = "a";

void addLiteral(std::vector<Token>& tokens, std::string_view text) {
    if (text.empty()) return;
    if (!tokens.empty() && tokens.back().kind == Token::Literal) {
        tokens.back().literal.append(text);
    } else {
        tokens.push_back(Token{Token::Literal, std::string(text)});
    }
}

std::size_t runLength(std::string_view pattern, std::size_t pos) {
    std::size_t end = pos;
    while (end < pattern.size() && pattern[end] == pattern[pos]) ++end;
    return end - pos;
}

// Patterns follow the Qt / Windows letters. A run of one letter is unpadded, a longer run is two
// digits; every run of y is a four-digit year, since two-digit years lose the century of old tables.
std::vector<Token> tokenize(std::string_view pattern) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // Quoted text is copied; a doubled quote stands for one quote, inside or outside.
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                addLiteral(tokens, "'");
                i += 2;
                continue;
            }
            std::string text;
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += pattern[i++];
            }
            addLiteral(tokens, text);
            continue;
        }
        if ((c == 'A' && i + 1 < pattern.size() && pattern[i + 1] == 'P') ||
            (c == 't' && i + 1 < pattern.size() && pattern[i + 1] == 't')) {
            tokens.push_back(Token{Token::AmPm, {}});
            i += 2;
            continue;
        }
        if (c == 'a' && i + 1 < pattern.size() && pattern[i + 1] == 'p') {
            tokens.push_back(Token{Token::AmPm, std::string(kLowerAmPm)});
            i += 2;
            continue;
        }
        const std::size_t run = runLength(pattern, i);
        const bool two = run >= 2;
        Token::Kind kind = Token::Literal;
        switch (c) {
            case 'd': kind = two ? Token::Day2 : Token::Day; break;
            case 'M': kind = two ? Token::Month2 : Token::Month; break;
            case 'y': kind = Token::Year4; break;
            case 'H': kind = two ? Token::Hour24_2 : Token::Hour24; break;
            case 'h': kind = two ? Token::Hour12_2 : Token::Hour12; break;
            case 'm': kind = two ? Token::Minute2 : Token::Minute; break;
            case 's': kind = two ? Token::Second2 : Token::Second; break;
            default: break;
        }
        if (kind == Token::Literal) {
            addLiteral(tokens, pattern.substr(i, 1));
            ++i;
        } else {
            tokens.push_back(Token{kind, {}});
            i += run;
        }
    }
    return tokens;
}

// A date or time put together on the stack and appended to the output in one piece: one append
// per value instead of one per part.
class ShortText {
public:
    explicit ShortText(std::string& out) : out_(out) {}
    void number(int value) {
        room(12);
        end_ = std::to_chars(end_, end_ + 12, value).ptr;
    }
    void twoDigits(int value) {
        if (value < 0 || value >= 100) return number(value);
        room(2);
        *end_++ = static_cast<char>('0' + value / 10);
        *end_++ = static_cast<char>('0' + value % 10);
    }
    void year(int value) {
        if (value >= 0 && value < 1000) {
            room(3);
            for (int zeros = value < 10 ? 3 : value < 100 ? 2 : 1; zeros > 0; --zeros) *end_++ = '0';
        }
        number(value);
    }
    void text(std::string_view t) {
        if (t.size() > sizeof buffer_ / 2) {
            finish();
            out_.append(t);
            return;
        }
        room(t.size());
        std::memcpy(end_, t.data(), t.size());
        end_ += t.size();
    }
    void finish() {
        out_.append(buffer_, end_);
        end_ = buffer_;
    }

private:
    void room(std::size_t n) {
        if (static_cast<std::size_t>(buffer_ + sizeof buffer_ - end_) < n) finish();
    }

    char buffer_[64];
    char* end_ = buffer_;
    std::string& out_;
};

// ---- Locale data from ICU ----------------------------------------------------------------------

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// CLDR's texts are made for display: a no-break or narrow no-break space (en_US "1:04:05 PM" has
// one) becomes a plain blank, as every reader of a CSV expects between a time and its AM/PM, and
// direction marks (ar_EG puts one after each part of a date) are dropped: they are invisible and
// only stand in the way of whoever reads the value back.
std::string plainText(const icu::UnicodeString& text) {
    icu::UnicodeString plain;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (c == 0x00A0 || c == 0x202F) {
            plain.append(static_cast<UChar>(' '));
        } else if (c != 0x200E && c != 0x200F && c != 0x061C) {
            plain.append(c);
        }
    }
    return utf8(plain);
}

enum class PatternPart { Date, Time };

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<std::string> TextLocale::patternFromIcu(std::string_view icuPattern, bool time) {
    // Literal text is always quoted in the result, so none of it reads as a letter there.
    std::string out;
    std::string literal;
    bool seen[3] = {};
    const auto flush = [&] {
        if (literal.empty()) return;
        out += '\'';
        for (const char c : literal) out.append(c == '\'' ? "''" : std::string_view(&c, 1));
        out += '\'';
        literal.clear();
    };
    const auto field = [&](std::string_view letters, int which) {
        flush();
        out += letters;
        seen[which] = true;
    };
    const std::string_view pattern = icuPattern;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                literal += '\'';
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        literal += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += pattern[i++];
            }
            continue;
        }
        if (!isAsciiLetter(c)) {
            literal += c;
            ++i;
            continue;
        }
        const std::size_t run = runLength(pattern, i);
        i += run;
        const bool two = run >= 2;
        // Only numbers of the Gregorian calendar and the am/pm text can be written fast; a month
        // name (MMM), a weekday, an era, a zone or fractions of a second cannot.
        if (!time && c == 'd' && run <= 2) {
            field(two ? "dd" : "d", 0);
        } else if (!time && (c == 'M' || c == 'L') && run <= 2) {
            field(two ? "MM" : "M", 1);
        } else if (!time && c == 'y') {
            field("yyyy", 2);
        } else if (time && (c == 'H' || c == 'h') && run <= 2) {
            field(std::string(two ? 2 : 1, c), 0);
        } else if (time && c == 'm' && run <= 2) {
            field(two ? "mm" : "m", 1);
        } else if (time && c == 's' && run <= 2) {
            field(two ? "ss" : "s", 2);
        } else if (time && c == 'a') {
            flush();
            out += "AP";
        } else {
            return std::nullopt;
        }
    }
    flush();
    if (!seen[0] || !seen[1] || !seen[2]) return std::nullopt;
    return out;
}

namespace {

// The locales ICU has data for, their languages (alone and with a script: "sr_Latn") and the
// territories it knows.
struct IcuCatalogue {
    std::set<std::string> names;
    std::set<std::string> languages;
    std::set<std::string> regions;
};

const IcuCatalogue& icuCatalogue() {
    static const IcuCatalogue catalogue = [] {
        IcuCatalogue c;
        for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
            const icu::Locale locale(uloc_getAvailable(i));
            c.names.insert(locale.getName());
            c.languages.insert(locale.getLanguage());
            if (*locale.getScript() != '\0')
                c.languages.insert(std::string(locale.getLanguage()) + '_' + locale.getScript());
        }
        for (const char* const* region = uloc_getISOCountries(); *region != nullptr; ++region) c.regions.insert(*region);
        return c;
    }();
    return catalogue;
}

// A locale name without its code set and modifier ("de_DE.UTF-8@euro" -> "de_DE"); empty, "C" and
// "POSIX" stand for the ISO formats.
std::string_view baseName(std::string_view localeName) {
    return localeName.substr(0, localeName.find_first_of(".@"));
}

bool isIsoName(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX";
}

// The ICU locale of a POSIX ("sr_RS.UTF-8@latin") or BCP 47 ("pt-BR") name: the code set dropped, a
// script modifier made the script, other modifiers ("@euro") dropped; a script ICU has no data for
// is dropped too, so its language's data is used rather than the root's. Nullopt when ICU has no
// data for the language or does not know the territory.
std::optional<icu::Locale> knownIcuLocale(std::string_view localeName) {
    std::string id(baseName(localeName));
    std::replace(id.begin(), id.end(), '-', '_');
    const icu::Locale parsed(id.c_str());
    if (parsed.isBogus()) return std::nullopt;
    const IcuCatalogue& catalogue = icuCatalogue();
    const std::string language = parsed.getLanguage();
    if (language.empty() || catalogue.languages.count(language) == 0) return std::nullopt;

    std::string script = parsed.getScript();
    const std::size_t at = localeName.find('@');
    if (at != std::string_view::npos) {
        const std::string_view modifier = localeName.substr(at + 1, localeName.find('.', at) - at - 1);
        if (util::equalsIgnoringAsciiCase(modifier, "latin")) script = "Latn";
        if (util::equalsIgnoringAsciiCase(modifier, "cyrillic")) script = "Cyrl";
        if (util::equalsIgnoringAsciiCase(modifier, "devanagari")) script = "Deva";
    }
    if (!script.empty() && catalogue.languages.count(language + '_' + script) == 0) script.clear();

    const std::string region = parsed.getCountry();
    const bool numericRegion = region.size() == 3 && std::all_of(region.begin(), region.end(),
                                                                 [](char c) { return c >= '0' && c <= '9'; });
    if (!region.empty() && !numericRegion && catalogue.regions.count(region) == 0) return std::nullopt;

    std::string full = language;
    if (!script.empty()) full += '_' + script;
    if (!region.empty() || *parsed.getVariant() != '\0') full += '_' + region;
    if (*parsed.getVariant() != '\0') full += std::string("_") + parsed.getVariant();
    icu::Locale locale(full.c_str());
    // Gregorian years and latin digits: the fast writers write those, and a table's dates are
    // Gregorian whatever the user's calendar (th_TH would otherwise count Buddhist years).
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    locale.setKeywordValue("numbers", "latn", status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    return locale;
}

// A locale name ICU does not know stands for en_US, as it always has.
icu::Locale icuLocaleOrEnglish(std::string_view localeName) {
    if (auto locale = knownIcuLocale(localeName)) return *locale;
    return *knownIcuLocale("en_US");
}

std::string decimalSeparatorOf(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return ".";
    std::string separator = plainText(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    return separator.empty() ? "." : separator;
}

struct DateTimeTexts {
    std::string date = "yyyy-MM-dd";
    std::string time = "HH:mm:ss";
    std::string am = "AM";
    std::string pm = "PM";
};

std::optional<std::string> converted(const icu::UnicodeString& pattern, UErrorCode status, bool time) {
    if (U_FAILURE(status)) return std::nullopt;
    return TextLocale::patternFromIcu(plainText(pattern), time);
}

DateTimeTexts dateTimeTextsOf(const icu::Locale& locale) {
    DateTimeTexts texts;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) generator.reset();

    // The short date; should it name the month or the era, the locale's all-numeric date instead;
    // failing that, ISO.
    std::optional<std::string> date;
    const std::unique_ptr<icu::DateFormat> shortDate(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    if (const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(shortDate.get())) {
        icu::UnicodeString pattern;
        date = converted(simple->toPattern(pattern), U_ZERO_ERROR, false);
    }
    if (!date && generator) {
        status = U_ZERO_ERROR;
        date = converted(generator->getBestPattern(icu::UnicodeString(u"yMd"), status), status, false);
    }
    if (date) texts.date = *date;

    // Hours, minutes and seconds in the locale's own clock ("j": 12 or 24 hours), no zone; should
    // that need a text the fast writers cannot write (a day period), the 24-hour clock; failing that, ISO.
    if (generator) {
        std::optional<std::string> time;
        for (const char16_t* skeleton : {u"jms", u"Hms"}) {
            status = U_ZERO_ERROR;
            time = converted(generator->getBestPattern(icu::UnicodeString(skeleton), status), status, true);
            if (time) break;
        }
        if (time) texts.time = *time;
    }

    status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    int32_t count = 0;
    const icu::UnicodeString* amPm = U_SUCCESS(status) ? symbols.getAmPmStrings(count) : nullptr;
    if (amPm != nullptr && count >= 2) {
        texts.am = plainText(amPm[0]);
        texts.pm = plainText(amPm[1]);
    }
    return texts;
}

}  // namespace

TextLocale::FixedLayout TextLocale::fixedLayout(const std::vector<Token>& tokens, const Token::Kind (&kinds)[3]) {
    FixedLayout layout;
    int seen[3] = {};
    for (const Token& token : tokens) {
        if (token.kind == Token::Literal) {
            layout.text += token.literal;
            continue;
        }
        int k = 0;
        while (k < 3 && token.kind != kinds[k]) ++k;
        if (k == 3) return {};
        ++seen[k];
        layout.at[k] = layout.text.size();
        layout.width[k] = token.kind == Token::Year4 ? 4 : 2;
        layout.text.append(static_cast<std::size_t>(layout.width[k]), '0');
    }
    if (seen[0] != 1 || seen[1] != 1 || seen[2] != 1) return {};
    return layout;
}

char* TextLocale::FixedLayout::write(const int (&numbers)[3], char* out) const {
    if (text.empty()) return nullptr;
    // A number that does not fill its width exactly (a year before 1000) takes the general way.
    for (int k = 0; k < 3; ++k)
        if (numbers[k] < (width[k] == 4 ? 1000 : 0) || numbers[k] > (width[k] == 4 ? 9999 : 99)) return nullptr;
    std::memcpy(out, padded, kFixedWidth);
    for (int k = 0; k < 3; ++k) {
        char* digits = out + at[k];
        auto number = static_cast<unsigned>(numbers[k]);
        if (width[k] == 4) {
            digits[0] = static_cast<char>('0' + number / 1000);
            digits[1] = static_cast<char>('0' + number / 100 % 10);
            digits += 2;
            number %= 100;
        }
        digits[0] = static_cast<char>('0' + number / 10);
        digits[1] = static_cast<char>('0' + number % 10);
    }
    return out + text.size();
}

bool TextLocale::FixedLayout::append(const int (&numbers)[3], std::string& out) const {
    char written[kFixedWidth];
    if (!write(numbers, written)) return false;
    out.append(written, text.size());
    return true;
}

TextLocale::TextLocale(std::string decimalSeparator, std::string_view datePattern, std::string_view timePattern,
                       std::string amText, std::string pmText)
    : decimalSeparator_(std::move(decimalSeparator)),
      date_(tokenize(datePattern)),
      time_(tokenize(timePattern)),
      am_(std::move(amText)),
      pm_(std::move(pmText)),
      amLower_(util::asciiLower(am_)),
      pmLower_(util::asciiLower(pm_)) {
    asciiOnly_ = util::isAscii(decimalSeparator_) && util::isAscii(am_) && util::isAscii(pm_);
    for (const auto* tokens : {&date_, &time_})
        for (const Token& token : *tokens) asciiOnly_ = asciiOnly_ && util::isAscii(token.literal);

    fixedDate_ = fixedLayout(date_, {Token::Year4, Token::Month2, Token::Day2});
    fixedTime_ = fixedLayout(time_, {Token::Hour24_2, Token::Minute2, Token::Second2});
    for (FixedLayout* layout : {&fixedDate_, &fixedTime_}) {
        if (layout->text.size() > kFixedWidth) *layout = {};
        std::memcpy(layout->padded, layout->text.data(), layout->text.size());
    }
}

TextLocale TextLocale::fromName(std::string_view localeName) {
    return fromNames(localeName, localeName);
}

TextLocale TextLocale::fromNames(std::string_view timeLocaleName, std::string_view numericLocaleName) {
    const std::string decimal =
        isIsoName(baseName(numericLocaleName)) ? "." : decimalSeparatorOf(icuLocaleOrEnglish(numericLocaleName));
    if (isIsoName(baseName(timeLocaleName))) return TextLocale(decimal, "yyyy-MM-dd", "HH:mm:ss");
    DateTimeTexts texts = dateTimeTextsOf(icuLocaleOrEnglish(timeLocaleName));
    return TextLocale(decimal, texts.date, texts.time, std::move(texts.am), std::move(texts.pm));
}

bool TextLocale::isKnownName(std::string_view localeName) {
    return isIsoName(baseName(localeName)) || knownIcuLocale(localeName).has_value();
}

std::string TextLocale::unknownLocaleWarning(std::string_view timeLocaleName, std::string_view numericLocaleName) {
    std::string names;
    int count = 0;
    for (const std::string_view name : {timeLocaleName, numericLocaleName}) {
        if (isKnownName(name) || (count > 0 && name == timeLocaleName)) continue;
        names.append(count++ > 0 ? " and \"" : "\"").append(name).append("\"");
    }
    if (count == 0) return {};
    return (count > 1 ? "the locales " : "the locale ") + names + (count > 1 ? " are" : " is") +
           " not known: dates, times and numbers are written as in en_US";
}

std::vector<std::string> TextLocale::knownNames() {
    const std::set<std::string>& names = icuCatalogue().names;
    return {names.begin(), names.end()};
}

namespace {

// The first of these environment variables that is set; "C" when none.
std::string firstSet(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

}  // namespace

std::string TextLocale::systemLocaleName() {
    return firstSet({"LC_ALL", "LC_TIME", "LANG"});
}

std::string TextLocale::systemNumericLocaleName() {
    return firstSet({"LC_ALL", "LC_NUMERIC", "LANG"});
}

void TextLocale::appendDate(int year, int month, int day, std::string& out) const {
    if (fixedDate_.append({year, month, day}, out)) return;
    ShortText text(out);
    for (const Token& token : date_) {
        switch (token.kind) {
            case Token::Day: text.number(day); break;
            case Token::Day2: text.twoDigits(day); break;
            case Token::Month: text.number(month); break;
            case Token::Month2: text.twoDigits(month); break;
            case Token::Year4: text.year(year); break;
            case Token::Literal: text.text(token.literal); break;
            default: break;  // time letters mean nothing in a date
        }
    }
    text.finish();
}

void TextLocale::appendTime(int hour, int minute, int second, std::string& out) const {
    if (fixedTime_.append({hour, minute, second}, out)) return;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const bool pm = hour >= 12;
    ShortText text(out);
    for (const Token& token : time_) {
        switch (token.kind) {
            case Token::Hour24: text.number(hour); break;
            case Token::Hour24_2: text.twoDigits(hour); break;
            case Token::Hour12: text.number(hour12); break;
            case Token::Hour12_2: text.twoDigits(hour12); break;
            case Token::Minute: text.number(minute); break;
            case Token::Minute2: text.twoDigits(minute); break;
            case Token::Second: text.number(second); break;
            case Token::Second2: text.twoDigits(second); break;
            case Token::AmPm:
                if (token.literal.empty()) {
                    text.text(pm ? pm_ : am_);
                } else {
                    text.text(pm ? pmLower_ : amLower_);
                }
                break;
            case Token::Literal: text.text(token.literal); break;
            default: break;  // date letters mean nothing in a time
        }
    }
    text.finish();
}

}  // namespace corvane::conversion
