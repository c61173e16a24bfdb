#include "shell/window_conversion_environment.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace corvane::shell {

namespace {
constexpr auto kPumpInterval = std::chrono::milliseconds(15);
}

WindowConversionEnvironment::WindowConversionEnvironment(QProgressBar& bar, Hooks hooks, conversion::TextSettings text)
    : bar_(bar), hooks_(std::move(hooks)), text_(std::move(text)) {}

void WindowConversionEnvironment::setProgressText(std::string_view text) {
    progress_.assign(text);
    progressChanged_ = true;
}

void WindowConversionEnvironment::pumpEvents() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump_ < kPumpInterval) return;
    pumpNow();
}

void WindowConversionEnvironment::pumpNow() {
    if (progressChanged_) {
        bar_.setFormat(QString::fromUtf8(progress_.data(), static_cast<qsizetype>(progress_.size())));
        progressChanged_ = false;
    }
    QCoreApplication::processEvents();
    lastPump_ = std::chrono::steady_clock::now();
    if (hooks_.closing && hooks_.closing()) throw conversion::ConversionCancelled();
}

void WindowConversionEnvironment::showMessage(std::string_view text) {
    hooks_.showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace corvane::shell
