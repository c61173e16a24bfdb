#include "settings/options_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QImage>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "support/qt/fake_dialogs.h"
#include "support/table_builder.h"
#include "platform/file_system_helpers.h"

namespace corvane::settings {
namespace {
using conversion::ConversionOptions;
using conversion::DelimiterChoice;
using conversion::OutputEncoding;
using conversion::SaveLocation;

const QString kTitle = QStringLiteral("Corvane Title");
const QString kWarning = QStringLiteral("You forgot to input a value.");

// One main window's worth of panel on a store of its own file.
struct Window {
    Window(SettingsStore& store, testing::FakeDialogs& dialogs)
        : form(std::make_unique<QWidget>()),
          panel(std::make_unique<OptionsPanel>(form.get(), store, dialogs, [] { return kTitle; }, 65001, 1251)) {
        form->setFixedSize(536, 554);
    }
    ~Window() {
        panel.reset();
        form.reset();
    }
    void restoreAll() {
        for (int step : OptionsPanel::kRestoreSteps) panel->RestoreStep(step);
    }
    std::unique_ptr<QWidget> form;
    std::unique_ptr<OptionsPanel> panel;
};

class OptionsPanelTest : public ::testing::Test {
protected:
    OptionsPanelTest() : store(ini()), window(store, dialogs), p(*window.panel) {}

    QString ini() const { return QString::fromStdString((dir / "store.ini").string()); }
    QString stored(const QString& key) const { return store.ReadSetting(key, QStringLiteral("<absent>")); }
    QStringList storedGroup(const QStringList& keys) const {
        QStringList texts;
        for (const QString& key : keys) texts << stored(key);
        return texts;
    }
    QStringList delimiterKeys() const { return {"Option11", "Option12", "Option13", "Option14", "Option15"}; }
    std::vector<QRadioButton*> delimiterOptions() const {
        return {p.Option11, p.Option12, p.Option13, p.Option14, p.Option15};
    }
    QStringList selectedDelimiters() const {
        QStringList names;
        for (QRadioButton* o : delimiterOptions())
            if (o->isChecked()) names << o->objectName();
        return names;
    }

    static void activate(QWidget& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        QCoreApplication::processEvents();
    }

    testing::TempDir dir;
    SettingsStore store;
    testing::FakeDialogs dialogs;
    Window window;
    OptionsPanel& p;
};

TEST_F(OptionsPanelTest, ControlsSitWhereDesignedWithTheirCaptions) {
    const struct {
        const char* name;
        const char* container;
        QRect geometry;
        const char* caption;
    } rows[] = {
        {"Frame6", "", {8, 248, 520, 52}, "CSV Delimiter"},
        {"Option11", "Frame6", {16, 20, 76, 17}, "Comma"},
        {"Option12", "Frame6", {99, 20, 115, 17}, "Comma-space"},
        {"Option13", "Frame6", {222, 20, 97, 17}, "Semicolon"},
        {"Option14", "Frame6", {324, 20, 52, 17}, "Tab"},
        {"Option15", "Frame6", {384, 20, 58, 17}, "Other:"},
        {"Text4", "Frame6", {448, 18, 53, 22}, "|"},
        {"Frame4", "", {8, 303, 520, 48}, "CSV Option"},
        {"Check1", "Frame4", {16, 20, 240, 17}, "Enclosed with Double Quotes"},
        {"Frame1", "", {8, 355, 520, 121}, "Save Option"},
        {"Option1", "Frame1", {16, 20, 241, 17}, "Save results to this folder:"},
        {"Frame3", "Frame1", {32, 34, 456, 54}, ""},
        {"Text3", "Frame3", {16, 20, 378, 23}, ""},
        {"PushButton6", "Frame3", {400, 20, 40, 23}, "..."},
        {"Option2", "Frame1", {16, 94, 241, 17}, "Save results in folder of original file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* w = window.form->findChild<QWidget*>(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), row.container);
        EXPECT_EQ(w->geometry(), row.geometry);
        QString caption;
        if (auto* frame = qobject_cast<QGroupBox*>(w)) caption = frame->title();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
        if (auto* box = qobject_cast<QLineEdit*>(w)) caption = box->text();
        EXPECT_EQ(caption, row.caption);
        EXPECT_EQ(w->font().family(), "Arial");
        EXPECT_TRUE(w->font().bold());
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), w == p.PushButton6 ? 11.25 : 9.0);
        const bool designedWhite = qobject_cast<QGroupBox*>(w) || qobject_cast<QRadioButton*>(w) || w == p.Check1;
        if (designedWhite) {
            EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white));
        }
    }

    // The encoding choice fits in the free part of "CSV Option", clear of the check box.
    ASSERT_EQ(p.Encoding->objectName(), "Encoding");
    EXPECT_EQ(p.Encoding->parentWidget(), p.Frame4);
    EXPECT_FALSE(p.Encoding->geometry().intersects(p.Check1->geometry()));
    EXPECT_TRUE(QRect(QPoint(), p.Frame4->size()).contains(p.Encoding->geometry()));
    EXPECT_EQ(p.Encoding->count(), 4);  // their texts: CheckBoxAndEncodingStoreTheirTexts
    EXPECT_EQ(p.Encoding->currentIndex(), 0);
}

