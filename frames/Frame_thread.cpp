// The page workers: the synchronised calls, the failure logging, the end,
// and the connect and disconnect workers of the page base.

#include "Frame_thread.h"

#include <QCoreApplication>
#include <map>

#include "Client_release.h"
#include "Dlms.h"
#include "Exception.h"
#include "Frame_page.h"
#include "Host.h"
#include "Language.h"
#include "Meter_tree.h"
#include "Page_run.h"

namespace {

// Window thread only: the workers running per meter.
std::map<const TProfileElement*, int> gBusyMeters;

TProfileElement* ProfileOf(const TMeterNode* node) { return node ? node->Data.Profile : nullptr; }

}  // namespace

bool IsMeterBusy(const TProfileElement* profile) {
    if (!profile) return false;
    return gBusyMeters.count(profile) != 0 || IsReleasing(profile);
}

// A call waiting for the window thread.
struct TBaseFrameThread::TCall {
    enum class TState { Pending, Running, Done, Cancelled };
    const std::function<void()>* Step = nullptr;
    TState State = TState::Pending;
    std::exception_ptr Error;
};

TBaseFrameThread::TBaseFrameThread(TFramePage* frame, TSide side, bool needsClient)
    : Frame(frame),
      Side(side),
      Node(frame ? frame->ActiveNode : nullptr),
      Profile(ProfileOf(frame ? frame->ActiveNode : nullptr)),
      Flags(PageHost().OperationFlags()) {
    if (Profile) {
        ++gBusyMeters[Profile];
        if (needsClient) {
            try {
                PageClient(*Profile);
            } catch (const std::exception& e) {
                clientError_ = e.what();
                if (clientError_.empty()) clientError_ = Translate("Common/UndefinedExceptionText");
            }
        }
    }
}

TBaseFrameThread::~TBaseFrameThread() {
    // A worker that never ran (or whose page let it go) still lets its meter go.
    ReleaseMeter();
}

void TBaseFrameThread::ReleaseMeter() {
    if (meterReleased_ || !Profile) return;
    meterReleased_ = true;
    auto it = gBusyMeters.find(Profile);
    if (it != gBusyMeters.end() && --it->second <= 0) gBusyMeters.erase(it);
}

TDLMS* TBaseFrameThread::Client() const { return Profile ? Profile->DLMS.get() : nullptr; }

void TBaseFrameThread::Abort() {
    try {
        if (TDLMS* client = Client()) client->SetAbort(true);
    } catch (...) {
    }
    requestInterruption();
}

void TBaseFrameThread::CancelCalls() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        queued_.clear();
        for (const auto& call : pending_)
            if (call->State == TCall::TState::Pending) call->State = TCall::TState::Cancelled;
    }
    done_.notify_all();
}

void TBaseFrameThread::Synchronize(const std::function<void()>& step) {
    if (QThread::currentThread() == thread()) {
        step();
        return;
    }
    auto call = std::make_shared<TCall>();
    call->Step = &step;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) throw Exception::Abort();
        pending_.push_back(call);
    }
    QMetaObject::invokeMethod(this, "RunCalls", Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return call->State == TCall::TState::Done || call->State == TCall::TState::Cancelled; });
    pending_.erase(std::find(pending_.begin(), pending_.end(), call));
    const bool cancelled = call->State == TCall::TState::Cancelled;
    // What the step raised is this thread's alone from here: the window
    // thread holds no reference to it, so it is released here, never there.
    std::exception_ptr error = std::move(call->Error);
    lock.unlock();
    if (cancelled) throw Exception::Abort();
    if (error) std::rethrow_exception(std::move(error));
}

void TBaseFrameThread::RunCalls() {
    // One call per queued invocation (each Synchronize queues one): the
    // worker's log lines queued before its call reach the window first, so
    // the log keeps the order of events.
    std::shared_ptr<TCall> call;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& c : pending_)
            if (c->State == TCall::TState::Pending) {
                call = c;
                break;
            }
        if (!call) return;
        call->State = TCall::TState::Running;
    }
    std::exception_ptr error;
    try {
        (*call->Step)();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        call->Error = std::move(error);
        call->State = TCall::TState::Done;
        // The record goes under the lock: the worker takes what it holds.
        call.reset();
    }
    done_.notify_all();
}

