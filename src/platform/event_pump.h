#pragma once

#include <chrono>

// Lets waiting window events through during long work on the window's own thread, at most every few
// milliseconds: the window repaints smoothly and answers the user, and calling it often costs next
// to nothing.
namespace corvane::platform {

class EventPump {
public:
    // The last pump is a few milliseconds old.
    bool due() const;
    // Pumps when due.
    void pump() {
        if (due()) pumpNow();
    }
    // Pumps now, whatever the time since the last pump.
    void pumpNow();

private:
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace corvane::platform
