/*
 * Gathers log lines and activity steps from any thread and hands them out as signals on the host's
 * own thread. A line reported on that thread is emitted at once; others are queued under
 * queueMutex_, and a queued DeliverLines or DeliverSteps call drains the queue in order. A
 * separate mutex_ guards the network serial server endpoints and the serial port table, which the
 * window sets and other threads read. TActivityIndicator turns each step into one character of a
 * spinning caption.
 */
#include "Main_host.h"

#include <QThread>

namespace {

// Four em dashes (U+2014), four backslashes, four vertical bars, four slashes.
const char* const kActivityChars[16] = {"\u2014", "\u2014", "\u2014", "\u2014", "\\", "\\", "\\", "\\",
                                        "|",      "|",      "|",      "|",      "/",  "/",  "/",  "/"};

}  // namespace

void TActivityIndicator::Step(int step) {
    if (step == static_cast<int>(Activity::Clear)) {
        Caption.clear();
        return;
    }
    // Tag & 15 cycles through the 16 entries, so each character shows for four steps. For example,
    // Tag 5 gives a backslash and Tag 16 wraps back to index 0. Clear empties the caption without
    // resetting Tag.
    Caption = kActivityChars[Tag & 15];
    ++Tag;
}

TMainHost::TMainHost(QObject* parent) : QObject(parent) {
    // These defaults hold until SetTibenServers replaces them.
    tiben_[0] = TibenEndpoint{"127.0.0.1", 10003, 20000};
    tiben_[1] = TibenEndpoint{"127.0.0.1", 10003, 30000};
}

TMainHost::~TMainHost() {
    // Waits for a call of another thread still posting its line or step.
    std::lock_guard<std::mutex> lock(queueMutex_);
}

void TMainHost::ReportMessage(const std::string& text, uint32_t colour, int kind) {
    try {
        TReportMessage m = TReportMessage::Make(text, colour, kind);
        // Lines emitted directly here can overtake lines from other threads that are still queued.
        if (QThread::currentThread() == thread()) {
            emit LineReady(m);
            return;
        }
        std::lock_guard<std::mutex> lock(queueMutex_);
        lines_.push_back(std::move(m));
        // Posted under the lock, which the destructor takes: no call from
        // another thread is still inside this object when it goes.
        QMetaObject::invokeMethod(this, "DeliverLines", Qt::QueuedConnection);
    } catch (...) {
        // A log line never fails its caller.
    }
}

void TMainHost::SignalActivity(Activity step) {
    try {
        // Steps are always queued, even when called from the host's own thread.
        std::lock_guard<std::mutex> lock(queueMutex_);
        steps_.push_back(static_cast<int>(step));
        QMetaObject::invokeMethod(this, "DeliverSteps", Qt::QueuedConnection);
    } catch (...) {
    }
}

// Each posted call drains the whole queue, so later calls find it empty and return. The lock is
// released before each emit, so a slot that reports or signals again does not deadlock on the
// non-recursive mutex.
void TMainHost::DeliverLines() {
    for (;;) {
        TReportMessage m;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (lines_.empty()) return;
            m = std::move(lines_.front());
            lines_.pop_front();
        }
        emit LineReady(m);
    }
}

void TMainHost::DeliverSteps() {
    for (;;) {
        int step = 0;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            if (steps_.empty()) return;
            step = steps_.front();
            steps_.pop_front();
        }
        emit ActivityStep(step);
    }
}

TibenEndpoint TMainHost::TibenServer(int set) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set 2 selects the second endpoint, and any other value selects the first.
    return tiben_[set == 2 ? 1 : 0];
}

std::string TMainHost::SerialDevicePath(int comNumber) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = comPorts_.find(comNumber);
        if (it != comPorts_.end()) return it->second;
    }
    // Numbers missing from the table fall back to the default path, computed outside the lock.
    return DefaultSerialDevicePath(comNumber);
}

void TMainHost::SetTibenServers(const TibenEndpoint& first, const TibenEndpoint& second) {
    std::lock_guard<std::mutex> lock(mutex_);
    tiben_[0] = first;
    tiben_[1] = second;
}

void TMainHost::SetComPorts(std::map<int, std::string> table) {
    std::lock_guard<std::mutex> lock(mutex_);
    comPorts_ = std::move(table);
}
