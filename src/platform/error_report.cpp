/*
 * Builds and shows the program's "Application Error" box, and gives Steps the path it takes when a
 * step or test throws. The exception becomes a description, and that description goes with the
 * step number and the procedure's location to a warning box with only an OK button.
 */
#include "platform/error_report.h"

#include <stdexcept>

#include "util/shown_text.h"

namespace corvane::platform {

QString ApplicationErrorText(const QString& description, const QString& location, int line) {
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") + QString::number(line) +
           QStringLiteral("\r\rPlease email screenshot of this message to ") + kSupportAddress;
}

void ReportApplicationError(Dialogs& dialogs, QWidget* owner, const QString& description,
                            const QString& location, int line) {
    dialogs.message(owner, ApplicationErrorText(description, location, line), QStringLiteral("Application Error"),
                    platform::MessageIcon::Warning);
}

void Steps::report(int number, std::exception_ptr failure) {
    QString description = QStringLiteral("Unknown failure");
    try {
        // Rethrowing the stored exception is how its type is recovered; anything not derived from
        // std::exception keeps "Unknown failure".
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // The failure may quote a table's text: its control characters are written out.
        description = QString::fromStdString(util::shownText(e.what()));
    } catch (...) {
    }
    ReportApplicationError(dialogs_, owner_, description, location_, number);
}

}  // namespace corvane::platform
