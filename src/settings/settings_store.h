#pragma once

#include <memory>
#include <stdexcept>

#include <QString>

class QSettings;

namespace corvane::settings {

// A stored value its reader cannot make sense of ("Maybe" under a delimiter key).
class SettingConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Per-user text values under organisation "Halvorsk", section "Corvane". Written the moment a
// control changes; nothing is cached.
class SettingsStore {
public:
    // The user's store.
    SettingsStore();
    // A store in an ini file of its own (tests).
    explicit SettingsStore(const QString& iniFile);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The stored text, or the default as text when the key was never written.
    QString ReadSetting(const QString& key, const QString& defaultValue) const;
    QString ReadSetting(const QString& key, int defaultValue) const;
    void WriteSetting(const QString& key, const QString& value);

    // Truth values are stored as "True"/"False"; read back, any letter case of those words and any
    // number (0 is false) are accepted. Throws SettingConversionError otherwise.
    static bool ToTruth(const QString& text);
    static QString TruthText(bool value);
    // Integer text ("1", "0"); throws SettingConversionError otherwise.
    static int ToInteger(const QString& text);

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace corvane::settings
