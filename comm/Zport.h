#pragma once
// The byte port under the HDLC link layer. One port object serves one meter
// connection; it is configured by a one-line configuration text ("com ...",
// "tcp ...", "tiben ...": a kind word, then key=value words) and moves whole
// blocks: the caller puts one outgoing block into SendBuffer and calls Write;
// received bytes collect in ReceiveBuffer until the caller purges, and the
// port judges by a rule of its kind when the incoming frame is complete.
//
// Threads: a port's operations are called from one thread at a time (the
// caller). The serial port's reader and writer threads and the TCP port's
// reader thread run beside it. Every field they share with the caller is
// atomic and written in this order:
//   1. received bytes are stored, then ReceiveLength is raised (release),
//      then FrameComplete is set;
//   2. a finished write sets SendDone before SendLength drops to 0;
//   3. Purge resets the fields from the caller's thread;
//   4. Close stops and joins the threads before the buffers are freed.
// The buffer pointers only change while no thread of the port runs.
//
// Ports never throw, show or log anything: every failure is a negative code.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Port_thread.h"

// Return codes, one numbering for every port kind.
constexpr int32_t kPortOk = 0;
constexpr int32_t kPortNotOpen = -1;             // also: configuration text of another kind
constexpr int32_t kPortOpenFailed = -2;          // device/socket, name resolution, refused or stopped connect
constexpr int32_t kPortSettingsReadFailed = -3;  // serial: reading the line settings; Tiben: socket create/bind/connect
constexpr int32_t kPortSettingsRejected = -4;    // serial: line settings rejected
constexpr int32_t kPortTimeoutsReadFailed = -5;  // serial: reading the driver time-outs
constexpr int32_t kPortTimeoutsRejected = -6;    // serial: driver time-outs rejected
constexpr int32_t kPortPurgeFailed = -7;         // serial: the driver refused to flush
constexpr int32_t kPortEventsFailed = -8;        // TCP: the reader's events could not be created
constexpr int32_t kPortWritePending = -10;       // a previous block is still being written (Tiben: not writable in time)
constexpr int32_t kPortBadLength = -11;          // length negative or above the send size; buffer size out of range
constexpr int32_t kPortDisconnected = -88;       // connection lost (TCP, Tiben)
constexpr int32_t kPortTimeout = -99;            // no frame / write not finished in time
constexpr int32_t kPortNoFrame = -100;           // no complete frame yet

// Buffer sizes accepted by the "rbsz" and "wbsz" keys.
constexpr int32_t kPortMinBufferSize = 1;
constexpr int32_t kPortMaxBufferSize = 1 << 20;

// One word after the kind word of a configuration text.
struct TConfigWord {
    std::string Key;
    bool IsNumber = false;  // else the value is a text
    int32_t Number = 0;
    std::string Text;
};

// Splits a configuration text into its words. Returns false (nothing parsed)
// when the first word is not exactly `kind`. With `comConversion` a value of
// 998877665 counts as a text, as the serial port's conversion reports a
// failure by that number.
bool ParseConfigText(const std::string& text, const std::string& kind, bool comConversion,
                     std::vector<TConfigWord>& words);

// Optional sign and decimal digits within 32 bits; false for anything else.
bool ParseInt32(const std::string& text, int32_t& value);

// Takes a numeric value into `field` when the word holds a number that, cut to
// `bits` (8, 16 or 32; 8 and 16 unsigned), differs from the field. True when
// the field changed.
bool TakeConfigNumber(const TConfigWord& word, std::atomic<int32_t>& field, int bits);
// Takes a text value when the word holds a text that differs.
bool TakeConfigText(const TConfigWord& word, std::string& field);

class TZPort {
public:
    // Each kind gives its own default time-outs.
    TZPort(int32_t writeTimeout, int32_t readTimeout, int32_t byteTime);
    TZPort(const TZPort&) = delete;
    TZPort& operator=(const TZPort&) = delete;

