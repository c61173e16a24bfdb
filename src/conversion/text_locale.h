#pragma once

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

    // A locale by its name ("en_US", "de_DE.UTF-8", "ru_RU", "C", "POSIX"). Unknown territories fall
    // back to their language, unknown languages to en_US; "C" and "POSIX" give ISO 8601 dates.
    static TextLocale fromName(std::string_view localeName);
    // The locale the process runs under, from LC_ALL, LC_TIME, LANG (in that order); "C" when none.
    static std::string systemLocaleName();
    // Whether fromName has this very locale ("de_DE", "de", "de_DE.UTF-8", "C", "POSIX"), rather
    // than another territory of its language or en_US.
    static bool isKnownName(std::string_view localeName);
    // The locales fromName has, as language_TERRITORY.
    static std::vector<std::string_view> knownNames();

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
