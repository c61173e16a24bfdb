#pragma once

#include <exception>
#include <utility>

#include <QString>

#include "platform/dialogs.h"

class QWidget;

namespace corvane::platform {

inline const QString kSupportAddress = QStringLiteral("support@corvane.app");

// The text of the "Application Error" box: the failure, where it happened, and the request.
QString ApplicationErrorText(const QString& description, const QString& location, int line);

// Shows the one error report of the program: OK only, warning icon, title "Application Error".
void ReportApplicationError(Dialogs& dialogs, QWidget* owner, const QString& description,
                            const QString& location, int line);

// Runs a procedure's numbered steps. A step that fails is reported with the procedure's location
// and the step's number, and the procedure carries on with the next step; a test whose evaluation
// fails counts as passed, so the steps it guards run.
class Steps {
public:
    Steps(Dialogs& dialogs, QWidget* owner, QString location)
        : dialogs_(dialogs), owner_(owner), location_(std::move(location)) {}

    template <typename Body>
    void run(int number, Body&& body) {
        try {
            std::forward<Body>(body)();
        } catch (...) {
            report(number, std::current_exception());
        }
    }

    template <typename Predicate>
    bool test(int number, Predicate&& predicate) {
        try {
            return std::forward<Predicate>(predicate)();
        } catch (...) {
            report(number, std::current_exception());
            return true;
        }
    }

    const QString& location() const { return location_; }

private:
    void report(int number, std::exception_ptr failure);

    Dialogs& dialogs_;
    QWidget* owner_;
    QString location_;
};

// Location texts of the procedures that report.
namespace locations {
inline const QString kFormLoad = QStringLiteral("in Tarnwick2021/08/31.Form1.Form_Load ");
inline const QString kAddFiles = QStringLiteral("in Tarnwick2021/08/31.Form1.PushButton1_Click ");
inline const QString kStartConverting = QStringLiteral("in Tarnwick2021/08/31.Form1.PushButton2_Click ");
inline const QString kLoadSamples = QStringLiteral("in Tarnwick2021/08/31.Form1.PushButton3_Click ");
inline const QString kAddFolder = QStringLiteral("in Tarnwick2021/08/31.Form1.PushButton5_Click ");
inline const QString kOutputFolder = QStringLiteral("in Tarnwick2021/08/31.Form1.PushButton6_Click ");
inline const QString kClearList = QStringLiteral("in Tarnwick2021/08/31.Form1.PushButton7_Click ");
inline const QString kFolderWalk = QStringLiteral("in Brisendel2021/08/31.AddFolder.GetSubDirectories2016 ");
}  // namespace locations

}  // namespace corvane::platform
