#pragma once

#include <array>
#include <functional>

#include <QObject>
#include <QString>

#include "platform/dialogs.h"
#include "conversion/conversion_options.h"
#include "settings/settings_store.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace corvane::settings {

// The lower part of the main window: where results go, how fields are separated and quoted, and the
// output encoding. Every control writes its state to the store the moment it changes, also when the
// program changes it, so the store and the panel never disagree.
class OptionsPanel : public QObject {
    Q_OBJECT
public:
    // Creates the frames and controls on `form` at their designed places. `applicationTitle` gives the
    // caption of the panel's message box; the two code pages are named in the encoding box.
    OptionsPanel(QWidget* form, SettingsStore& store, platform::Dialogs& dialogs,
                 std::function<QString()> applicationTitle, int systemCodePage, int windowsCodePage);

    // Start-up restores the controls one numbered step each, in this order.
    static constexpr std::array<int, 10> kRestoreSteps = {136, 138, 140, 142, 144, 146, 148, 150, 152, 154};
    // Puts one stored value back into its control. Throws on a value that cannot be read, leaving the
    // control as it was; a control that changes runs its handler.
    void RestoreStep(int step);
    // The output encoding ("ANSI" for System, "UTF-8", "UTF-8 BOM", "Windows"); throws on any other
    // stored text.
    void RestoreEncoding();
    // Frame3 (the output folder and its button) is usable exactly while Option1 is selected.
    void UpdateFrame3();

    // The choices as the conversion reads them, taken from the controls now.
    conversion::ConversionOptions conversionOptions() const;

    // Handlers, run once for every change of their control, by the user or by the program.
    void Option1_Click();
    void Option2_Click();
    void Check1_Click();
    void Option11_Click();
    void Option12_Click();
    void Option13_Click();
    void Option14_Click();
    void Option15_Click();
    void Text3_Change();
    void Text4_Change();
    void Encoding_Click();
    // Warns about an empty other-delimiter text and puts the focus back into it.
    void Text4_LostFocus();

    QGroupBox* Frame6;
    QRadioButton* Option11;
    QRadioButton* Option12;
    QRadioButton* Option13;
    QRadioButton* Option14;
    QRadioButton* Option15;
    QLineEdit* Text4;
    QGroupBox* Frame4;
    QCheckBox* Check1;
    QComboBox* Encoding;
    QGroupBox* Frame1;
    QRadioButton* Option1;
    QGroupBox* Frame3;
    QLineEdit* Text3;
    QPushButton* PushButton6;
    QRadioButton* Option2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeDelimiterGroup();
    void writeSaveLocationGroup();
    // Restores one option: true selects it (clearing the rest of its group) and stores the group,
    // false only clears it.
    void restoreOption(QRadioButton* option, const QString& key, int defaultValue, void (OptionsPanel::*handler)());

    SettingsStore& store_;
    platform::Dialogs& dialogs_;
    std::function<QString()> applicationTitle_;
    std::array<QRadioButton*, 5> delimiterGroup_{};
    std::array<QRadioButton*, 2> saveLocationGroup_{};
};

}  // namespace corvane::settings
