/*
 * Throttles event processing: pumpNow handles the waiting events and stamps the time, and due
 * compares that stamp with a 15 ms interval.
 */
#include "platform/event_pump.h"

#include <QCoreApplication>

namespace corvane::platform {

namespace {
constexpr auto kPumpInterval = std::chrono::milliseconds(15);
}

bool EventPump::due() const { return std::chrono::steady_clock::now() - last_ >= kPumpInterval; }

void EventPump::pumpNow() {
    QCoreApplication::processEvents();
    last_ = std::chrono::steady_clock::now();
}

}  // namespace corvane::platform
