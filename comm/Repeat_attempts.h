#pragma once
// The repeat loop of the link layer and the client: one attempt after the
// other until one succeeds or a failure may not be repeated.

#include <cstdint>

#include "Exception.h"

// The number of attempts a repeat setting stands for: 0 or less means one.
constexpr int AttemptCount(int32_t setting) { return setting > 0 ? setting : 1; }

// Runs attempt() until it returns, at most AttemptCount(setting) times. A
// failure is raised as it stands when it is the user's stop, when
// mayRepeat(e) refuses it, or when no attempt is left; otherwise
// onRepeat(e, next, attempts) runs before the next attempt, whose number
// (from 2) it is given with the number of attempts.
template <class Attempt, class MayRepeat, class OnRepeat>
void RepeatAttempts(int32_t setting, Attempt&& attempt, MayRepeat&& mayRepeat, OnRepeat&& onRepeat) {
    const int attempts = AttemptCount(setting);
    for (int done = 1;; ++done) {
        try {
            attempt();
            return;
        } catch (const Exception& e) {
            if (e.IsAbort() || !mayRepeat(e) || done >= attempts) throw;
            onRepeat(e, done + 1, attempts);
        }
    }
}