// The option buttons and the check box are drawn on the white frames as designed, pixel for pixel
// the same under a dark theme as under a light one: an empty circle reads empty, the chosen one
// chosen. Behind their captions lies the frame's own background, not a white box.
TEST_F(OptionsPanelTest, OptionButtonsLookTheSameUnderADarkTheme) {
    activate(*window.form);
    const auto frames = [](OptionsPanel& panel) {
        return std::vector<QImage>{panel.Frame6->grab().toImage(), panel.Frame4->grab().toImage(),
                                   panel.Frame1->grab().toImage()};
    };
    const std::vector<QImage> light = frames(p);

    const QPalette saved = QApplication::palette();
    QPalette dark(QColor(0x3C, 0x3C, 0x3C), QColor(0x2D, 0x2D, 0x2D));  // dark base, light text
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
    QApplication::setPalette(dark);
    SettingsStore darkStore(QString::fromStdString((dir / "dark.ini").string()));
    Window darkWindow(darkStore, dialogs);
    activate(*darkWindow.form);
    const std::vector<QImage> underDark = frames(*darkWindow.panel);
    QApplication::setPalette(saved);

    // The options' own area of each frame, pixel by pixel.
    const std::vector<std::vector<QWidget*>> members = {
        {p.Option11, p.Option12, p.Option13, p.Option14, p.Option15}, {p.Check1}, {p.Option1, p.Option2}};
    for (std::size_t f = 0; f < members.size(); ++f) {
        for (QWidget* option : members[f]) {
            SCOPED_TRACE(option->objectName().toStdString());
            const QRect area = option->geometry();
            EXPECT_TRUE(light[f].copy(area) == underDark[f].copy(area));
        }
    }

    // The circles: the centre of an empty one is white, of the chosen one dark.
    const QImage delimiters = underDark[0];
    const auto centreOfCircle = [&](QRadioButton* option) {
        QStyleOptionButton look;
        look.initFrom(option);
        const QRect circle = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &look, option);
        return qGray(delimiters.pixel(option->geometry().topLeft() + QRect(circle).center()));
    };
    EXPECT_LT(centreOfCircle(darkWindow.panel->Option11), 100);
    for (QRadioButton* option : {darkWindow.panel->Option12, darkWindow.panel->Option13, darkWindow.panel->Option14,
                                 darkWindow.panel->Option15})
        EXPECT_GT(centreOfCircle(option), 230) << option->objectName().toStdString();

    // Right of the caption "Comma" lies the same background as between two options.
    const QRect comma = p.Option11->geometry();
    const QPoint gap((comma.right() + p.Option12->geometry().left()) / 2, comma.center().y());
    EXPECT_EQ(light[0].pixel(comma.right() - 2, comma.center().y()), light[0].pixel(gap));
}