    virtual int32_t GetWriteTimeout() const { return WriteTimeout.load(); }
    virtual int32_t GetReadTimeout() const { return ReadTimeout.load(); }
    virtual int32_t GetByteTime() const { return ByteTime.load(); }
    // Milliseconds that `bytes` characters need on the line at the configured
    // rate: a serial line's own; 0 where the port has no line rate of its own
    // (TCP, and UDP to a network serial server).
    virtual int32_t GetLineTime(int32_t /*bytes*/) const { return 0; }
    // Each kind's destructor closes the port.
    virtual ~TZPort();
    // Parses the text and stores its settings; on an open port applies what
    // may change while open. 0 or a negative code.
    virtual int32_t Configure(const std::string& text) = 0;
    // All current settings as a configuration text of the port's kind. 0.
    virtual int32_t GetConfiguration(std::string& text) = 0;
    // Opens with the stored settings: allocates both buffers, opens the
    // device or socket of the kind (OpenConnection), which starts the
    // threads, and purges; on any failure closes again and returns the code.
    // On an open port only purges.
    virtual int32_t Open();
    // Stops and joins the threads, closes the device or socket, frees both
    // buffers. Harmless on a closed port. 0.
    virtual int32_t Close() = 0;
    virtual bool IsOpen() const = 0;
    // Forgets the current frame and the write state.
    virtual int32_t Purge() = 0;
    // Serial: holds a break on the line for `ms`; other kinds only wait.
    virtual int32_t Break(int32_t ms);
    // Write, then waits for the block to be sent (Tiben: same as Write).
    virtual int32_t WriteAndWait(int32_t length, const uint8_t* source = nullptr) = 0;
    // Hands one block to the port; without a source the caller has put the
    // bytes into SendBuffer. Returns the length or a negative code.
    virtual int32_t Write(int32_t length, const uint8_t* source = nullptr) = 0;
    // Waits up to ReadTimeout for a complete frame; copies ReceiveLength bytes
    // to the destination (which must hold the receive size) when given.
    virtual int32_t Read(uint8_t* destination = nullptr) = 0;
    // 0 when the frame is complete (after copying it), -100 while it is not.
    virtual int32_t Poll(uint8_t* destination = nullptr) = 0;

    // ---- Waiting without polling (for the link layer) ----
    //
    // Blocks until the receive state differs from the caller's snapshot
    // (ReceiveLength != knownLength or FrameComplete != knownComplete), the
    // connection is lost, the abort flag is set, or timeoutMs passes.
    // Returns 0 when the state changed (read the fields again), -99 when it
    // did not (time-out or abort), -88 when the connection is lost, -1 when
    // the port is closed. A timeout of 0 only tests.
    virtual int32_t WaitReceive(int32_t knownLength, bool knownComplete, int32_t timeoutMs);
    // Blocks until SendLength is 0 (the block is finished; SendDone tells how),
    // the connection is lost, the abort flag is set, or timeoutMs passes.
    // 0 when finished, -99 when still pending, -88 lost, -1 closed.
    virtual int32_t WaitSent(int32_t timeoutMs);
    // The stop request of the operation that uses the port. While it is set
    // every wait of the port (WaitReceive, WaitSent, Read, WriteAndWait,
    // Break, the TCP connect in Open, the Tiben port's receive waits) ends at
    // once. Any thread may call it; the caller clears it before an operation.
    void SetAbort(bool on);
    bool AbortRequested() const { return abort_.load(std::memory_order_acquire); }
    // Sleeps `ms`, ending at once when the abort flag is set (or set
    // already). The one abortable wait of the stack: the link and the client
    // sleep through their port's.
    void SleepAbortable(int32_t ms);

    // Sizes of the allocated buffers (0 while closed).
    int32_t ReceiveSize() const { return receiveSize_.load(std::memory_order_acquire); }
    int32_t SendSize() const { return sendSize_.load(std::memory_order_acquire); }

