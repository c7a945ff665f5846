#pragma once
// The main window's side of the core's host interface. Log lines are stamped
// in the calling thread and handed to the window thread in the order of the
// calls (a line of the window thread itself is handled at once); the trace
// switches are atomics any thread may read; activity steps are always
// posted, so that no caller ever waits for the window; the network serial
// server endpoints and the serial port table are set at start-up. QtCore only.

#include <QObject>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Host.h"
#include "Log_model.h"

// The activity indicator: 16 characters (four em dashes, backslashes,
// vertical bars and slashes), each shown for four steps.
struct TActivityIndicator {
    int Tag = 0;
    std::string Caption;
    // A step other than Clear advances it; Clear empties the caption and
    // keeps the count.
    void Step(int step);
};

class TMainHost : public QObject, public IHost {
    Q_OBJECT
public:
    explicit TMainHost(QObject* parent = nullptr);
    ~TMainHost() override;

    void ReportMessage(const std::string& text, uint32_t colour, int kind) override;
    bool IsTraceDLMS() const override { return traceDlms_.load(std::memory_order_acquire); }
    bool IsTraceHDLC() const override { return traceHdlc_.load(std::memory_order_acquire); }
    void SignalActivity(Activity step) override;
    TibenEndpoint TibenServer(int set) const override;
    std::string SerialDevicePath(int comNumber) const override;

    void SetTraceDLMS(bool on) { traceDlms_.store(on, std::memory_order_release); }
    void SetTraceHDLC(bool on) { traceHdlc_.store(on, std::memory_order_release); }
    void SetTibenServers(const TibenEndpoint& first, const TibenEndpoint& second);
    // COM number -> device path; numbers not in the table use /dev/ttyS(n-1).
    void SetComPorts(std::map<int, std::string> table);

signals:
    // On the window thread, in the order of the calls.
    void LineReady(const TReportMessage& message);
    void ActivityStep(int step);

private slots:
    // On the window thread: the lines and steps other threads queued. They
    // travel through this object's lock; the queued call carries nothing.
    void DeliverLines();
    void DeliverSteps();

private:
    std::atomic<bool> traceDlms_{false};
    std::atomic<bool> traceHdlc_{false};
    mutable std::mutex mutex_;
    std::mutex queueMutex_;
    std::deque<TReportMessage> lines_;
    std::deque<int> steps_;
    TibenEndpoint tiben_[2];
    std::map<int, std::string> comPorts_;
};
