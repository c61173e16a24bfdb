#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

TEST(TextLocale, BuiltInLocales) {
    const struct {
        const char* name;
        const char* separator;
        const char* date;       // 2024-01-05
        const char* afternoon;  // 13:05:09
        const char* midnight;   // 00:00:00
    } table[] = {
        {"en_US", ".", "1/5/2024", "1:05:09 PM", "12:00:00 AM"},
        {"de_DE", ",", "05.01.2024", "13:05:09", "00:00:00"},
        {"C", ".", "2024-01-05", "13:05:09", "00:00:00"},
        {"en_GB", ".", "05/01/2024", "13:05:09", "00:00:00"},
        {"fr_FR", ",", "05/01/2024", "13:05:09", "00:00:00"},
        {"ru_RU", ",", "05.01.2024", "13:05:09", "0:00:00"},
        {"pl_PL", ",", "05.01.2024", "13:05:09", "00:00:00"},
        {"ja_JP", ".", "2024/01/05", "13:05:09", "0:00:00"},
        {"zh_CN", ".", "2024/1/5", "13:05:09", "0:00:00"},
        {"sv_SE", ",", "2024-01-05", "13:05:09", "00:00:00"},
        {"hu_HU", ",", "2024. 01. 05.", "13:05:09", "0:00:00"},
        {"fi_FI", ",", "5.1.2024", "13.05.09", "0.00.00"},
        {"bg_BG", ",", "5.1.2024 г.", "13:05:09 ч.", "0:00:00 ч."},
        {"en_CA", ".", "2024-01-05", "1:05:09 p.m.", "12:00:00 a.m."},
        {"ko_KR", ".", "2024-01-05", "오후 1:05:09", "오전 12:00:00"},
        {"de_CH", ".", "05.01.2024", "13:05:09", "00:00:00"},
    };
    for (const auto& tc : table) {
        const TextLocale locale = TextLocale::fromName(tc.name);
        EXPECT_EQ(locale.decimalSeparator(), tc.separator) << tc.name;
        EXPECT_EQ(dateText(locale, 2024, 1, 5), tc.date) << tc.name;
        EXPECT_EQ(timeText(locale, 13, 5, 9), tc.afternoon) << tc.name;
        EXPECT_EQ(timeText(locale, 0, 0, 0), tc.midnight) << tc.name;
    }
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
        {"de_BE", "05.01.2024", ","},      // unknown territory: the language's main locale
        {"pt_AO", "05/01/2024", ","},
        {"nl_SR", "5-1-2024", ","},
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

}  // namespace
}  // namespace corvane::conversion
