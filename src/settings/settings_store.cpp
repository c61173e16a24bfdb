#include "settings/settings_store.h"

#include <QSettings>

namespace corvane::settings {

namespace {
const QString kSection = QStringLiteral("Corvane/");
}

SettingsStore::SettingsStore() : settings_(std::make_unique<QSettings>(QStringLiteral("Halvorsk"))) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::ReadSetting(const QString& key, const QString& defaultValue) const {
    const QVariant value = settings_->value(kSection + key);
    return value.isValid() ? value.toString() : defaultValue;
}

QString SettingsStore::ReadSetting(const QString& key, int defaultValue) const {
    return ReadSetting(key, QString::number(defaultValue));
}

void SettingsStore::WriteSetting(const QString& key, const QString& value) {
    settings_->setValue(kSection + key, value);
    settings_->sync();
}

bool SettingsStore::ToTruth(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    if (isNumber) return number != 0.0;
    throw SettingConversionError("Type mismatch: \"" + text.toStdString() + "\" is not a truth value");
}

QString SettingsStore::TruthText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

int SettingsStore::ToInteger(const QString& text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || number < -2147483648.0 || number > 2147483647.0)
        throw SettingConversionError("Type mismatch: \"" + text.toStdString() + "\" is not a number");
    return static_cast<int>(number < 0 ? number - 0.5 : number + 0.5);
}

}  // namespace corvane::settings
