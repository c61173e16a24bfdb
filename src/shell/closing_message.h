#pragma once

#include <utility>
#include <vector>

#include <QString>

#include "conversion/create_csv.h"
#include "platform/dialogs.h"

namespace corvane::shell {

// What the run's closing box says: `text` in the box, and `details` (empty when nothing more) behind
// its "Show Details" button.
struct ClosingMessage {
    QString text;
    QString details;
};

// "Done." alone when every table converted with nothing to report. Otherwise "Done.", an empty line,
// how many converted, the tables that failed with their reasons, outputs written by several tables,
// and every converted table's warnings. A long list is summed up in the box and given whole in the
// details.
// A table's text in it has its control characters written out; a line too long for the box is cut
// short there (whole in the details), and a long word gets break opportunities so it wraps.
ClosingMessage ClosingMessageFor(const std::vector<std::pair<QString, conversion::ConversionResult>>& outcomes);

// Shows the closing box: a plain message, or one with "Show Details" when there are details.
void ShowClosingMessage(platform::Dialogs& dialogs, QWidget* owner, const ClosingMessage& message, const QString& title);

}  // namespace corvane::shell
