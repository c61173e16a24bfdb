#pragma once

namespace corvane::conversion {

// How many of this process's threads are converting at the moment, against the cores there are, so
// that a table takes a helper thread only for a core nobody uses: two tables converting on two cores
// must not each start helpers that fight over the same cores.
class BusyCore {
public:
    BusyCore();   // counts the calling conversion (or a helper being started) as busy
    ~BusyCore();
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;
};

// The cores there are.
int coreCount();
// Cores no converting thread uses now.
int idleCores();
// True when more threads convert than there are cores: a helper then leaves its work to the others.
bool coresOverbooked();

}  // namespace corvane::conversion
