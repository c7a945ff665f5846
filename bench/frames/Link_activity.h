#pragma once
// What the load-profile page benchmarks time a read against: the moment the
// link read its last frame, noted from the link's activity signal.
#include <atomic>
#include <chrono>

#include "Host.h"

namespace bench_link {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Notes when the link read its last frame.
class ActivityHost : public NullHost {
public:
    void SignalActivity(Activity step) override {
        if (step == Activity::BlockReceived) lastFrame_.store(Clock::now().time_since_epoch().count());
    }
    Clock::time_point LastFrame() const { return Clock::time_point(Clock::duration(lastFrame_.load())); }

private:
    std::atomic<Clock::rep> lastFrame_{0};
};

}  // namespace bench_link
