/*
 * Stands between the conversion engine and the main window: setProgressText only stores the text,
 * pumpEvents calls pumpNow only when the pump is due, and pumpNow shows the latest text once per
 * change and lets events through.
 */
#include "shell/window_conversion_environment.h"

#include <QProgressBar>

namespace corvane::shell {

WindowConversionEnvironment::WindowConversionEnvironment(QProgressBar& bar, Hooks hooks, conversion::TextSettings text)
    : bar_(bar), hooks_(std::move(hooks)), text_(std::move(text)) {}

void WindowConversionEnvironment::setProgressText(std::string_view text) {
    progress_.assign(text);
    progressChanged_ = true;
}

void WindowConversionEnvironment::pumpEvents() {
    if (pump_.due()) pumpNow();
}

void WindowConversionEnvironment::pumpNow() {
    if (progressChanged_) {
        bar_.setFormat(QString::fromUtf8(progress_.data(), static_cast<qsizetype>(progress_.size())));
        progressChanged_ = false;
    }
    pump_.pumpNow();
    // Checked after the pump, so a close let through by this very pump stops the conversion at
    // once by unwinding the engine.
    if (hooks_.closing && hooks_.closing()) throw conversion::ConversionCancelled();
}

void WindowConversionEnvironment::showMessage(std::string_view text) {
    hooks_.showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace corvane::shell
