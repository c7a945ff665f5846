#pragma once
// What the fuzz targets of the link and the client share: a port in memory
// whose "meter" answers every frame the link writes at once, a host that
// traces everything (so that the trace and masking code runs too) and drops
// the lines, and a reader of the fuzz input.
//
// The port never waits: Poll says at once that nothing more will come, so a
// frame that is cut short ends the link's wait straight away, as a silence or
// a time-out would, without the time either takes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "Zport.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// Reads the fuzz input front to back; past its end every read gives 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Word() {
        const uint16_t high = Byte();
        return static_cast<uint16_t>(high << 8 | Byte());
    }
    // The next n bytes (fewer at the end).
    Bytes Take(size_t n) {
        n = std::min(n, size_ - pos_);
        Bytes b(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return b;
    }
    Bytes Rest() { return Take(size_ - pos_); }
    bool Empty() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Traces on, lines dropped.
class TracingHost : public NullHost {
public:
    bool IsTraceDLMS() const override { return true; }
    bool IsTraceHDLC() const override { return true; }
};

// The entry of a target of the link and the client: the tracing host
// installed once; the first byte's lowest bit chooses between two kinds of
// input, and the byte goes to the kind as its mode.
template <class Odd, class Even>
int RunTraced(const uint8_t* bytes, size_t size, Odd odd, Even even) {
    static TracingHost host;
    static const bool installed = (SetHost(&host), true);
    (void)installed;
    Input in(bytes, size);
    const uint8_t mode = in.Byte();
    if (mode & 1)
        odd(in, mode);
    else
        even(in, mode);
    return 0;
}

// A port in memory. Open fails (so that a reconnect ends the call at once);
// the port starts open with buffers of the given sizes. Every block written
// goes to `meter`, which answers with the bytes that are then received.
class MemoryPort : public TZPort {
public:
    using Meter = std::function<Bytes(const uint8_t* frame, int32_t n)>;

    MemoryPort(int32_t receiveSize, int32_t sendSize) : TZPort(0, 0, 0) {
        rbsz_ = receiveSize;
        wbsz_ = sendSize;
        open_ = AllocateBuffers();
    }
    ~MemoryPort() override { FreeBuffers(); }

    Meter meter;

    int32_t Configure(const std::string&) override { return kPortOk; }
    int32_t GetConfiguration(std::string& text) override {
        text = "memory";
        return kPortOk;
    }
    int32_t Open() override { return kPortOpenFailed; }
    int32_t OpenConnection() override { return kPortOpenFailed; }
    int32_t Close() override {
        open_ = false;
        return kPortOk;
    }
    bool IsOpen() const override { return open_; }
    int32_t Purge() override {
        ReceiveLength = 0;
        FrameComplete = false;
        SendLength = 0;
        SendDone = false;
        return kPortOk;
    }
    int32_t WriteAndWait(int32_t length, const uint8_t* source) override { return Write(length, source); }
    int32_t Write(int32_t length, const uint8_t* source) override {
        if (!open_ || length < 0 || length > SendSize()) return kPortBadLength;
        const uint8_t* frame = source ? source : SendBuffer.load();
        SendDone = true;
        SendLength = 0;
        const Bytes answer = meter ? meter(frame, length) : Bytes();
        const size_t n = std::min(answer.size(), static_cast<size_t>(ReceiveSize()));
        if (n > 0) std::memcpy(ReceiveBuffer.load(), answer.data(), n);
        ReceiveLength = static_cast<int32_t>(n);
        return length;
    }
    int32_t Read(uint8_t* destination) override { return Poll(destination); }
    // Nothing more comes than what the meter answered.
    int32_t Poll(uint8_t*) override { return kPortTimeout; }

private:
    bool open_ = false;
};

}  // namespace fuzz
