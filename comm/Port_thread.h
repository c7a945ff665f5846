#pragma once
// Building blocks of the ports' reader and writer threads: a wake-up event
// (eventfd) that a poll() can wait on beside a device or socket, a thread
// base with a stop request, and poll() bounded by a deadline.

#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

using TPortClock = std::chrono::steady_clock;

// Milliseconds from now until the deadline, rounded up, at least 0; -1 for
// the "no deadline" value TPortClock::time_point::max().
int MillisecondsUntil(TPortClock::time_point deadline);

// poll() that restarts after EINTR and returns at the deadline at the latest.
// Returns poll's result: > 0 ready, 0 deadline reached, -1 failure.
int PollUntil(pollfd* fds, nfds_t count, TPortClock::time_point deadline);

// An eventfd used as a level-triggered wake-up flag: Signal makes it readable,
// Clear empties it.
class TWakeEvent {
public:
    TWakeEvent();
    ~TWakeEvent();
    TWakeEvent(const TWakeEvent&) = delete;
    TWakeEvent& operator=(const TWakeEvent&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Signal();
    void Clear();

private:
    int fd_;
};

// A thread of a port. Start runs Execute on a new thread; Stop asks it to end,
// wakes it and joins it. The owner must call Stop before the derived object
// is destroyed (the derived destructors do so).
class TPortThread {
public:
    TPortThread() = default;
    virtual ~TPortThread();
    TPortThread(const TPortThread&) = delete;
    TPortThread& operator=(const TPortThread&) = delete;

    // False when the wake-up event or the thread cannot be created.
    bool Start();
    void Stop();
    // Makes the thread's next (or current) wait return.
    void Wake() { wake_.Signal(); }

protected:
    virtual void Execute() = 0;
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
    int WakeFd() const { return wake_.Fd(); }
    void ClearWake() { wake_.Clear(); }

private:
    TWakeEvent wake_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
};
