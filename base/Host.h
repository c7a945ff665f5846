#pragma once
// What the core needs of the main window: the log, the trace switches, the
// activity indicator, the network serial server endpoints and the serial port
// name table. The main window implements IHost; tests install their own.
// Every member may be called from any thread and must never throw.

#include <cstdint>
#include <memory>
#include <string>

// Colours of log lines (0x00BBGGRR like the log grid expects).
constexpr uint32_t clError = 0x0000FF;        // red: errors
constexpr uint32_t clWarningPanel = 0xFFFFFF; // also shown in the status panel
constexpr uint32_t clWindow = 0xFF000005;     // the window colour (system colour)
constexpr uint32_t clBlack = 0x000000;

// Kind of a log line; kind 100 goes to the status panel only.
constexpr int kLogKindNormal = 0;
constexpr int kLogKindStatusOnly = 100;

// Activity indicator steps (the 1056 message's parameter).
enum class Activity : int {
    Clear = 0,        // the client is gone
    BeforeWrite = 1,
    AfterWrite = 2,
    BeforeRead = 3,
    BlockReceived = 4,
};

// One network serial server: address, server (control) port and the base of
// the local bind ports.
struct TibenEndpoint {
    std::string ServerIpAdr;
    uint16_t ServerPort = 10003;
    uint16_t BindPort = 20000;
};

class IHost {
public:
    virtual ~IHost() = default;

    // Queues one log line to the window; returns at once.
    virtual void ReportMessage(const std::string& text, uint32_t colour, int kind) = 0;
    virtual bool IsTraceDLMS() const = 0;
    virtual bool IsTraceHDLC() const = 0;
    // Advances (non-zero) or clears (Clear) the activity indicator. Must not
    // block when called on the window thread.
    virtual void SignalActivity(Activity step) = 0;
    // Endpoint set 1 serves serial lines 1..32, set 2 lines 33..255.
    virtual TibenEndpoint TibenServer(int set) const = 0;
    // Device path of the serial port "COMn" (n >= 1); empty when unknown.
    virtual std::string SerialDevicePath(int comNumber) const = 0;
};

// A host that drops every line and uses the built-in defaults: what the core
// talks to before the main window exists.
class NullHost : public IHost {
public:
    void ReportMessage(const std::string&, uint32_t, int) override {}
    bool IsTraceDLMS() const override { return false; }
    bool IsTraceHDLC() const override { return false; }
    void SignalActivity(Activity) override {}
    TibenEndpoint TibenServer(int set) const override;
    std::string SerialDevicePath(int comNumber) const override;
};

// The installed host (a NullHost until one is set). SetHost(nullptr) restores
// the NullHost. The host must outlive every thread that may call it.
IHost& Host();
void SetHost(IHost* host);

// Default device path for "COMn": /dev/ttyS<n-1>.
std::string DefaultSerialDevicePath(int comNumber);
