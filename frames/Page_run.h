#pragma once
// What every page worker shares: the control a page hands to its worker (the
// synchronised call onto the window thread, the stop request, the repaint),
// the run helpers built on it, and the way a run that did not complete is
// logged.
//
// A page's read or write procedure runs on the worker's thread against the
// meter's DLMS client and touches the page, its rows and the meter's data
// only inside Synchronize, which runs a step on the window thread and returns
// when it has run (the Qt worker passes a blocking queued call; tests a
// stand-in window thread). Between steps it tests the stop request.

#include <functional>
#include <optional>
#include <string>

#include "Exception.h"

class TDLMS;
class TProfileElement;

struct TFrameRunControl {
    // Runs step on the window thread and returns after it ran. Required.
    std::function<void(const std::function<void()>& step)> Synchronize;
    // The page's break flag or the thread's terminate request.
    std::function<bool()> StopRequested;
    // Repaints the page (called inside synchronised steps after the active
    // cell or row changed); may be empty.
    std::function<void()> InvalidateView;
    bool CycleRepeat = false;     // a repeated pass of a read cycle: no progress lines
    bool Parameterizing = false;  // frames of parameters in a batch: marks stay, the first error is the result
};

struct TFrameRunResult {
    enum End { Completed, Stopped, Failed };
    End Ending = Completed;
    // Batch parameterization: the first error of the run (a row that failed
    // or was skipped, a stop, an error that ended the run); empty when every
    // marked row was written. The page worker hands it to the main window.
    std::string ParamErrorText;
};

// The meter's client for a page's work, made when the meter has none: the
// one place a page's client is made. Window thread; raises what making it
// raises.
TDLMS& PageClient(TProfileElement& profile);

// "-ERROR- message": how a page worker logs an error that ended its run.
std::string WorkerErrorLine(const std::string& message);

// How a run ends when it does not complete: a stop, or an error outside the
// rows.
struct TRunEnd {
    bool Stopped = false;
    std::string Message;
};

// The helpers of one run.
class TPageRun {
public:
    explicit TPageRun(TFrameRunControl& control) : control_(control) {}

    // Runs step on the window thread. No exception crosses into the window
    // thread's event loop: what the step raises is raised again here.
    void Sync(const std::function<void()>& step);
    bool Stopping() const { return control_.StopRequested && control_.StopRequested(); }
    void ThrowIfStopped() const {
        if (Stopping()) throw Exception::Abort();
    }
    // A failure of one row or attribute: a stop ends the run, anything else
    // belongs to the row.
    bool IsStop(const Exception& e) const { return e.IsAbort() || Stopping(); }
    // Repaints; call inside a synchronised step.
    void Invalidate() {
        if (control_.InvalidateView) control_.InvalidateView();
    }
    // The meter's client, made on the window thread when the meter has none.
    // "No meter" without a profile.
    TDLMS* Client(TProfileElement* profile);

    // Runs body; turns what ends it into a TRunEnd (nullopt: it completed).
    template <class Body>
    std::optional<TRunEnd> Guarded(Body body) {
        try {
            body();
            return std::nullopt;
        } catch (const Exception& e) {
            return TRunEnd{IsStop(e), e.Message()};
        } catch (...) {
            return TRunEnd{Stopping(), UndefinedExceptionText()};
        }
    }

    // Logs the end of a run that did not complete: the break text in black
    // after a stop, the error line in red otherwise.
    static void LogEnd(const TRunEnd& end);

    TFrameRunControl& Control() { return control_; }

private:
    static std::string UndefinedExceptionText();
    TFrameRunControl& control_;
};
