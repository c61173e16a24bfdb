#include "shell/main_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QScreen>
#include <QTreeWidget>

#include "conversion/create_csv.h"
#include "conversion/delimiter_text.h"
#include "conversion/path_text.h"
#include "filelist/file_drop.h"
#include "filelist/file_list.h"
#include "filelist/folder_walk.h"
#include "filelist/list_reorder.h"
#include "platform/dialogs.h"
#include "settings/options_panel.h"
#include "settings/settings_store.h"
#include "shell/application_icon.h"
#include "shell/closing_message.h"
#include "platform/error_report.h"
#include "platform/event_pump.h"
#include "platform/window_look.h"
#include "shell/sample_files.h"
#include "shell/window_conversion_environment.h"
#include "platform/file_system_helpers.h"
#include "util/shown_text.h"

namespace corvane::shell {

namespace {

const QString kDisplayName = QStringLiteral("Corvane");

// Layout units: twips at 96 dots per inch.
int px(int twips) {
    return qRound(twips / 15.0);
}

std::string toUtf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

QString Form1::ApplicationTitleFor(const QString& displayName) {
    QString title = displayName;
    do {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        if (blank < 0) break;  // one word: the whole name stays
        title = title.left(blank);
    } while (title.size() > 40);
    return title;
}

Form1::Form1(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(px(8040), px(8310));
    setFont(platform::ArialBold(9));
    platform::PaintWhite(this);
    setMouseTracking(true);

    list_ = std::make_unique<filelist::FileList>(this, [this] { return isBusy(); });
    PushButton1 = makeButton(QStringLiteral("PushButton1"), QStringLiteral("Add DBF Files"), 120, 2750, 3840, 405);
    PushButton5 = makeButton(QStringLiteral("PushButton5"), QStringLiteral("Add All DBF Files In Folder"), 4080, 2750, 3840, 405);
    PushButton7 = makeButton(QStringLiteral("PushButton7"), QStringLiteral("Clear List"), 120, 3260, 3840, 405);
    PushButton3 = makeButton(QStringLiteral("PushButton3"), QStringLiteral("Load Sample/Example Files"), 4080, 3260, 3840, 405);
    options_ = std::make_unique<settings::OptionsPanel>(
        this, services_.store, services_.dialogs, [this] { return applicationTitle_; }, services_.text.systemCodePage,
        services_.text.windowsCodePage);
    PushButton2 = makeButton(QStringLiteral("PushButton2"), QStringLiteral("Start Converting"), 120, 7260, 7800, 405);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(px(120), px(7780), px(7800), px(405));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setFormat(QStringLiteral("Progress Bar"));

    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(options_->PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);

    // The pointer rule: hand over the buttons, arrow over the background and these controls.
    installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{PushButton1, PushButton2, PushButton3, PushButton5, PushButton7,
                                                       options_->PushButton6, options_->Frame3, options_->Frame4,
                                                       options_->Frame6, options_->Option11, options_->Option12,
                                                       options_->Option13, options_->Option14, options_->Option15,
                                                       options_->Text3, options_->Text4, options_->Encoding,
                                                       list_->widget()->header(), list_->widget()->header()->viewport()}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    // The list takes dropped files and folders, and its entries are reordered by dragging them.
    drop_ = new filelist::FileDrop(*list_, walkContext());
    drop_->showMessage = [this](const QString& text) { showMessage(text); };
    auto* reorder = new filelist::ListReorder(*list_, services_.applicationFolder);
    reorder->onPointerMove = [this] { HoverPointer(PointerMode::Default); };

    // Tab order follows the layout, top to bottom and left to right.
    QWidget* order[] = {list_->widget(),     PushButton1,        PushButton5,        PushButton7,
                        PushButton3,         options_->Option11, options_->Option12, options_->Option13,
                        options_->Option14,  options_->Option15, options_->Text4,    options_->Check1,
                        options_->Encoding,  options_->Option1,  options_->Text3,    options_->PushButton6,
                        options_->Option2,   PushButton2};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // Names a screen reader speaks for the controls whose caption does not say what they are.
    list_->widget()->setAccessibleName(QStringLiteral("DBF File(s)"));
    // The list's tooltip, which Qt does not pass on for a list by itself.
    list_->widget()->setAccessibleDescription(list_->widget()->toolTip());
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(PlaceInside(frameGeometry().size(), screen->availableGeometry()));
}

QPoint Form1::PlaceInside(QSize window, const QRect& available) {
    // Centred; where the screen is too small (a large scale factor), the top left corner stays on it,
    // title bar and list first.
    const int x = available.x() + (available.width() - window.width()) / 2;
    const int y = available.y() + (available.height() - window.height()) / 2;
    return {std::max(available.left(), x), std::max(available.top(), y)};
}

Form1::~Form1() = default;

void Form1::AddArguments(const QList<QByteArray>& arguments) {
    QStringList paths;
    QStringList unreadable;
    for (const QByteArray& argument : arguments) {
        const QString path = QFile::decodeName(argument);
        const QString absolute = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
        (QFile::encodeName(path) == argument ? paths : unreadable).append(absolute);
    }
    drop_->ListView1_OLEDragDrop(paths, unreadable);
}

QPushButton* Form1::makeButton(const QString& name, const QString& caption, int left, int top, int width, int height) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(px(left), px(top), px(width), px(height));
    button->setFont(platform::ArialBold(11.25));
    return button;
}

filelist::WalkContext Form1::walkContext() {
    filelist::WalkContext walk{services_.dialogs, this};
    walk.ansiCodePage = services_.text.systemCodePage;
    // A pump of its own, rate-limited like the conversion's: a fresh one pumps at its first yield.
    walk.yield = [pump = std::make_shared<platform::EventPump>()] { pump->pump(); };
    walk.closing = [this] { return closing_; };
    return walk;
}

void Form1::showMessage(const QString& text) {
    // Table text in a message arrives written out already; this keeps any other control character
    // out of the box too, and changes nothing in a text written out before.
    services_.dialogs.message(this, QString::fromStdString(util::shownLines(text.toStdString())), applicationTitle_);
}

void Form1::setPointerMode(PointerMode mode) {
    pointerMode_ = mode;
    switch (mode) {
    case PointerMode::Busy: setCursor(Qt::WaitCursor); break;
    case PointerMode::Custom: setCursor(customCursor_); break;
    case PointerMode::Default: unsetCursor(); break;
    }
    // The text boxes keep a pointer of their own, which would break the busy mark over them.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->setCursor(mode == PointerMode::Busy ? Qt::WaitCursor : Qt::IBeamCursor);
}

void Form1::HoverPointer(PointerMode wanted) {
    if (pointerMode_ == PointerMode::Busy) return;
    if (pointerMode_ != wanted) setPointerMode(wanted);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        // A move that a control leaves unhandled (a button without a press) goes on to its frame
        // and the window: only the element actually under the pointer applies its rule.
        const auto* widget = static_cast<QWidget*>(watched);
        const bool onChild = event->isSinglePointEvent() &&
                             widget->childAt(static_cast<QSinglePointEvent*>(event)->position().toPoint()) != nullptr;
        if (!onChild) {
            const bool button = watched == PushButton1 || watched == PushButton2 || watched == PushButton3 ||
                                watched == PushButton5 || watched == PushButton7 || watched == options_->PushButton6;
            HoverPointer(button ? PointerMode::Custom : PointerMode::Default);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing ends the program at once, also in the middle of a run: the file in hand is dropped
    // (its temporary file removed) and no closing message follows.
    closing_ = true;
    event->accept();
}

void Form1::ApplySkin() {
    const QString sheetPath = services_.applicationFolder + QStringLiteral("/x/o.qss");
    const QFileInfo sheet(sheetPath);
    if (!sheet.isFile() || sheet.isHidden()) return;
    const QPalette theme = QApplication::palette();
    const QColor face = theme.color(QPalette::Button);
    auto paint = [&](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, face);
        // On the theme's face colour the theme's own text reads.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::WindowText, theme.color(group, QPalette::WindowText));
        p.setColor(QPalette::Base, w == this ? face : p.color(QPalette::Base));
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    paint(this);
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QGroupBox*>(w)) paint(w);
    QFile file(sheetPath);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The skin file cannot be read");
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

void Form1::SetApplicationTitle() {
    applicationTitle_ = ApplicationTitleFor(kDisplayName);
}

void Form1::Form_Load() {
    platform::Steps steps(services_.dialogs, this, platform::locations::kFormLoad);
    SampleContext samples{services_.applicationFolder, services_.store, services_.dialogs, this,
                          applicationTitle_, services_.text.windowsCodePage};

    steps.run(100, [&] { ApplySkin(); });
    const QString handPath = services_.applicationFolder + QStringLiteral("/HAND-M.CUR");
    if (steps.test(102, [&] { return platform::FileExists(handPath); })) {
        steps.run(104, [&] {
            const QPixmap hand(handPath);
            if (hand.isNull()) throw std::runtime_error("Invalid picture");
            customCursor_ = QCursor(hand, 9, 0);  // the fingertip of our hand picture
        });
    }
    if (steps.test(108, [&] { return services_.store.ReadSetting(QStringLiteral("Snapshot"), QString()).isEmpty(); }))
        steps.run(108, [&] { RecordSampleFiles(samples); });
    if (steps.test(128, [&] { return services_.store.ReadSetting(QStringLiteral("Snapshot"), QString()).isEmpty(); }))
        steps.run(128, [&] { RecordSampleFiles(samples); });
    steps.run(130, [&] {
        setWindowTitle(kDisplayName);
        setWindowIcon(ApplicationIcon());
        SetApplicationTitle();
    });
    steps.run(132, [&] { list_->SetUpColumn(); });
    steps.run(134, [&] { list_->widget()->setColumnWidth(0, 480); });
    for (int step = 136; step <= 154; step += 2) steps.run(step, [&] { options_->RestoreStep(step); });
    if (steps.test(156, [&] { return options_->Option1->isChecked(); }))
        steps.run(158, [&] { options_->Frame3->setEnabled(true); });
    else
        steps.run(160, [&] { options_->Frame3->setEnabled(false); });
    steps.run(162, [&] { options_->RestoreEncoding(); });
}

void Form1::PushButton7_Click() {
    platform::Steps steps(services_.dialogs, this, platform::locations::kClearList);
    if (steps.test(100, [&] { return !isBusy(); })) list_->Clear();
}

void Form1::PushButton3_Click() {
    platform::Steps steps(services_.dialogs, this, platform::locations::kLoadSamples);
    steps.run(100, [&] {
        SampleContext samples{services_.applicationFolder, services_.store, services_.dialogs, this,
                              applicationTitle_, services_.text.windowsCodePage};
        LoadSampleFiles(*list_, samples);
    });
}

void Form1::PushButton2_Click() {
    platform::Steps steps(services_.dialogs, this, platform::locations::kStartConverting);
    if (steps.test(100, [&] { return isConverting_; })) return;
    steps.run(102, [&] { isConverting_ = true; });

    if (steps.test(104, [&] { return list_->Count() == 0; })) {
        steps.run(156, [&] { showMessage(QStringLiteral("No files added.")); });
        steps.run(158, [&] { isConverting_ = false; });
        return;
    }
    if (steps.test(106, [&] {
            const auto o = options_->conversionOptions();
            return !(platform::FolderExists(options_->Text3->text()) || o.saveLocation == conversion::SaveLocation::BesideSource);
        })) {
        steps.run(154, [&] { showMessage(QStringLiteral("Folder does not exist. Please select another folder.")); });
        steps.run(158, [&] { isConverting_ = false; });
        return;
    }
    steps.run(108, [&] { setPointerMode(PointerMode::Busy); });

    using conversion::DelimiterChoice;
    std::string delimiter;
    const DelimiterChoice choice = options_->conversionOptions().delimiterChoice;
    const std::pair<int, DelimiterChoice> choices[] = {{110, DelimiterChoice::Comma}, {114, DelimiterChoice::CommaSpace},
                                                       {118, DelimiterChoice::Semicolon}, {122, DelimiterChoice::Tab},
                                                       {126, DelimiterChoice::OtherText}};
    for (const auto& [step, candidate] : choices) {
        if (steps.test(step, [&] { return choice == candidate; })) {
            steps.run(step + 2, [&] {
                delimiter = conversion::DelimiterText(candidate, toUtf8(options_->Text4->text()));
            });
            break;
        }
    }

    // A delimiter the output encoding cannot hold would become "?" between every two fields: said
    // before the run, which then does not start.
    const std::string delimiterProblem = conversion::DelimiterProblem(
        delimiter, conversion::OutputCodePage(options_->conversionOptions().encoding, services_.text));
    if (!delimiterProblem.empty()) {
        showMessage(QString::fromStdString(util::shownText(delimiterProblem)));
        setPointerMode(PointerMode::Default);
        isConverting_ = false;
        return;
    }

    WindowConversionEnvironment environment(
        *ProgressBar1,
        {[this] { return options_->conversionOptions(); }, [this](const QString& text) { showMessage(text); },
         [this] { return closing_; }},
        services_.text);

    std::vector<std::pair<QString, conversion::ConversionResult>> outcomes;
    int count = 0;
    steps.run(130, [&] { count = list_->Count(); });
    for (int k = 1; k <= count; ++k) {
        QString path;
        steps.run(132, [&] { path = list_->Text(k); });
        steps.run(134, [&] { ProgressBar1->setValue(qRound(static_cast<double>(k) / list_->Count() * 100.0)); });
        steps.run(136, [&] {
            ProgressBar1->setFormat(QStringLiteral("Processing: ") +
                                    QString::fromStdString(util::shownText(conversion::GetFileName(toUtf8(path)))));
        });
        try {
            // Step 138. Rate-limited like the pump per record: a pump per file would cost a repaint
            // per file, more than a small table's whole conversion.
            environment.pumpEvents();
        } catch (const conversion::ConversionCancelled&) {
            return;
        }
        steps.run(140, [&] { setPointerMode(PointerMode::Busy); });
        steps.run(142, [&] {
            const bool quotes = options_->Check1->isChecked();
            const std::string source = toUtf8(path);
            outcomes.emplace_back(path, conversion::CreateCSVFromDBF(source, delimiter, conversion::GetFileName(source),
                                                                     quotes, environment));
        });
        if (closing_) return;  // the window is gone: the program ends without a closing message
    }
    steps.run(146, [&] { setPointerMode(PointerMode::Default); });
    steps.run(148, [&] { ProgressBar1->setValue(0); });
    steps.run(150, [&] { ProgressBar1->setFormat(QStringLiteral("Progress Bar")); });
    steps.run(152, [&] {
        // "Done." alone when every file converted with nothing to report; otherwise what failed and
        // why, and what converted with warnings.
        ShowClosingMessage(services_.dialogs, this, ClosingMessageFor(outcomes), applicationTitle_);
    });
    steps.run(158, [&] { isConverting_ = false; });
}

}  // namespace corvane::shell
