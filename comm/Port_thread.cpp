/*
 * Implements the deadline-bounded poll, the eventfd wake event and the start and stop of a port
 * thread. A port thread waits in poll() on its wake descriptor beside a device. Stop and the
 * destructor set the terminated flag before signalling, so the woken thread sees the request when
 * it next checks Terminated().
 */
#include "Port_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

int MillisecondsUntil(TPortClock::time_point deadline) {
    if (deadline == TPortClock::time_point::max()) return -1;
    const auto now = TPortClock::now();
    if (deadline <= now) return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    // Rounding up keeps a wait from ending early: 1500 µs left gives (1500 + 999) / 1000 = 2 ms,
    // and 1 µs left gives 1 ms instead of a zero-time poll.
    const int64_t ms = (us + 999) / 1000;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

int PollUntil(pollfd* fds, nfds_t count, TPortClock::time_point deadline) {
    for (;;) {
        const int r = poll(fds, count, MillisecondsUntil(deadline));
        // After EINTR the loop asks MillisecondsUntil again, so the restarted poll waits only for
        // the time still left.
        if (r >= 0 || errno != EINTR) return r;
    }
}

TWakeEvent::TWakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TWakeEvent::~TWakeEvent() {
    if (fd_ >= 0) close(fd_);
}

void TWakeEvent::Signal() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // A full counter (EAGAIN) is already readable: nothing is lost.
    ssize_t r = write(fd_, &one, sizeof one);
    (void)r;
}

void TWakeEvent::Clear() {
    if (fd_ < 0) return;
    uint64_t value;
    ssize_t r = read(fd_, &value, sizeof value);
    (void)r;
}

TPortThread::~TPortThread() {
    // Derived classes stop the thread in their destructors; this is the last
    // guard so that no joinable thread is ever destroyed.
    if (thread_.joinable()) {
        terminated_.store(true, std::memory_order_release);
        wake_.Signal();
        thread_.join();
    }
}

bool TPortThread::Start() {
    if (!wake_.Valid() || thread_.joinable()) return false;
    terminated_.store(false, std::memory_order_release);
    try {
        thread_ = std::thread([this] { Execute(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void TPortThread::Stop() {
    terminated_.store(true, std::memory_order_release);
    wake_.Signal();
    if (thread_.joinable()) thread_.join();
}
