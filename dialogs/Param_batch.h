#pragma once
// The batch parameterization without its window: one frame is written to
// the meters standing at up to 96 places, one serial port per place, all
// served through the meter entry focused in the main window. Before each
// write the batch disconnects that meter when its port is open, puts the
// place's port into its settings and lets the main window write the focused
// node; the place ends in success (9) or error (7, with the write's first
// error). A pass that started anything is followed by another one, which
// writes the failed places again; the batch ends when a pass starts nothing
// or the user stops it. At its end the meter's connection to the last place
// is let go and the meter's own port put back.
//
// The places (count, ports, states) and the result of the running operation
// belong to the main window; the runner reaches them and the meter through
// IParamHost, which the main window implements and tests replace. The
// runner is driven by events: it starts an operation and returns; the host
// wakes it when that operation has ended (or when a release of the meter's
// client that it waits for has ended). Nothing waits in a loop. An
// operation that cannot start ends its place in error with a message.
//
// Plain C++; everything runs on the window thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The states of a place.
constexpr int32_t kPlaceOff = 0;        // takes no part
constexpr int32_t kPlaceOn = 1;         // waiting for its turn
constexpr int32_t kPlacePreparing = 2;  // disconnecting the meter or about to write
constexpr int32_t kPlaceWriting = 3;
constexpr int32_t kPlaceError = 7;      // the last write failed (or could not start)
constexpr int32_t kPlaceNoPort = 8;     // the place has no port
constexpr int32_t kPlaceSuccess = 9;
constexpr int kParamPlaceLimit = 96;

// What the batch needs of the main window.
class IParamHost {
public:
    virtual ~IParamHost() = default;

    // ---- the places (1..PlaceCount)
    virtual int PlaceCount() const = 0;
    virtual std::string PlacePort(int place) const = 0;
    virtual int32_t PlaceState(int place) const = 0;
    virtual void SetPlaceState(int place, int32_t state) = 0;
    // Clamps the count to 1..96 and reloads the ports from the settings.
    virtual void SetPlaceCount(int count) = 0;
    // Stores a place's port (trimmed) and saves it in the settings.
    virtual void SetPlacePort(const std::string& name, int place) = 0;

    // ---- the meter of the focused node
    // Takes the meter of the focused node for a batch; false when the
    // focused node has no meter (the batch does not start).
    virtual bool TakeFocusedMeter() = 0;
    virtual std::string MeterPort() const = 0;
    virtual void SetMeterPort(const std::string& port) = 0;
    // The meter's port is open (a connection that the next place must not use).
    virtual bool MeterConnected() const = 0;
    // A worker or a release job uses the meter's client: its settings must
    // not change now (the host wakes the runner when it is over).
    virtual bool MeterBusy() const = 0;
    // Lets an open connection go without waiting for it, so that the
    // meter's settings may change at once.
    virtual void ReleaseMeterConnection() = 0;

    // ---- operations on the focused node (true: it runs; its end wakes the runner)
    virtual bool StartWrite() = 0;
    virtual bool StartDisconnect() = 0;
    // Stops the running operation (it still ends with its result).
    virtual void StopOperation() = 0;
    // "success" or "error" once the operation has ended; empty before.
    virtual std::string PlaceResult() const = 0;
    // The first error of the running write; empty when there was none.
    virtual std::string ParamErrorText() const = 0;
    // Empties both before an operation starts.
    virtual void ClearResult() = 0;

    virtual void Log(const std::string& text, uint32_t colour) = 0;
    // Runs step later on the window thread, from the event loop.
    virtual void Post(std::function<void()> step) = 0;

    // Set by the runner: the host calls it when an operation has ended or a
    // release of the meter's client is over (any time; extra calls do no harm).
    std::function<void()> WakeUp;
};

class TParamRunner {
public:
    explicit TParamRunner(IParamHost& host);
    ~TParamRunner();
    TParamRunner(const TParamRunner&) = delete;
    TParamRunner& operator=(const TParamRunner&) = delete;

    // Starts a batch over the places; false (nothing done) when one runs or
    // the focused node has no meter.
    bool Start();
    // Asks the batch to stop: the running operation is stopped, and the
    // batch ends once it has ended.
    void Stop();
    bool Running() const { return running_; }
    // The place whose turn it is (0 when none).
    int CurrentPlace() const { return running_ ? place_ : 0; }

    // The state text of a place: the error of its last write; empty otherwise.
    const std::string& StateText(int place) const;

    // The places' states or texts changed (repaint).
    std::function<void()> Changed;
    // The batch has ended.
    std::function<void()> Ended;

private:
    enum class TWait { None, Disconnect, Write };

    void Wake();
    void Advance();
    void Run();
    // The operation the batch waits for has ended.
    void OperationEnded();
    // Begins the place's turn; false when it waits for an operation.
    bool Prepare(int place, const std::string& port);
    bool Write(int place, const std::string& port);
    void Fail(int place, const std::string& text);
    void SetState(int place, int32_t state);
    bool Finish();
    void Notify();

    IParamHost& host_;
    std::shared_ptr<bool> alive_;
    std::array<std::string, kParamPlaceLimit + 1> texts_{};
    bool running_ = false;
    bool stopRequest_ = false;
    bool advancing_ = false;
    bool again_ = false;
    bool wakePosted_ = false;
    bool finishing_ = false;
    bool idlePass_ = true;  // no operation started in this pass
    int place_ = 1;
    int disconnectedPlace_ = 0;  // the place whose disconnect ran last
    TWait wait_ = TWait::None;
    std::string savedPort_;  // the meter's own port
};

// ---- the place grid's logic

// The place count typed: a decimal number, -1 for anything else.
int PlaceCountFromText(const std::string& text);
// A click on a place number: off becomes on, anything else off.
int32_t ToggledPlaceState(int32_t state);
// A click on the header: every place on when place 1 is off, else every place off.
void TogglePlaces(IParamHost& host);
// A state that the batch starts from: off stays off, every other becomes on.
int32_t StartState(int32_t state);

// How a cell of the place grid is drawn. Rows: 0 the header, n place n;
// columns: 0 number, 1 port, 2 state.
enum class TPlaceBackground { Fixed, Grid, InfoBk, OffHatch, Success, Error };
enum class TPlaceFont { Normal, Off, Busy, OnError };
struct TPlaceCellLook {
    TPlaceBackground Background = TPlaceBackground::Grid;
    TPlaceFont Font = TPlaceFont::Normal;
    bool Bold = false;
    bool Centered = false;  // horizontally; else 2 pixels from the left
};
TPlaceCellLook PlaceCellLook(int column, int row, int32_t state, bool hasText);
