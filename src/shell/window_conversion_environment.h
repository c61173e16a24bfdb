#pragma once

#include <functional>
#include <string>

#include <QString>

#include "conversion/conversion_environment.h"
#include "platform/event_pump.h"

class QProgressBar;

namespace corvane::shell {

// The main window as the conversion engine sees it. The progress text is kept per record but shown,
// and pending events let through, at most every few milliseconds: the window repaints smoothly and a
// record costs next to nothing.
class WindowConversionEnvironment final : public conversion::ConversionEnvironment {
public:
    struct Hooks {
        std::function<conversion::ConversionOptions()> options;
        std::function<void(const QString&)> showMessage;
        std::function<bool()> closing;  // the window is being closed: stop the file in hand
    };
    WindowConversionEnvironment(QProgressBar& bar, Hooks hooks, conversion::TextSettings text);

    conversion::ConversionOptions conversionOptions() override { return hooks_.options(); }
    const conversion::TextSettings& textSettings() override { return text_; }
    void setProgressText(std::string_view text) override;
    void pumpEvents() override;
    void showMessage(std::string_view text) override;

private:
    // Shows the progress text and lets pending events through; throws when the window is closing.
    void pumpNow();

    QProgressBar& bar_;
    Hooks hooks_;
    conversion::TextSettings text_;
    std::string progress_;
    bool progressChanged_ = false;
    platform::EventPump pump_;
};

}  // namespace corvane::shell
