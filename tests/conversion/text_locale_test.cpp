#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "conversion/text_locale.h"

namespace corvane::conversion {
namespace {

std::string dateText(const TextLocale& locale, int year, int month, int day) {
    std::string out;
    locale.appendDate(year, month, day, out);
    return out;
}

std::string timeText(const TextLocale& locale, int hour, int minute, int second) {
    std::string out;
    locale.appendTime(hour, minute, second, out);
    return out;
}

TEST(TextLocale, LocalesFromIcu) {
    // ICU's short date widened to four-digit years, its time with seconds in the locale's clock,
    // Gregorian years and latin digits whatever the locale's own calendar and digits.
    const struct {
        const char* name;
        const char* separator;
        const char* date;       // 2024-01-05
        const char* afternoon;  // 13:04:05
        const char* midnight;   // 00:00:00
    } table[] = {
        {"en_US", ".", "1/5/2024", "1:04:05 PM", "12:00:00 AM"},
        {"en_GB", ".", "05/01/2024", "13:04:05", "00:00:00"},
        {"de_DE", ",", "05.01.2024", "13:04:05", "00:00:00"},
        {"fr_FR", ",", "05/01/2024", "13:04:05", "00:00:00"},
        {"ru_RU", ",", "05.01.2024", "13:04:05", "00:00:00"},
        {"ja_JP", ".", "2024/01/05", "13:04:05", "0:00:00"},
        {"zh_CN", ".", "2024/1/5", "13:04:05", "00:00:00"},
        {"ar_EG", ".", "5/1/2024", "1:04:05 \u0645", "12:00:00 \u0635"},
        {"th_TH", ".", "5/1/2024", "13:04:05", "00:00:00"},
        {"hi_IN", ".", "5/1/2024", "1:04:05 pm", "12:00:00 am"},
        {"C", ".", "2024-01-05", "13:04:05", "00:00:00"},
        {"pl_PL", ",", "5.01.2024", "13:04:05", "00:00:00"},
        {"sv_SE", ",", "2024-01-05", "13:04:05", "00:00:00"},
        {"hu_HU", ",", "2024. 01. 05.", "13:04:05", "0:00:00"},
        {"fi_FI", ",", "5.1.2024", "13.04.05", "0.00.00"},
        {"bg_BG", ",", "5.01.2024 \u0433.", "13:04:05 \u0447.", "00:00:00 \u0447."},
        {"en_CA", ".", "1/5/2024", "1:04:05 p.m.", "12:00:00 a.m."},
        {"ko_KR", ".", "2024. 1. 5.", "\uc624\ud6c4 1:04:05", "\uc624\uc804 12:00:00"},
        {"de_CH", ".", "05.01.2024", "13:04:05", "00:00:00"},
        {"fr_CA", ",", "2024-01-05", "13 h 04 min 05 s", "00 h 00 min 00 s"},
    };
    for (const auto& tc : table) {
        const TextLocale locale = TextLocale::fromName(tc.name);
        EXPECT_EQ(locale.decimalSeparator(), tc.separator) << tc.name;
        EXPECT_EQ(dateText(locale, 2024, 1, 5), tc.date) << tc.name;
        EXPECT_EQ(timeText(locale, 13, 4, 5), tc.afternoon) << tc.name;
        EXPECT_EQ(timeText(locale, 0, 0, 0), tc.midnight) << tc.name;
    }
}

TEST(TextLocale, EveryIcuLocaleWritesTheWholeDateAndTime) {
    // Whatever a locale's patterns, the date keeps its year, month and day and the time its three
    // numbers: none is lost to a pattern the fast writers cannot write.
    const std::vector<std::string> names = TextLocale::knownNames();
    ASSERT_GT(names.size(), 500u);
    for (const std::string& name : names) {
        const TextLocale locale = TextLocale::fromName(name);
        const std::string date = dateText(locale, 2024, 11, 27);
        const std::string time = timeText(locale, 14, 37, 58);
        EXPECT_NE(date.find("2024"), std::string::npos) << name << ": " << date;
        EXPECT_NE(date.find("11"), std::string::npos) << name << ": " << date;
        EXPECT_NE(date.find("27"), std::string::npos) << name << ": " << date;
        EXPECT_TRUE(time.find("14") != std::string::npos || time.find('2') != std::string::npos) << name << ": " << time;
        EXPECT_NE(time.find("37"), std::string::npos) << name << ": " << time;
        EXPECT_NE(time.find("58"), std::string::npos) << name << ": " << time;
        EXPECT_FALSE(locale.decimalSeparator().empty()) << name;
    }
}

TEST(TextLocale, IcuPatternsInTheseLetters) {
    const struct {
        const char* icu;
        bool time;
        std::optional<std::string> expected;
    } table[] = {
        {"M/d/yy", false, "M'/'d'/'yyyy"},
        {"dd.MM.y", false, "dd'.'MM'.'yyyy"},
        {"d.MM.yy 'г'.", false, "d'.'MM'.'yyyy' г.'"},
        {"y/M/d", false, "yyyy'/'M'/'d"},
        {"LL/dd/y", false, "MM'/'dd'/'yyyy"},
        {"d 'de' M 'it''s'", false, std::nullopt},  // no year
        {"d MMM y", false, std::nullopt},           // a month name
        {"EEE d/M/y", false, std::nullopt},         // a weekday
        {"d/M/y G", false, std::nullopt},           // an era
        {"h:mm:ss a", true, "h':'mm':'ss' 'AP"},
        {"a h:mm:ss", true, "AP' 'h':'mm':'ss"},
        {"HH 'h' mm 'min' ss 's'", true, "HH' h 'mm' min 'ss' s'"},
        {"H.mm.ss", true, "H'.'mm'.'ss"},
        {"Bh:mm:ss", true, std::nullopt},    // a day period
        {"HH:mm:ss z", true, std::nullopt},  // a zone
        {"K:mm:ss a", true, std::nullopt},   // hours 0-11
        {"HH:mm", true, std::nullopt},       // no seconds
    };
    for (const auto& tc : table) EXPECT_EQ(TextLocale::patternFromIcu(tc.icu, tc.time), tc.expected) << tc.icu;
}

TEST(TextLocale, KnownNames) {
    const struct {
        const char* name;
        bool known;
    } table[] = {
        {"en_US", true},    {"de_DE.UTF-8@euro", true}, {"pt-BR", true},  {"sr_RS@latin", true},
        {"de_BE", true},    {"th_TH", true},            {"ar", true},     {"es_419", true},
        {"C", true},        {"POSIX", true},            {"C.UTF-8", true}, {"xx_YY", false},
        {"de_XX", false},   {"english", false},         {"?", false},
    };
    for (const auto& tc : table) EXPECT_EQ(TextLocale::isKnownName(tc.name), tc.known) << tc.name;
    const std::vector<std::string> names = TextLocale::knownNames();
    for (const char* name : {"en_US", "de_DE", "ar_EG", "th_TH", "hi_IN", "sr_Latn_RS"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    EXPECT_EQ(TextLocale::unknownLocaleWarning("de_DE.UTF-8", "C"), "");
    EXPECT_EQ(TextLocale::unknownLocaleWarning("xx_YY", "xx_YY"),
              "the locale \"xx_YY\" is not known: dates, times and numbers are written as in en_US");
    EXPECT_EQ(TextLocale::unknownLocaleWarning("de_DE", "zz"),
              "the locale \"zz\" is not known: dates, times and numbers are written as in en_US");
    EXPECT_EQ(TextLocale::unknownLocaleWarning("qq", "zz"),
              "the locales \"qq\" and \"zz\" are not known: dates, times and numbers are written as in en_US");
}

TEST(TextLocale, DatesAndNumbersFromTwoLocales) {
    const TextLocale usDatesGermanNumbers = TextLocale::fromNames("en_US.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(dateText(usDatesGermanNumbers, 2024, 1, 5), "1/5/2024");
    EXPECT_EQ(timeText(usDatesGermanNumbers, 13, 4, 5), "1:04:05 PM");
    EXPECT_EQ(usDatesGermanNumbers.decimalSeparator(), ",");
    const TextLocale isoDatesFrenchNumbers = TextLocale::fromNames("C", "fr_FR");
    EXPECT_EQ(dateText(isoDatesFrenchNumbers, 2024, 1, 5), "2024-01-05");
    EXPECT_EQ(isoDatesFrenchNumbers.decimalSeparator(), ",");
    EXPECT_EQ(TextLocale::fromNames("de_DE", "POSIX").decimalSeparator(), ".");
}

TEST(TextLocale, NamesAreNormalisedAndFallBack) {
    // The date of 2024-01-05 and the separator tell which locale was picked.
    const struct {
        const char* name;
        const char* date;
        const char* separator;
    } table[] = {
        {"de_DE.UTF-8@euro", "05.01.2024", ","},
        {"de_DE@euro", "05.01.2024", ","},
        {"de-DE", "05.01.2024", ","},
        {"DE_de", "05.01.2024", ","},
        {"de_CH.UTF-8", "05.01.2024", "."},
        {"de", "05.01.2024", ","},         // language alone: its main locale
        {"de_BE", "05.01.2024", ","},
        {"de_JP", "05.01.2024", ","},      // a territory without data of its own: the language's
        {"pt_AO", "05/01/2024", ","},
        {"nl_SR", "05-01-2024", ","},
        {"sr_RS@latin", "5.1.2024.", ","},
        {"ar-EG", "5/1/2024", "."},
        {"xx_YY", "1/5/2024", "."},        // unknown language: en_US
        {"en_US.ISO-8859-1", "1/5/2024", "."},
        {"", "2024-01-05", "."},
        {"C", "2024-01-05", "."},
        {"C.UTF-8", "2024-01-05", "."},
        {"POSIX", "2024-01-05", "."},
    };
    for (const auto& tc : table) {
        const TextLocale locale = TextLocale::fromName(tc.name);
        EXPECT_EQ(dateText(locale, 2024, 1, 5), tc.date) << '"' << tc.name << '"';
        EXPECT_EQ(locale.decimalSeparator(), tc.separator) << '"' << tc.name << '"';
    }
}

TEST(TextLocale, CustomPatterns) {
    // 0005-03-07 and 09:08:04 / 21:08:04: every field below ten, to see padding.
    const struct {
        const char* date;
        const char* time;
        const char* dateText;
        const char* morning;
        const char* evening;
    } table[] = {
        {"d/M/yy", "h:m:s AP", "7/3/0005", "9:8:4 am", "9:8:4 pm"},
        {"dd.MM.yyyy", "hh:mm:ss tt", "07.03.0005", "09:08:04 am", "09:08:04 pm"},
        {"yyyy-MM-dd", "HH:mm:ss ap", "0005-03-07", "09:08:04 am", "21:08:04 pm"},
        {"'Tag' d 'of' M, y", "H'h'mm", "Tag 7 of 3, 0005", "9h08", "21h08"},
        {"d''M", "'it''s' H", "7'3", "it's 9", "it's 21"},
        {"d*M#yyyy", "H", "7*3#0005", "9", "21"},
        {"'open", "", "open", "", ""},
    };
    for (const auto& tc : table) {
        const TextLocale locale(",", tc.date, tc.time, "am", "pm");
        EXPECT_EQ(dateText(locale, 5, 3, 7), tc.dateText) << tc.date;
        EXPECT_EQ(timeText(locale, 9, 8, 4), tc.morning) << tc.time;
        EXPECT_EQ(timeText(locale, 21, 8, 4), tc.evening) << tc.time;
    }
    const TextLocale upper(".", "d", "h AP|h ap|h tt", "A.M.", "P.M.");
    EXPECT_EQ(timeText(upper, 12, 0, 0), "12 P.M.|12 p.m.|12 P.M.");
    EXPECT_EQ(timeText(upper, 0, 0, 0), "12 A.M.|12 a.m.|12 A.M.");
}

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const char* value) {
#ifdef _WIN32
        _putenv_s(name_, value ? value : "");
#else
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
#endif
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TextLocale, SystemLocaleNameFromEnvironment) {
    const struct {
        const char* all;
        const char* time;
        const char* lang;
        const char* expected;
    } table[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"},
        {"", "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8"},
        {nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8"},
        {"", "", "", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const auto& tc : table) {
        const ScopedEnv all("LC_ALL", tc.all);
        const ScopedEnv time("LC_TIME", tc.time);
        const ScopedEnv lang("LANG", tc.lang);
        EXPECT_EQ(TextLocale::systemLocaleName(), tc.expected);
    }
}

TEST(TextLocale, SystemNumericLocaleNameFromEnvironment) {
    // POSIX order: LC_ALL over LC_NUMERIC over LANG; LC_TIME says nothing about numbers.
    const struct {
        const char* all;
        const char* numeric;
        const char* time;
        const char* lang;
        const char* expectedNumeric;
        const char* expectedTime;
    } table[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"},
        {"", "fr_FR.UTF-8", "ja_JP.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"},
        {nullptr, nullptr, "ja_JP.UTF-8", "en_GB.UTF-8", "en_GB.UTF-8", "ja_JP.UTF-8"},
        {nullptr, "ru_RU.UTF-8", nullptr, nullptr, "ru_RU.UTF-8", "C"},
        {"", "", "", "", "C", "C"},
    };
    for (const auto& tc : table) {
        const ScopedEnv all("LC_ALL", tc.all);
        const ScopedEnv numeric("LC_NUMERIC", tc.numeric);
        const ScopedEnv time("LC_TIME", tc.time);
        const ScopedEnv lang("LANG", tc.lang);
        EXPECT_EQ(TextLocale::systemNumericLocaleName(), tc.expectedNumeric);
        EXPECT_EQ(TextLocale::systemLocaleName(), tc.expectedTime);
    }
    const ScopedEnv all("LC_ALL", nullptr);
    const ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    const ScopedEnv time("LC_TIME", "en_US.UTF-8");
    const TextLocale system = TextLocale::fromSystem();
    EXPECT_EQ(dateText(system, 2024, 1, 5), "1/5/2024");
    EXPECT_EQ(system.decimalSeparator(), ",");
}

}  // namespace
}  // namespace corvane::conversion
