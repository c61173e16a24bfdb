#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include "support/table_builder.h"

namespace corvane::settings {
namespace {

using testing::TempDir;

QString iniPath(const TempDir& dir) {
    return QString::fromStdString((dir / "store.ini").string());
}

TEST(SettingsStore, AbsentKeyReadsAsItsDefaultInTextForm) {
    TempDir dir;
    const SettingsStore store(iniPath(dir));
    EXPECT_EQ(store.ReadSetting("Other", "|"), "|");
    EXPECT_EQ(store.ReadSetting("Option11", 1), "1");
    EXPECT_EQ(store.ReadSetting("Option12", 0), "0");
    EXPECT_EQ(store.ReadSetting("LastFolder", ""), "");
}

TEST(SettingsStore, EmptyTextIsAValueNotAnAbsence) {
    TempDir dir;
    SettingsStore store(iniPath(dir));
    store.WriteSetting("Other", "");
    EXPECT_EQ(store.ReadSetting("Other", "|"), "");
}

TEST(SettingsStore, AWriteReplacesTheEarlierValue) {
    TempDir dir;
    SettingsStore store(iniPath(dir));
    store.WriteSetting("Option11", "True");
    store.WriteSetting("Option11", "False");
    EXPECT_EQ(store.ReadSetting("Option11", 1), "False");
}

TEST(SettingsStore, AwkwardTextsReadBackExactlyAlsoInANewStore) {
    const QString texts[] = {
        "a,b,c", ",", "|", "; ;", "D:\\out\\", "\\\\server\\share", "  padded  ", " ", "\t", "\"quoted\"",
        "=", "[Section]", "#x", "Grüße, Здравствуйте", "@Variant(0)", "line\nbreak",
    };
    TempDir dir;
    {
        SettingsStore store(iniPath(dir));
        int n = 0;
        for (const QString& text : texts) store.WriteSetting(QString("Key%1").arg(n++), text);
    }
    const SettingsStore later(iniPath(dir));
    int n = 0;
    for (const QString& text : texts) {
        EXPECT_EQ(later.ReadSetting(QString("Key%1").arg(n++), "absent"), text);
    }
}

TEST(SettingsStore, KeysAreCaseExactWordsWithBlanks) {
    TempDir dir;
    SettingsStore store(iniPath(dir));
    store.WriteSetting("Output Folder", "/home/user/Desktop/");
    const SettingsStore later(iniPath(dir));
    EXPECT_EQ(later.ReadSetting("Output Folder", ""), "/home/user/Desktop/");
    EXPECT_EQ(later.ReadSetting("OutputFolder", "absent"), "absent");
}

TEST(SettingsStore, TruthReadings) {
    const struct {
        const char* text;
        bool truth;
    } cases[] = {
        {"True", true}, {"False", false}, {"TRUE", true}, {"false", false}, {"tRuE", true},
        {"1", true},    {"0", false},     {"2", true},    {"-1", true},     {"0.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsStore::ToTruth(c.text), c.truth) << c.text;
    }
    EXPECT_EQ(SettingsStore::TruthText(true), "True");
    EXPECT_EQ(SettingsStore::TruthText(false), "False");
}

TEST(SettingsStore, UnreadableTextsThrow) {
    for (const char* text : {"Maybe", "", "Yes", "T"}) {
        EXPECT_THROW(SettingsStore::ToTruth(text), SettingConversionError) << text;
    }
    for (const char* text : {"Maybe", "", "True", "1x"}) {
        EXPECT_THROW(SettingsStore::ToInteger(text), SettingConversionError) << text;
    }
    EXPECT_EQ(SettingsStore::ToInteger("1"), 1);
    EXPECT_EQ(SettingsStore::ToInteger("0"), 0);
}

}  // namespace
}  // namespace corvane::settings
