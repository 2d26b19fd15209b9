#pragma once
// The SPV download's window and the moment it was read, from which its start moves forward as the
// run goes on, so that every page is asked within ANAF's 60 days by ANAF's own clock.

#include "workbench/u_fMorlidex_Fact.h"

#include <chrono>

class TfProcAnaf;

class SpvClock {
public:
    using SpvWindow = TfMorlidex_Fact::SpvWindow;

    // Reads the time service; a service that fails or gives no reading leaves the window to the
    // local clock. The time counts from just before the request, so a slow answer moves the start.
    static SpvClock read(TfProcAnaf &anaf);

    // The window to ask with now.
    SpvWindow current() const;

    // Takes the fresh reading's start and base; the end stays, so that no message made meanwhile
    // shifts the pages, unless the fresh reading puts it in ANAF's future.
    void retake(const SpvClock &fresh);

private:
    SpvWindow window_;
    std::chrono::steady_clock::time_point steadyBase_;
    std::chrono::system_clock::time_point wallBase_;
};
