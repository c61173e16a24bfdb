#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::conversion {

// How numbers, dates and times are written for one locale: its decimal separator, its short date
// (always with a four-digit year) and its time with seconds, without time zone.
class TextLocale {
public:
    // Patterns use d dd M MM yyyy for dates and H HH h hh m mm s ss AP for times; any other
    // character is copied. "yy" is widened to "yyyy". "tt" is the same as "AP", "ap" gives the
    // am/pm text in lower case, and text in single quotes is copied ('' is one quote).
    TextLocale(std::string decimalSeparator, std::string_view datePattern, std::string_view timePattern,
               std::string amText = "AM", std::string pmText = "PM");

    // A locale by its name ("en_US", "de_DE.UTF-8", "sr_RS@latin", "pt-BR", "C", "POSIX"), its
    // patterns and texts taken from ICU's locale data (Gregorian calendar, latin digits). A language
    // ICU does not know gives en_US; "C" and "POSIX" give ISO 8601 dates.
    static TextLocale fromName(std::string_view localeName);
    // Dates and times as in `timeLocaleName`, the decimal separator as in `numericLocaleName`.
    static TextLocale fromNames(std::string_view timeLocaleName, std::string_view numericLocaleName);
    // The locale the process runs under, as POSIX orders it: dates and times from LC_ALL, LC_TIME,
    // LANG; numbers from LC_ALL, LC_NUMERIC, LANG (the first set); "C" when none.
    static std::string systemLocaleName();
    static std::string systemNumericLocaleName();
    static TextLocale fromSystem() { return fromNames(systemLocaleName(), systemNumericLocaleName()); }
    // Whether ICU has data for this locale's language (and knows its territory, if it names one),
    // or it is "C" / "POSIX"; fromName gives en_US for any other.
    static bool isKnownName(std::string_view localeName);
    // For a front end that takes the system's locales (which nothing refuses): a warning when ICU
    // does not know one of them (lower case, no full stop), else empty.
    static std::string unknownLocaleWarning(std::string_view timeLocaleName, std::string_view numericLocaleName);
    // The locales ICU has data for, as language[_Script][_TERRITORY], sorted.
    static std::vector<std::string> knownNames();

    // An ICU (CLDR) date pattern, or time pattern when `time`, in the letters above with every
    // literal quoted; nullopt when it holds a field these patterns cannot write (a month name, a
    // weekday, an era, a zone, a day period) or lacks one of its three numbers.
    static std::optional<std::string> patternFromIcu(std::string_view icuPattern, bool time);

    const std::string& decimalSeparator() const { return decimalSeparator_; }
    // Every text this locale writes (separators, literals, AM/PM) is ASCII.
    bool writesAsciiOnly() const { return asciiOnly_; }
    void appendDate(int year, int month, int day, std::string& out) const;
    void appendTime(int hour, int minute, int second, std::string& out) const;
    // The same texts written at `out` when the locale's pattern is of fixed width (and the year
    // four digits): the end of the text, else nullptr and nothing written (use the append forms).
    // Up to kFixedWidth bytes are written whatever the text's length.
    char* writeFixedDate(int year, int month, int day, char* out) const { return fixedDate_.write({year, month, day}, out); }
    char* writeFixedTime(int hour, int minute, int second, char* out) const {
        return fixedTime_.write({hour, minute, second}, out);
    }
    static constexpr std::size_t kFixedWidth = 32;

    struct Token {
        enum Kind { Literal, Day, Day2, Month, Month2, Year4, Hour24, Hour24_2, Hour12, Hour12_2, Minute, Minute2,
                    Second, Second2, AmPm } kind;
        std::string literal;
    };

private:
    std::string decimalSeparator_;
    std::vector<Token> date_;
    std::vector<Token> time_;
    // A pattern of fixed width (dd MM yyyy, or HH mm ss, and literals) as its text with zeros where
    // the three numbers go; empty when the pattern is not of that kind.
    struct FixedLayout {
        std::string text;
        char padded[kFixedWidth] = {};  // the text, copied whole at once
        std::size_t at[3] = {};
        int width[3] = {};
        char* write(const int (&numbers)[3], char* out) const;
        bool append(const int (&numbers)[3], std::string& out) const;
    };
    // The layout of `tokens` when they are the three `kinds` once each (a year four digits wide,
    // the others two) and literals, else an empty one.
    static FixedLayout fixedLayout(const std::vector<Token>& tokens, const Token::Kind (&kinds)[3]);
    FixedLayout fixedDate_;
    FixedLayout fixedTime_;
    std::string am_;
    std::string pm_;
    bool asciiOnly_ = true;
    std::string amLower_;
    std::string pmLower_;
};

}  // namespace corvane::conversion
