#pragma once

#include <memory>
#include <vector>

#include <QCursor>
#include <QString>
#include <QWidget>

#include "conversion/conversion_environment.h"

class QProgressBar;
class QPushButton;

namespace corvane::platform {
class Dialogs;
}
namespace corvane::settings {
class OptionsPanel;
class SettingsStore;
}  // namespace corvane::settings
namespace corvane::filelist {
class FileDrop;
class FileList;
struct WalkContext;
}

namespace corvane::shell {

// The one main window: the input list, the buttons, the options panel, the progress bar.
class Form1 : public QWidget {
    Q_OBJECT
public:
    enum class PointerMode { Default = 0, Busy = 11, Custom = 99 };

    struct Services {
        settings::SettingsStore& store;
        platform::Dialogs& dialogs;
        QString applicationFolder;      // where Samples, HAND-M.CUR, drag.ico and x/o.qss are looked for
        conversion::TextSettings text;  // locale and code pages for the conversion
    };

    explicit Form1(Services services, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: skin, pointer, samples record, caption, icon, title, list column, options restored.
    void Form_Load();

    // The files and folders named on the command line go into the list as a drop of them would put
    // them (a folder's tree, in the order given); a relative path is taken from the current folder.
    // The arguments are the bytes the system gave, so a name that is no text can be named as such.
    void AddArguments(const QList<QByteArray>& arguments);

    // Commands.
    void PushButton1_Click();  // Add DBF Files
    void PushButton2_Click();  // Start Converting
    void PushButton5_Click();  // Add All DBF Files In Folder
    void PushButton6_Click();  // "...": the output folder
    void PushButton3_Click();  // Load Sample/Example Files
    void PushButton7_Click();  // Clear List

    const QString& applicationTitle() const { return applicationTitle_; }
    PointerMode pointerMode() const { return pointerMode_; }
    void setPointerMode(PointerMode mode);
    bool isBusy() const { return pointerMode_ == PointerMode::Busy; }
    bool isConverting() const { return isConverting_; }

    filelist::FileList& list() { return *list_; }
    settings::OptionsPanel& options() { return *options_; }
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton7 = nullptr;

    // The title's rule: cut the name before its last blank, again while longer than 40 characters; a
    // name without a blank stays whole.
    static QString ApplicationTitleFor(const QString& displayName);
    // Where a window of this size opens: centred on the available area, and inside it as far as
    // the size allows.
    static QPoint PlaceInside(QSize window, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplySkin();
    void SetApplicationTitle();
    void HoverPointer(PointerMode wanted);
    QPushButton* makeButton(const QString& name, const QString& caption, int left, int top, int width, int height);
    void showMessage(const QString& text);
    // What the folder walks of this window need: its error report, its yields, its closing.
    filelist::WalkContext walkContext();

    Services services_;
    std::unique_ptr<filelist::FileList> list_;
    std::unique_ptr<settings::OptionsPanel> options_;
    filelist::FileDrop* drop_ = nullptr;
    QString applicationTitle_;
    PointerMode pointerMode_ = PointerMode::Default;
    QCursor customCursor_;
    bool isConverting_ = false;
    bool closing_ = false;
};

}  // namespace corvane::shell
