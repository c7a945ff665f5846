#pragma once
// The worker threads of the pages. Every exchange a page starts with its
// meter runs on a TBaseFrameThread: the page makes the worker on the window
// thread (which takes the node of the running operation, its meter and the
// operation's flags, and gives the meter a DLMS client when it has none),
// starts it with TFramePage::StartWorker, and the worker runs Execute on its
// own thread. Execute talks to the meter's client and decodes into its own
// copies; it changes the page's rows and the meter's data only inside
// Synchronize, which runs a step on the window thread and waits for it.
// Between steps it tests StopRequested.
//
// Whatever Execute raises is logged ("-ERROR- message" in red, or the break
// text in black after a stop or for an empty message) and the worker ends
// normally: its end, on the window thread, clears the page's thread field,
// lets the meter go and sends the end message (a QEvent of type 1054) to
// the page host's receiver, which moves the main window's walk on. The
// thread object deletes itself afterwards, once its thread has ended.
//
// When the page goes away while its worker runs, the page stops the worker,
// cancels the calls it waits in (Synchronize then raises the stop) and waits
// for it; no end message is sent then. QtCore only.

#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Frame_host.h"
#include "User_frame_worker.h"

class TDLMS;
class TFramePage;
class TMeterNode;
class TProfileElement;

// The end message of a page worker.
constexpr QEvent::Type kFrameEndEvent = static_cast<QEvent::Type>(1054);

class TBaseFrameThread : public QThread {
    Q_OBJECT
public:
    enum class TSide { Read, Write };

    // Made on the window thread by the page, which then starts it with
    // TFramePage::StartWorker. The page's active node and its meter are
    // taken now; with needsClient the meter gets a DLMS client when it has
    // none (a failure to make one is raised from the worker).
    TBaseFrameThread(TFramePage* frame, TSide side, bool needsClient = true);
    ~TBaseFrameThread() override;

    TFramePage* const Frame;
    const TSide Side;
    // The node of the operation and its meter (may be null).
    TMeterNode* const Node;
    TProfileElement* const Profile;
    // The flags of the operation as they were when the worker was made.
    const TOperationFlags Flags;

    // ---- on the window thread
    // The meter's client for the page's rows (null without one).
    TDLMS* Client() const;
    // Sets the client's stop request and asks the thread to end.
    virtual void Abort();
    // Cancels the waiting calls; from now on Synchronize raises the stop
    // and nothing reaches the page or the main window.
    void CancelCalls();

    // ---- on the worker thread
    // Runs step on the window thread and returns when it has run; what it
    // raises is raised here. Raises the stop (an empty message) once the
    // calls were cancelled.
    void Synchronize(const std::function<void()>& step);
    // Queues step for the window thread without waiting (dropped after the
    // calls were cancelled).
    void Queue(std::function<void()> step);
    // The thread was asked to end (Abort).
    bool Terminated() const { return isInterruptionRequested(); }
    // Terminated, or the page's break flag.
    bool StopRequested() const;
    // Raises the stop when StopRequested.
    void CheckStop() const;
    // The control a page's read or write procedure takes: Synchronize, the
    // stop request, the repaint, and the operation's flags.
    TFrameRunControl RunControl();

    // Hands the result just read to the window (descendants; base: nothing).
    virtual void UpdateData() {}
    // Repaints the page (window thread).
    virtual void InvalidateView();

    // A log line from the worker (queued to the window).
    static void Log(const std::string& text, uint32_t colour);
    // How a failure that ended the work is logged (see above).
    void LogFailure(const std::string& message, bool isException) const;

protected:
    // The work. The base does nothing.
    virtual void Execute() {}

private slots:
    // On the window thread: the calls and queued steps waiting for it.
    // Queued by name, so that nothing the worker wrote travels in Qt's
    // event (the handover goes through this object's own lock).
    void RunCalls();
    void RunQueued();
    // On the window thread, after run() has returned: waits for the thread's
    // end and deletes the object.
    void Dispose();

private:
    friend class TFramePage;
    void run() final;
    void End();
    // On the window thread: the page's field cleared, the meter let go (once).
    void Detach();
    void ReleaseMeter();

    struct TCall;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::shared_ptr<TCall>> pending_;
    std::vector<std::function<void()>> queued_;
    bool cancelled_ = false;
    bool detached_ = false;
    bool meterReleased_ = false;
    std::string clientError_;  // the client could not be made
};

// Connects the active node's meter, or disconnects it when its port is open.
class TBaseFrameConnectThread : public TBaseFrameThread {
    Q_OBJECT
public:
    explicit TBaseFrameConnectThread(TFramePage* frame) : TBaseFrameThread(frame, TSide::Read) {}

protected:
    void Execute() override;
};

// Disconnects the active node's meter when its port is open.
class TBaseFrameDisconnectThread : public TBaseFrameThread {
    Q_OBJECT
public:
    explicit TBaseFrameDisconnectThread(TFramePage* frame) : TBaseFrameThread(frame, TSide::Read, false) {}

protected:
    void Execute() override;
};

// Whether a worker or a release of the meter's client runs (window thread).
bool IsMeterBusy(const TProfileElement* profile);