void TBaseFrameThread::Queue(std::function<void()> step) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) return;
        queued_.push_back(std::move(step));
    }
    QMetaObject::invokeMethod(this, "RunQueued", Qt::QueuedConnection);
}

void TBaseFrameThread::RunQueued() {
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) return;
        steps.swap(queued_);
    }
    for (const auto& step : steps) {
        try {
            step();
        } catch (...) {
        }
    }
}

bool TBaseFrameThread::StopRequested() const {
    return Terminated() || (Frame && Frame->BreakFlag.load(std::memory_order_acquire));
}

void TBaseFrameThread::CheckStop() const {
    if (StopRequested()) throw Exception::Abort();
}

TFrameRunControl TBaseFrameThread::RunControl() {
    TFrameRunControl c;
    c.Synchronize = [this](const std::function<void()>& step) { Synchronize(step); };
    c.StopRequested = [this] { return StopRequested(); };
    c.InvalidateView = [this] { InvalidateView(); };
    c.CycleRepeat = Flags.CycleRepeat;
    c.Parameterizing = Flags.Parameterizing;
    return c;
}

void TBaseFrameThread::InvalidateView() {
    if (Frame) Frame->InvalidateView();
}

void TBaseFrameThread::Log(const std::string& text, uint32_t colour) {
    Host().ReportMessage(text, colour, kLogKindNormal);
}

void TBaseFrameThread::LogFailure(const std::string& message, bool isException) const {
    if (isException && (message.empty() || StopRequested())) {
        Log(Translate("Common/BreakText"), clBlack);
        return;
    }
    Log(WorkerErrorLine(isException ? message : Translate("Common/UndefinedExceptionText")), clError);
}

void TBaseFrameThread::run() {
    try {
        // A release of the meter's client still running ends first.
        if (Profile) WaitReleased(Profile);
        if (!clientError_.empty()) throw Exception(clientError_);
        Execute();
    } catch (const Exception& e) {
        LogFailure(e.Message(), true);
    } catch (...) {
        LogFailure(std::string(), false);
    }
    End();
    // The thread object deletes itself once the thread has ended (Dispose).
    QMetaObject::invokeMethod(this, "Dispose", Qt::QueuedConnection);
    // The last step of this thread on the object is under its lock, which
    // Dispose takes after the thread's end: the object's release is ordered
    // after everything this thread did with it.
    std::lock_guard<std::mutex> lock(mutex_);
}

void TBaseFrameThread::Dispose() {
    // The thread has returned from run(); its end is near (Qt's own
    // finishing). Wait for it, so that the object outlives the thread.
    wait();
    { std::lock_guard<std::mutex> lock(mutex_); }
    deleteLater();
}

void TBaseFrameThread::End() {
    try {
        Synchronize([this] {
            Detach();
            if (QObject* receiver = PageHost().EndReceiver()) {
                QEvent end(kFrameEndEvent);
                QCoreApplication::sendEvent(receiver, &end);
            }
        });
    } catch (...) {
        // The page went away: it has let the worker go itself.
    }
}

void TBaseFrameThread::Detach() {
    if (detached_) return;
    detached_ = true;
    if (Frame) Frame->WorkerEnded(this);
    ReleaseMeter();
}

// ---------------------------------------------------------------- connect

void TBaseFrameConnectThread::Execute() {
    TDLMS* client = Client();
    if (!Node || !Profile || !client) return;
    if (client->IsAlive() < 0) {
        Log(Translate("Frame/ConnectText"), clWarningPanel);
        client->Connect();
    } else {
        Log(Translate("Frame/DisconnectText"), clWarningPanel);
        client->Disconnect();
    }
}

void TBaseFrameDisconnectThread::Execute() {
    TDLMS* client = Client();
    if (!Node || !Profile || !client || client->IsAlive() < 0) return;
    Log(Translate("Frame/DisconnectText"), clWarningPanel);
    client->Disconnect();
}
