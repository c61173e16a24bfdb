#include "conversion/text_locale.h"
#include "util/ascii_text.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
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

struct LocaleEntry {
    std::string_view name;  // language_TERRITORY; the first entry of a language is its main locale
    std::string_view decimal;
    std::string_view date;
    std::string_view time;
    std::string_view am = "AM";
    std::string_view pm = "PM";
};

// Short date and long time as the Windows regional settings give them (CLDR where Windows had
// nothing clearer), decimal separators from CLDR.
constexpr std::array kLocales{
    LocaleEntry{"en_US", ".", "M/d/yyyy", "h:mm:ss AP"},
    LocaleEntry{"en_GB", ".", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"en_AU", ".", "d/MM/yyyy", "h:mm:ss AP"},
    LocaleEntry{"en_CA", ".", "yyyy-MM-dd", "h:mm:ss AP", "a.m.", "p.m."},
    LocaleEntry{"en_NZ", ".", "d/MM/yyyy", "h:mm:ss AP", "a.m.", "p.m."},
    LocaleEntry{"en_IE", ".", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"en_IN", ".", "dd-MM-yyyy", "HH:mm:ss"},
    LocaleEntry{"en_ZA", ",", "yyyy/MM/dd", "HH:mm:ss"},
    LocaleEntry{"de_DE", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"de_AT", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"de_CH", ".", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"de_LU", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"fr_FR", ",", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"fr_BE", ",", "d/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"fr_CA", ",", "yyyy-MM-dd", "HH:mm:ss"},
    LocaleEntry{"fr_CH", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"es_ES", ",", "dd/MM/yyyy", "H:mm:ss"},
    LocaleEntry{"es_MX", ".", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"es_AR", ",", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"it_IT", ",", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"it_CH", ".", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"nl_NL", ",", "d-M-yyyy", "HH:mm:ss"},
    LocaleEntry{"nl_BE", ",", "d/MM/yyyy", "H:mm:ss"},
    LocaleEntry{"pt_BR", ",", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"pt_PT", ",", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"ca_ES", ",", "dd/MM/yyyy", "H:mm:ss"},
    LocaleEntry{"cs_CZ", ",", "dd.MM.yyyy", "H:mm:ss"},
    LocaleEntry{"sk_SK", ",", "d. M. yyyy", "H:mm:ss"},
    LocaleEntry{"pl_PL", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"ru_RU", ",", "dd.MM.yyyy", "H:mm:ss"},
    LocaleEntry{"uk_UA", ",", "dd.MM.yyyy", "H:mm:ss"},
    LocaleEntry{"be_BY", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"bg_BG", ",", "d.M.yyyy 'г.'", "H:mm:ss 'ч.'"},
    LocaleEntry{"sr_RS", ",", "d.M.yyyy.", "H:mm:ss"},
    LocaleEntry{"hr_HR", ",", "d.M.yyyy.", "H:mm:ss"},
    LocaleEntry{"sl_SI", ",", "d. MM. yyyy", "H:mm:ss"},
    LocaleEntry{"hu_HU", ",", "yyyy. MM. dd.", "H:mm:ss"},
    LocaleEntry{"ro_RO", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"el_GR", ",", "d/M/yyyy", "h:mm:ss AP", "π.μ.", "μ.μ."},
    LocaleEntry{"tr_TR", ",", "d.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"sv_SE", ",", "yyyy-MM-dd", "HH:mm:ss"},
    LocaleEntry{"sv_FI", ",", "yyyy-MM-dd", "HH:mm:ss"},
    LocaleEntry{"nb_NO", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"nn_NO", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"no_NO", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"da_DK", ",", "dd-MM-yyyy", "HH:mm:ss"},
    LocaleEntry{"fi_FI", ",", "d.M.yyyy", "H.mm.ss"},
    LocaleEntry{"is_IS", ",", "d.M.yyyy", "HH:mm:ss"},
    LocaleEntry{"et_EE", ",", "d.MM.yyyy", "H:mm:ss"},
    LocaleEntry{"lv_LV", ",", "dd.MM.yyyy", "HH:mm:ss"},
    LocaleEntry{"lt_LT", ",", "yyyy-MM-dd", "HH:mm:ss"},
    LocaleEntry{"he_IL", ".", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"id_ID", ",", "dd/MM/yyyy", "HH.mm.ss"},
    LocaleEntry{"vi_VN", ",", "dd/MM/yyyy", "HH:mm:ss"},
    LocaleEntry{"ja_JP", ".", "yyyy/MM/dd", "H:mm:ss"},
    LocaleEntry{"zh_CN", ".", "yyyy/M/d", "H:mm:ss"},
    LocaleEntry{"zh_TW", ".", "yyyy/M/d", "tt hh:mm:ss", "上午", "下午"},
    LocaleEntry{"ko_KR", ".", "yyyy-MM-dd", "tt h:mm:ss", "오전", "오후"},
};


TextLocale fromEntry(const LocaleEntry& entry) {
    return TextLocale(std::string(entry.decimal), entry.date, entry.time, std::string(entry.am),
                      std::string(entry.pm));
}

// A locale name without its code set and modifier ("de_DE.UTF-8@euro" -> "de_DE"); empty, "C" and
// "POSIX" stand for the ISO formats.
std::string_view baseName(std::string_view localeName) {
    return localeName.substr(0, localeName.find_first_of(".@"));
}

bool isIsoName(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX";
}

// The entry for a locale name: its own, else its language's main locale when `fallBack`; null when none.
const LocaleEntry* findEntry(std::string_view name, bool fallBack) {
    const std::size_t split = name.find_first_of("_-");
    const std::string_view language = name.substr(0, split);
    const std::string_view territory = split == std::string_view::npos ? std::string_view{} : name.substr(split + 1);

    const LocaleEntry* languageMatch = nullptr;
    for (const LocaleEntry& entry : kLocales) {
        const std::string_view entryLanguage = entry.name.substr(0, entry.name.find('_'));
        if (!util::equalsIgnoringAsciiCase(entryLanguage, language)) continue;
        if (util::equalsIgnoringAsciiCase(entry.name.substr(entryLanguage.size() + 1), territory)) return &entry;
        if (languageMatch == nullptr) languageMatch = &entry;
    }
    return fallBack || territory.empty() ? languageMatch : nullptr;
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
    const std::string_view name = baseName(localeName);
    if (isIsoName(name)) return TextLocale(".", "yyyy-MM-dd", "HH:mm:ss");
    const LocaleEntry* entry = findEntry(name, true);
    return fromEntry(entry != nullptr ? *entry : kLocales.front());
}

bool TextLocale::isKnownName(std::string_view localeName) {
    const std::string_view name = baseName(localeName);
    return isIsoName(name) || findEntry(name, false) != nullptr;
}

std::vector<std::string_view> TextLocale::knownNames() {
    std::vector<std::string_view> names;
    for (const LocaleEntry& entry : kLocales) names.push_back(entry.name);
    return names;
}

std::string TextLocale::systemLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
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