TEST_F(OptionsPanelTest, FirstStartShowsTheDefaultsAndStoresOneSelectionPerGroup) {
    window.restoreAll();
    p.RestoreEncoding();

    EXPECT_EQ(p.Text3->text(), platform::GetDesktopFolder());
    EXPECT_TRUE(p.Text3->text().endsWith('/'));
    EXPECT_EQ(p.Text4->text(), "|");
    EXPECT_TRUE(p.Check1->isChecked());
    EXPECT_EQ(selectedDelimiters(), QStringList{"Option11"});
    EXPECT_TRUE(p.Option1->isChecked());
    EXPECT_FALSE(p.Option2->isChecked());
    EXPECT_TRUE(p.Frame3->isEnabled());
    EXPECT_EQ(p.Encoding->currentIndex(), 0);

    EXPECT_EQ(stored("Output Folder"), platform::GetDesktopFolder());
    EXPECT_EQ(storedGroup(delimiterKeys()), QStringList({"True", "False", "False", "False", "False"}));
    EXPECT_EQ(storedGroup({"Option1", "Option2"}), QStringList({"True", "False"}));
    // Controls that kept their designed state wrote nothing.
    EXPECT_EQ(stored("Other"), "<absent>");
    EXPECT_EQ(stored("Check1"), "<absent>");
    EXPECT_EQ(stored("Encoding"), "<absent>");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OptionsPanelTest, RestoresStoredStatesIncludingNumbersAndEmptyGroups) {
    const struct {
        const char* name;
        QStringList delimiters;  // Option11..Option15 as stored
        QStringList locations;   // Option1, Option2 as stored
        const char* check1;
        QStringList selected;     // delimiter options selected afterwards
        SaveLocation location;
        QStringList delimitersAfter;  // the store afterwards
        QStringList locationsAfter;
    } cases[] = {
        {"words", {"False", "False", "False", "True", "False"}, {"False", "True"}, "0", {"Option14"},
         SaveLocation::BesideSource, {"False", "False", "False", "True", "False"}, {"False", "True"}},
        {"numbers", {"0", "0", "1", "0", "0"}, {"0", "1"}, "1", {"Option13"}, SaveLocation::BesideSource,
         {"False", "False", "True", "False", "False"}, {"False", "True"}},
        {"any case and any number", {"false", "FALSE", "0", "0", "-1"}, {"TRUE", "0"}, "0", {"Option15"},
         SaveLocation::ToFolder, {"False", "False", "False", "False", "True"}, {"True", "False"}},
        {"nothing selected", {"False", "False", "False", "False", "False"}, {"False", "False"}, "1", {},
         SaveLocation::None, {"False", "False", "False", "False", "False"}, {"False", "False"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir own;
        SettingsStore s(QString::fromStdString((own / "store.ini").string()));
        for (int i = 0; i < 5; ++i) s.WriteSetting(delimiterKeys()[i], c.delimiters[i]);
        s.WriteSetting("Option1", c.locations[0]);
        s.WriteSetting("Option2", c.locations[1]);
        s.WriteSetting("Check1", c.check1);
        s.WriteSetting("Output Folder", "D:\\out\\");
        s.WriteSetting("Other", "");
        Window w(s, dialogs);
        w.restoreAll();
        w.panel->UpdateFrame3();

        const ConversionOptions o = w.panel->conversionOptions();
        QStringList selected;
        for (QRadioButton* option : {w.panel->Option11, w.panel->Option12, w.panel->Option13, w.panel->Option14,
                                     w.panel->Option15})
            if (option->isChecked()) selected << option->objectName();
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(o.saveLocation, c.location);
        EXPECT_EQ(w.panel->Frame3->isEnabled(), c.location == SaveLocation::ToFolder);
        EXPECT_EQ(w.panel->Check1->isChecked(), QString(c.check1) == "1");
        EXPECT_EQ(w.panel->Text3->text(), "D:\\out\\");
        EXPECT_EQ(w.panel->Text4->text(), "");
        QStringList delimitersAfter;
        for (const QString& key : delimiterKeys()) delimitersAfter << s.ReadSetting(key, "<absent>");
        EXPECT_EQ(delimitersAfter, c.delimitersAfter);
        EXPECT_EQ(QStringList({s.ReadSetting("Option1", "<absent>"), s.ReadSetting("Option2", "<absent>")}),
                  c.locationsAfter);
    }
}

TEST_F(OptionsPanelTest, AnUnreadableValueFailsOnlyItsOwnStepAndLeavesTheControl) {
    // Earlier options of a group are stored as "False", or their restoring would store the whole
    // group over the unreadable value before its own step reads it.
    const struct {
        std::vector<std::pair<const char*, const char*>> stored;
        int step;
    } bad[] = {
        {{{"Check1", "x"}}, 140},
        {{{"Check1", "2"}}, 140},
        {{{"Option11", "Maybe"}}, 142},
        {{{"Option11", "False"}, {"Option14", "Yes"}}, 148},
        {{{"Option1", ""}}, 152},
        {{{"Option1", "False"}, {"Option2", "Maybe"}}, 154},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.step);
        testing::TempDir own;
        SettingsStore s(QString::fromStdString((own / "store.ini").string()));
        for (const auto& [key, text] : b.stored) s.WriteSetting(key, text);
        Window w(s, dialogs);
        for (int step : OptionsPanel::kRestoreSteps) {
            const ConversionOptions before = w.panel->conversionOptions();
            if (step == b.step) {
                EXPECT_THROW(w.panel->RestoreStep(step), SettingConversionError);
                const ConversionOptions after = w.panel->conversionOptions();
                EXPECT_EQ(after.encloseInQuotes, before.encloseInQuotes);
                EXPECT_EQ(after.delimiterChoice, before.delimiterChoice);
                EXPECT_EQ(after.saveLocation, before.saveLocation);
            } else {
                EXPECT_NO_THROW(w.panel->RestoreStep(step)) << step;
            }
        }
        EXPECT_EQ(s.ReadSetting(b.stored.back().first, "<absent>"), b.stored.back().second);
    }

    p.Encoding->setCurrentIndex(2);
    store.WriteSetting("Encoding", "Latin-1");
    EXPECT_THROW(p.RestoreEncoding(), SettingConversionError);
    EXPECT_EQ(p.Encoding->currentIndex(), 2);
}

TEST_F(OptionsPanelTest, SaveLocationHandlersStoreTheGroupAndGateTheFolderFrame) {
    p.Option2->click();
    EXPECT_EQ(storedGroup({"Option1", "Option2"}), QStringList({"False", "True"}));
    EXPECT_FALSE(p.Option1->isChecked());
    EXPECT_FALSE(p.Text3->isEnabled());
    EXPECT_FALSE(p.PushButton6->isEnabled());

    p.Option1->click();
    EXPECT_EQ(storedGroup({"Option1", "Option2"}), QStringList({"True", "False"}));
    EXPECT_FALSE(p.Option2->isChecked());
    EXPECT_TRUE(p.Text3->isEnabled());
    EXPECT_TRUE(p.PushButton6->isEnabled());
}

TEST_F(OptionsPanelTest, EachDelimiterHandlerStoresTheWholeGroup) {
    const std::vector<QRadioButton*> options = delimiterOptions();
    const DelimiterChoice choices[] = {DelimiterChoice::Comma, DelimiterChoice::CommaSpace,
                                       DelimiterChoice::Semicolon, DelimiterChoice::Tab, DelimiterChoice::OtherText};
    // Start from Tab so that Comma is a change too.
    p.Option14->click();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        options[i]->click();
        QStringList expected(5, "False");
        expected[i] = "True";
        EXPECT_EQ(storedGroup(delimiterKeys()), expected);
        EXPECT_EQ(selectedDelimiters(), QStringList{options[i]->objectName()});
        EXPECT_EQ(p.conversionOptions().delimiterChoice, choices[i]);
        EXPECT_TRUE(p.Text4->isEnabled());
    }
    // Clicking the selected option again keeps it selected.
    p.Option15->click();
    EXPECT_TRUE(p.Option15->isChecked());
}

