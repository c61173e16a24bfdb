/*
 * Lays out the form's delimiter, quoting, encoding and save-location controls, writes each change
 * to the SettingsStore, and reads the controls back into a ConversionOptions for a conversion. The
 * constructor places every control in twips turned into pixels, then connects signals so that an
 * option runs its handler only when selected, and each handler writes its whole group. Restoring
 * goes one call at a time, RestoreStep for each numbered step and RestoreEncoding for the box, and
 * each call may throw on an unknown step or an unusable stored value. The Other delimiter box
 * warns when left empty, through an event filter and a queued call.
 */
#include "settings/options_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include <iterator>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <utility>

#include "codepage/code_page_ids.h"
#include "platform/accessible_names.h"
#include "platform/window_look.h"
#include "platform/file_system_helpers.h"

namespace corvane::settings {

namespace {

// The layout is designed in twips; 15 of them make a pixel at 96 dots per inch.
int px(int twips) {
    // Rounded to the nearest pixel: 255 twips give exactly 17, while 265 give 17.67 and round to
    // 18.
    return qRound(twips / 15.0);
}

void place(QWidget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    // The designed name becomes the object name, and all four twip values are converted the same
    // way: Frame6's 120, 3720, 7800 and 780 give 8, 248, 520 and 52 pixels.
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

using platform::ArialBold;

// A frame, option or check box: placed, in the panel's font, on white as designed.
template <typename Widget>
Widget* makeWhite(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height) {
    auto* widget = new Widget(caption, parent);
    place(widget, name, left, top, width, height);
    widget->setFont(ArialBold(9));
    // Decided at compile time: option buttons and the check box derive from QAbstractButton and
    // get the light-theme mark, while a group box gets plain white.
    if constexpr (std::is_base_of_v<QAbstractButton, Widget>) {
        platform::PaintOnWhiteFrame(widget);
    } else {
        platform::PaintWhite(widget);
    }
    // Buttons (options, the check box) fill with the button colour unless told otherwise.
    widget->setBackgroundRole(QPalette::Window);
    return widget;
}

QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                       int height) {
    auto* box = new QLineEdit(text, parent);
    place(box, name, left, top, width, height);
    box->setFont(ArialBold(9));
    return box;
}

// The encoding box's entries in order, with their stored words. The system code page has always been
// stored as "ANSI".
struct EncodingEntry {
    conversion::OutputEncoding encoding;
    QString stored;
};
// The array index is the combo box's item index: the constructor adds the four captions in this
// order, and conversionOptions, RestoreEncoding and Encoding_Click all look entries up by that
// index.
const EncodingEntry kEncodings[] = {
    {conversion::OutputEncoding::System, QStringLiteral("ANSI")},
    {conversion::OutputEncoding::Utf8, QStringLiteral("UTF-8")},
    {conversion::OutputEncoding::Utf8WithBom, QStringLiteral("UTF-8 BOM")},
    {conversion::OutputEncoding::Windows, QStringLiteral("Windows")},
};

QString codePageName(int codePage) {
    return QString::fromStdString(codepage::codePageDisplayName(codePage));
}

}  // namespace

OptionsPanel::OptionsPanel(QWidget* form, SettingsStore& store, platform::Dialogs& dialogs,
                           std::function<QString()> applicationTitle, int systemCodePage, int windowsCodePage)
    : QObject(form), store_(store), dialogs_(dialogs), applicationTitle_(std::move(applicationTitle)) {
    platform::NameDropDownsByTheirOwnNames();
    Frame6 = makeWhite<QGroupBox>(form, "Frame6", QStringLiteral("CSV Delimiter"), 120, 3720, 7800, 780);
    Option11 = makeWhite<QRadioButton>(Frame6, "Option11", QStringLiteral("Comma"), 240, 300, 1140, 255);
    Option12 = makeWhite<QRadioButton>(Frame6, "Option12", QStringLiteral("Comma-space"), 1485, 300, 1725, 255);
    Option13 = makeWhite<QRadioButton>(Frame6, "Option13", QStringLiteral("Semicolon"), 3330, 300, 1455, 255);
    Option14 = makeWhite<QRadioButton>(Frame6, "Option14", QStringLiteral("Tab"), 4860, 300, 780, 255);
    // A little wider than designed (825): Windows' smaller option circle left "Other:" just room.
    Option15 = makeWhite<QRadioButton>(Frame6, "Option15", QStringLiteral("Other:"), 5760, 300, 870, 255);
    // Starts with "|", the same value step 138 falls back on when nothing is stored.
    Text4 = makeTextBox(Frame6, "Text4", QStringLiteral("|"), 6720, 265, 795, 330);

    Frame4 = makeWhite<QGroupBox>(form, "Frame4", QStringLiteral("CSV Option"), 120, 4550, 7800, 720);
    Check1 = makeWhite<QCheckBox>(Frame4, "Check1", QStringLiteral("Enclosed with Double Quotes"), 240, 300, 3600, 255);
    // This and the selections below are set before any signal is connected, so they write nothing
    // to the store.
    Check1->setChecked(true);
    // Not in the original layout: the free right half of the frame, level with the check box.
    Encoding = new QComboBox(Frame4);
    place(Encoding, "Encoding", 4080, 265, 3480, 330);
    Encoding->setFont(ArialBold(9));
    Encoding->addItem(QStringLiteral("System (%1)").arg(codePageName(systemCodePage)));
    Encoding->addItem(QStringLiteral("UTF-8"));
    Encoding->addItem(QStringLiteral("UTF-8 with BOM"));
    Encoding->addItem(QStringLiteral("Windows (%1)").arg(codePageName(windowsCodePage)));
    Encoding->setToolTip(QStringLiteral("Encoding of the CSV files"));

    Frame1 = makeWhite<QGroupBox>(form, "Frame1", QStringLiteral("Save Option"), 120, 5320, 7800, 1815);
    Option1 = makeWhite<QRadioButton>(Frame1, "Option1", QStringLiteral("Save results to this folder:"), 240, 300, 3615, 255);
    // Frame3 holds the folder box and its button inside Frame1, so disabling it in UpdateFrame3
    // disables both.
    Frame3 = makeWhite<QGroupBox>(Frame1, "Frame3", QString(), 480, 510, 6840, 810);
    Text3 = makeTextBox(Frame3, "Text3", QString(), 240, 300, 5670, 345);
    PushButton6 = new QPushButton(QStringLiteral("..."), Frame3);
    place(PushButton6, "PushButton6", 6000, 300, 600, 345);
    PushButton6->setFont(ArialBold(11.25));
    Option2 = makeWhite<QRadioButton>(Frame1, "Option2", QStringLiteral("Save results in folder of original file"), 240, 1410, 3615,
                         255);

    // Names a screen reader speaks for the controls whose caption does not say what they are.
    Text4->setAccessibleName(QStringLiteral("Other delimiter"));
    Encoding->setAccessibleName(QStringLiteral("Encoding of the CSV files"));
    Frame3->setAccessibleName(QStringLiteral("Output folder"));
    Text3->setAccessibleName(QStringLiteral("Output folder"));
    PushButton6->setAccessibleName(QStringLiteral("Choose the output folder"));

    // The order ties each option to choices[i] in conversionOptions and to keys[i] in
    // writeDelimiterGroup; reordering one list without the others mixes up the delimiters.
    delimiterGroup_ = {Option11, Option12, Option13, Option14, Option15};
    saveLocationGroup_ = {Option1, Option2};
    Option11->setChecked(true);
    Option1->setChecked(true);

    // Selecting an option clears the rest of its group (each group shares one frame) before the
    // option's own signal runs its handler, so a handler always stores a group with one selection.
    // A cleared option runs nothing.
    const std::pair<QRadioButton*, void (OptionsPanel::*)()> options[] = {
        {Option11, &OptionsPanel::Option11_Click}, {Option12, &OptionsPanel::Option12_Click},
        {Option13, &OptionsPanel::Option13_Click}, {Option14, &OptionsPanel::Option14_Click},
        {Option15, &OptionsPanel::Option15_Click}, {Option1, &OptionsPanel::Option1_Click},
        {Option2, &OptionsPanel::Option2_Click},
    };
    for (const auto& [option, handler] : options) {
        // The handler is copied into the lambda because the options array ends with the
        // constructor.
        connect(option, &QRadioButton::toggled, this, [this, handler = handler](bool selected) {
            if (selected) (this->*handler)();
        });
    }
    connect(Check1, &QCheckBox::toggled, this, &OptionsPanel::Check1_Click);
    connect(Text3, &QLineEdit::textChanged, this, &OptionsPanel::Text3_Change);
    connect(Text4, &QLineEdit::textChanged, this, &OptionsPanel::Text4_Change);
    // Also fires for RestoreEncoding's setCurrentIndex when the index changes, which writes the
    // same stored word back.
    connect(Encoding, &QComboBox::currentIndexChanged, this, &OptionsPanel::Encoding_Click);
    // Lets eventFilter see Text4's focus-out events.
    Text4->installEventFilter(this);
}

// Each case is one restoring step; any other number, say 137, throws out_of_range with "No
// restoring step 137".
void OptionsPanel::RestoreStep(int step) {
    switch (step) {
    // Setting a different text fires textChanged, so Text3_Change writes the value back. With
    // nothing stored the default is the desktop folder, whose lookup throws when neither a desktop
    // nor a home folder is known.
    case 136: Text3->setText(store_.ReadSetting(QStringLiteral("Output Folder"), platform::GetDesktopFolder())); return;
    case 138: Text4->setText(store_.ReadSetting(QStringLiteral("Other"), QStringLiteral("|"))); return;
    case 140: {
        const int value = SettingsStore::ToInteger(store_.ReadSetting(QStringLiteral("Check1"), QStringLiteral("1")));
        // Check1_Click writes only "1" or "0"; any other number, such as 2, throws rather than
        // guessing a state.
        if (value != 0 && value != 1) throw SettingConversionError("Invalid property value");
        Check1->setChecked(value == 1);
        return;
    }
    // Option11 and Option1 default to 1 and the rest to 0, so with nothing stored, Comma and the
    // save-to-folder option end up selected.
    case 142: restoreOption(Option11, QStringLiteral("Option11"), 1, &OptionsPanel::Option11_Click); return;
    case 144: restoreOption(Option12, QStringLiteral("Option12"), 0, &OptionsPanel::Option12_Click); return;
    case 146: restoreOption(Option13, QStringLiteral("Option13"), 0, &OptionsPanel::Option13_Click); return;
    case 148: restoreOption(Option14, QStringLiteral("Option14"), 0, &OptionsPanel::Option14_Click); return;
    case 150: restoreOption(Option15, QStringLiteral("Option15"), 0, &OptionsPanel::Option15_Click); return;
    case 152: restoreOption(Option1, QStringLiteral("Option1"), 1, &OptionsPanel::Option1_Click); return;
    case 154: restoreOption(Option2, QStringLiteral("Option2"), 0, &OptionsPanel::Option2_Click); return;
    default: throw std::out_of_range("No restoring step " + std::to_string(step));
    }
}

void OptionsPanel::restoreOption(QRadioButton* option, const QString& key, int defaultValue,
                                 void (OptionsPanel::*handler)()) {
    const bool selected = SettingsStore::ToTruth(store_.ReadSetting(key, defaultValue));
    if (selected) {
        // Selecting stores the group through the option's signal; an option that already was
        // selected stores it here, so a first start leaves one "True" per group in the store.
        if (option->isChecked())
            (this->*handler)();
        else
            option->setChecked(true);
    } else if (option->isChecked()) {
        // Auto-exclusive buttons refuse to be cleared; a group may well end with none selected.
        option->setAutoExclusive(false);
        // This emits toggled(false), which the connected lambda ignores, so a cleared option
        // writes nothing here.
        option->setChecked(false);
        // Turned back on so that later clicks again clear the group's other options.
        option->setAutoExclusive(true);
    }
}

void OptionsPanel::RestoreEncoding() {
    // With nothing stored the word is "ANSI", the System entry; a word matching no entry, such as
    // "UTF8", throws and leaves the box as it was.
    const QString stored = store_.ReadSetting(QStringLiteral("Encoding"), kEncodings[0].stored);
    for (int i = 0; i < static_cast<int>(std::size(kEncodings)); ++i) {
        if (stored == kEncodings[i].stored) {
            Encoding->setCurrentIndex(i);
            return;
        }
    }
    throw SettingConversionError("Invalid property value: \"" + stored.toStdString() + "\" is not an encoding");
}

void OptionsPanel::UpdateFrame3() {
    // Disabling the frame also disables the folder box and the "..." button while the
    // save-to-folder option is not selected.
    Frame3->setEnabled(Option1->isChecked());
}

conversion::ConversionOptions OptionsPanel::conversionOptions() const {
    using namespace conversion;
    ConversionOptions options;
    // Restoring can leave both options cleared, and then the location is None.
    options.saveLocation = Option1->isChecked()   ? SaveLocation::ToFolder
                           : Option2->isChecked() ? SaveLocation::BesideSource
                                                  : SaveLocation::None;
    options.outputFolder = Text3->text().toStdString();
    // Stays None when restoring has cleared every delimiter option.
    options.delimiterChoice = DelimiterChoice::None;
    const DelimiterChoice choices[] = {DelimiterChoice::Comma, DelimiterChoice::CommaSpace, DelimiterChoice::Semicolon,
                                       DelimiterChoice::Tab, DelimiterChoice::OtherText};
    for (std::size_t i = 0; i < delimiterGroup_.size(); ++i) {
        if (delimiterGroup_[i]->isChecked()) {
            options.delimiterChoice = choices[i];
            break;
        }
    }
    // Passed along even when another delimiter is chosen.
    options.otherDelimiter = Text4->text().toStdString();
    options.encloseInQuotes = Check1->isChecked();
    const int index = Encoding->currentIndex();
    // An index of -1, when the box has no current item, falls back to System.
    options.encoding = index >= 0 && index < static_cast<int>(std::size(kEncodings)) ? kEncodings[index].encoding
                                                                                       : OutputEncoding::System;
    return options;
}

void OptionsPanel::writeSaveLocationGroup() {
    // A click on either option writes both keys, so the option just cleared is stored too; the
    // frame's enabled state then follows.
    store_.WriteSetting(QStringLiteral("Option1"), SettingsStore::TruthText(Option1->isChecked()));
    store_.WriteSetting(QStringLiteral("Option2"), SettingsStore::TruthText(Option2->isChecked()));
    UpdateFrame3();
}

void OptionsPanel::Option1_Click() {
    writeSaveLocationGroup();
}

void OptionsPanel::Option2_Click() {
    writeSaveLocationGroup();
}

void OptionsPanel::Check1_Click() {
    store_.WriteSetting(QStringLiteral("Check1"), Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void OptionsPanel::writeDelimiterGroup() {
    static const QString keys[] = {QStringLiteral("Option11"), QStringLiteral("Option12"), QStringLiteral("Option13"),
                                   QStringLiteral("Option14"), QStringLiteral("Option15")};
    // Writes all five keys, so the option that the selection just cleared is stored as well.
    for (std::size_t i = 0; i < delimiterGroup_.size(); ++i)
        store_.WriteSetting(keys[i], SettingsStore::TruthText(delimiterGroup_[i]->isChecked()));
}

void OptionsPanel::Option11_Click() {
    writeDelimiterGroup();
}

void OptionsPanel::Option12_Click() {
    writeDelimiterGroup();
}

void OptionsPanel::Option13_Click() {
    writeDelimiterGroup();
}

void OptionsPanel::Option14_Click() {
    writeDelimiterGroup();
}

void OptionsPanel::Option15_Click() {
    writeDelimiterGroup();
}

void OptionsPanel::Text3_Change() {
    store_.WriteSetting(QStringLiteral("Output Folder"), Text3->text());
}

void OptionsPanel::Text4_Change() {
    store_.WriteSetting(QStringLiteral("Other"), Text4->text());
}

void OptionsPanel::Encoding_Click() {
    const int index = Encoding->currentIndex();
    // Skips an index of -1, which no stored word stands for.
    if (index < 0 || index >= static_cast<int>(std::size(kEncodings))) return;
    store_.WriteSetting(QStringLiteral("Encoding"), kEncodings[index].stored);
}

void OptionsPanel::Text4_LostFocus() {
    // Only an empty box warns; any text, even a space, is accepted.
    if (!Text4->text().isEmpty()) return;
    dialogs_.message(Text4->window(), QStringLiteral("You forgot to input a value."), applicationTitle_(),
                     platform::MessageIcon::None);
    // The focus returns to Text4 once the box closes; that move does not leave Text4, so no second
    // warning follows.
    Text4->setFocus(Qt::OtherFocusReason);
}

bool OptionsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text4 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window warns: another window taking the focus
        // (including our own warning box) must not, or the two would chase each other. The focus
        // has already moved when this arrives, so the warning waits until the move is complete.
        const QWidget* next = QApplication::focusWidget();
        if (next && next != Text4 && next->window() == Text4->window()) {
            // Queued so the warning waits for the event loop: tabbing from an empty Text4 to
            // Check1 shows the box only after Check1 has the focus.
            QMetaObject::invokeMethod(this, &OptionsPanel::Text4_LostFocus, Qt::QueuedConnection);
        }
    }
    // The base filter's answer is returned, so the focus-out still reaches Text4.
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane::settings
