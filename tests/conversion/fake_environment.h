#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion_environment.h"

namespace corvane::testing {

// Records what a conversion tells its front end, and answers with fixed options.
class FakeEnvironment : public conversion::ConversionEnvironment {
public:
    conversion::ConversionOptions options;
    conversion::TextSettings text;
    std::vector<std::string> progressTexts;
    std::vector<std::string> messages;
    int pumps = 0;
    int cancelAfterPumps = -1;  // throw ConversionCancelled on that pump
    std::function<void()> onPump;  // what else happens while events are let through

    FakeEnvironment() { text.locale = conversion::TextLocale::fromName("en_US"); }

    conversion::ConversionOptions conversionOptions() override { return options; }
    const conversion::TextSettings& textSettings() override { return text; }
    void setProgressText(std::string_view t) override { progressTexts.emplace_back(t); }
    void pumpEvents() override {
        if (onPump) onPump();
        if (++pumps == cancelAfterPumps) throw conversion::ConversionCancelled();
    }
    void showMessage(std::string_view m) override { messages.emplace_back(m); }
};

}  // namespace corvane::testing