TEST_F(OptionsPanelTest, EveryKeystrokeInTheFolderBoxIsStored) {
    QStringList seen;
    QObject::connect(p.Text3, &QLineEdit::textChanged, [&] { seen << stored("Output Folder"); });
    for (const QChar ch : QStringLiteral("D:\\out")) {
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(p.Text3, &press);
    }
    EXPECT_EQ(seen, QStringList({"D", "D:", "D:\\", "D:\\o", "D:\\ou", "D:\\out"}));
    EXPECT_EQ(stored("Output Folder"), "D:\\out");
}

TEST_F(OptionsPanelTest, OtherDelimiterEditsAreStoredAlsoWhenEmpty) {
    p.Text4->setText(";;");
    EXPECT_EQ(stored("Other"), ";;");
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(p.Text4, &backspace);
    EXPECT_EQ(stored("Other"), ";");
    QCoreApplication::sendEvent(p.Text4, &backspace);
    EXPECT_EQ(stored("Other"), "");
    EXPECT_EQ(store.ReadSetting("Other", "|"), "");
}

TEST_F(OptionsPanelTest, CheckBoxAndEncodingStoreTheirTexts) {
    p.Check1->click();
    EXPECT_EQ(stored("Check1"), "0");
    p.Check1->click();
    EXPECT_EQ(stored("Check1"), "1");

    // The box names the actual pages; the system page keeps the word the store has always used.
    const struct {
        QString item;
        QString stored;
        OutputEncoding encoding;
    } entries[] = {
        {"System (UTF-8)", "ANSI", OutputEncoding::System},
        {"UTF-8", "UTF-8", OutputEncoding::Utf8},
        {"UTF-8 with BOM", "UTF-8 BOM", OutputEncoding::Utf8WithBom},
        {"Windows (cp1251)", "Windows", OutputEncoding::Windows},
    };
    ASSERT_EQ(p.Encoding->count(), 4);
    for (int i : {3, 2, 1, 0}) {
        EXPECT_EQ(p.Encoding->itemText(i), entries[i].item);
        p.Encoding->setCurrentIndex(i);
        EXPECT_EQ(stored("Encoding"), entries[i].stored);
        EXPECT_EQ(p.conversionOptions().encoding, entries[i].encoding);
    }
    for (int i : {3, 1, 2, 0}) {
        store.WriteSetting("Encoding", entries[i].stored);
        p.RestoreEncoding();
        EXPECT_EQ(p.Encoding->currentIndex(), i);
    }
}

