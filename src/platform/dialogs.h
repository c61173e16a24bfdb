#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

namespace corvane::platform {

enum class MessageIcon { None, Warning };

// Every box, question and chooser the window shows goes through here, so tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message with an OK button only.
    virtual void message(QWidget* owner, const QString& text, const QString& title, MessageIcon icon = MessageIcon::None) = 0;
    // A message with an OK button only and no icon, with a longer text behind its "Show Details" button.
    virtual void messageWithDetails(QWidget* owner, const QString& text, const QString& details, const QString& title) = 0;
    // A question with Yes and No buttons and no icon; true for Yes.
    virtual bool question(QWidget* owner, const QString& text, const QString& title) = 0;
    // A one-line input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(QWidget* owner, const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    // The multi-select file-open dialog; the chosen paths, empty when cancelled.
    virtual QStringList openFiles(QWidget* owner, const QString& title, const QString& filter) = 0;
    // A folder chooser for existing folders; the chosen folder, empty when cancelled.
    virtual QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) = 0;
    // Opens a folder in the desktop's file manager.
    virtual void openFolder(const QString& folder) = 0;
};

// The real thing: QMessageBox, QInputDialog, QFileDialog, QDesktopServices.
class QtDialogs final : public Dialogs {
public:
    void message(QWidget* owner, const QString& text, const QString& title, MessageIcon icon) override;
    void messageWithDetails(QWidget* owner, const QString& text, const QString& details, const QString& title) override;
    bool question(QWidget* owner, const QString& text, const QString& title) override;
    std::optional<QString> inputBox(QWidget* owner, const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    QStringList openFiles(QWidget* owner, const QString& title, const QString& filter) override;
    QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
    void openFolder(const QString& folder) override;
};

}  // namespace corvane::platform