    // ---- Shared fields (see the write order above) ----
    std::atomic<int32_t> WriteTimeout{0};     // ms a write may take ("wtime")
    std::atomic<int32_t> ReadTimeout{0};      // ms to wait for a reply frame ("rtime")
    std::atomic<int32_t> ByteTime{0};         // silence that ends a received frame ("btime")
    std::atomic<uint8_t*> ReceiveBuffer{nullptr};
    std::atomic<int32_t> ReceiveLength{0};
    std::atomic<bool> FrameComplete{false};
    std::atomic<uint8_t*> SendBuffer{nullptr};
    std::atomic<int32_t> SendLength{0};
    std::atomic<bool> SendDone{false};

protected:
    // The kind's own steps of Open, after the buffers are allocated: opens the
    // device or socket and starts the threads. 0 or a negative code; Open
    // closes the port after a failure.
    virtual int32_t OpenConnection() = 0;
    // True while the connection is known to be lost (TCP, Tiben).
    virtual bool LinkLost() const { return false; }

    // The keys every kind has: "rbsz", "wbsz", "wtime", "rtime", "btime".
    // Returns true when the word was one of them. A size out of range is
    // refused and reported through badSize.
    bool TakeCommonKey(const TConfigWord& word, bool& newReceive, bool& newSend, bool& badSize);
    // Appends " rbsz=.. wbsz=.." and " wtime=.. rtime=.. btime=..".
    void AppendSizes(std::string& text) const;
    void AppendTimes(std::string& text) const;

    // Allocates both buffers (and the threads' copy of the send block) with
    // the configured sizes; false when a size is out of range or memory runs out.
    bool AllocateBuffers();
    void FreeBuffers();
    // Replaces one buffer with the configured size (no thread may run).
    bool ReplaceReceiveBuffer();
    bool ReplaceSendBuffer();
    // The private copy of the outgoing block that a port thread sends from,
    // so that the caller may refill SendBuffer at any time.
    uint8_t* SendCopy() const { return sendCopy_.get(); }

    // Copies the received frame to the destination when one is given.
    void CopyFrame(uint8_t* destination) const;

    // Wakes every wait of the caller; a thread calls it after it changed
    // the shared fields.
    void NotifyWaiters();
    // Waits until pred() holds, the abort flag is set or the deadline passes.
    // Returns pred().
    template <class Pred>
    bool WaitFor(Pred pred, TPortClock::time_point deadline);
    static TPortClock::time_point DeadlineAfter(int32_t ms);
    // Readable while the abort flag is set: poll() on it beside a socket.
    int AbortFd() const { return abortEvent_.Fd(); }
    // After a poll() woke on AbortFd: empties it when the flag is no longer
    // set (a stop request that was withdrawn), so that it cannot spin.
    void ClearStaleAbort();

    std::atomic<int32_t> rbsz_{256};  // receive size ("rbsz")
    std::atomic<int32_t> wbsz_{256};  // send size ("wbsz")

    // Serialises the reader's appends with Purge (so no byte read before a
    // purge survives it) and the threads' sending with Purge and Write.
    std::mutex rxMutex_;
    std::mutex txMutex_;

private:
    std::unique_ptr<uint8_t[]> receiveStore_;
    std::unique_ptr<uint8_t[]> sendStore_;
    std::unique_ptr<uint8_t[]> sendCopy_;
    std::atomic<int32_t> receiveSize_{0};
    std::atomic<int32_t> sendSize_{0};

    std::atomic<bool> abort_{false};
    TWakeEvent abortEvent_;
    std::mutex waitMutex_;
    std::condition_variable waitCv_;
};

template <class Pred>
bool TZPort::WaitFor(Pred pred, TPortClock::time_point deadline) {
    std::unique_lock<std::mutex> lock(waitMutex_);
    while (!pred()) {
        if (AbortRequested()) return false;
        if (deadline == TPortClock::time_point::max()) {
            waitCv_.wait(lock);
        } else if (waitCv_.wait_until(lock, deadline) == std::cv_status::timeout) {
            return pred();
        }
    }
    return true;
}