TEST_F(OptionsPanelTest, ChoicesSurviveARestart) {
    window.restoreAll();
    p.RestoreEncoding();
    p.Option14->click();
    p.Option2->click();
    p.Check1->click();
    p.Text4->clear();
    p.Text3->setText("/srv/csv/");
    p.Encoding->setCurrentIndex(1);

    Window later(store, dialogs);
    later.restoreAll();
    later.panel->RestoreEncoding();
    later.panel->UpdateFrame3();
    const ConversionOptions o = later.panel->conversionOptions();
    EXPECT_EQ(o.delimiterChoice, DelimiterChoice::Tab);
    EXPECT_EQ(o.saveLocation, SaveLocation::BesideSource);
    EXPECT_FALSE(o.encloseInQuotes);
    EXPECT_EQ(o.otherDelimiter, "");
    EXPECT_EQ(o.outputFolder, "/srv/csv/");
    EXPECT_EQ(o.encoding, OutputEncoding::Utf8);
    EXPECT_FALSE(later.panel->Frame3->isEnabled());
    EXPECT_EQ(storedGroup(delimiterKeys()), QStringList({"False", "False", "False", "True", "False"}));
}

TEST_F(OptionsPanelTest, ConversionOptionsFollowTheControls) {
    p.Option12->click();
    p.Option2->click();
    p.Check1->click();
    p.Text3->setText(QStringLiteral("/tmp/Grüße/"));
    p.Text4->setText(" ~ ");
    p.Encoding->setCurrentIndex(2);
    ConversionOptions o = p.conversionOptions();
    EXPECT_EQ(o.saveLocation, SaveLocation::BesideSource);
    EXPECT_EQ(o.outputFolder, "/tmp/Gr\xC3\xBC\xC3\x9F" "e/");
    EXPECT_EQ(o.delimiterChoice, DelimiterChoice::CommaSpace);
    EXPECT_EQ(o.otherDelimiter, " ~ ");
    EXPECT_FALSE(o.encloseInQuotes);
    EXPECT_EQ(o.encoding, OutputEncoding::Utf8WithBom);

    p.Option1->click();
    p.Check1->click();
    p.Encoding->setCurrentIndex(0);
    o = p.conversionOptions();
    EXPECT_EQ(o.saveLocation, SaveLocation::ToFolder);
    EXPECT_TRUE(o.encloseInQuotes);
    EXPECT_EQ(o.encoding, OutputEncoding::System);
}

TEST_F(OptionsPanelTest, LeavingAnEmptyDelimiterBoxForAnotherControlWarnsAndComesBack) {
    activate(*window.form);
    ASSERT_EQ(QApplication::activeWindow(), window.form.get());
    p.Text4->setFocus(Qt::TabFocusReason);
    p.Text4->clear();
    ASSERT_TRUE(p.Option11->isChecked());  // the warning does not depend on "Other:" being selected

    // The real box takes the focus into a window of its own while it shows; that must not warn again.
    QWidget box;
    dialogs.onMessage = [&] {
        activate(box);
        box.hide();
        activate(*window.form);
    };
    p.Check1->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "message");
    EXPECT_EQ(dialogs.shown[0].text, kWarning);
    EXPECT_EQ(dialogs.shown[0].title, kTitle);
    EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::None);
    EXPECT_EQ(QApplication::focusWidget(), p.Text4);
    EXPECT_EQ(stored("Other"), "");

    // With a delimiter in the box, moving on is quiet.
    dialogs.onMessage = nullptr;
    p.Text4->setText("#");
    p.Text3->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), p.Text3);
}

TEST_F(OptionsPanelTest, AnotherWindowTakingTheFocusDoesNotWarn) {
    activate(*window.form);
    p.Text4->setFocus(Qt::TabFocusReason);
    p.Text4->clear();
    ASSERT_EQ(QApplication::focusWidget(), p.Text4);

    QWidget other;
    auto* field = new QLineEdit(&other);
    field->setFocus();
    activate(other);
    ASSERT_EQ(QApplication::activeWindow(), &other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.empty());

    other.hide();
    activate(*window.form);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(QApplication::focusWidget(), p.Text4);
}

}  // namespace
}  // namespace corvane::settings
