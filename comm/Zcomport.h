#pragma once
// The port of a local serial line (optical probe, RS-232/RS-485 converter) on
// termios. A reader thread collects received bytes and ends a frame after
// ByteTime ms of silence; a writer thread sends one block at a time and
// reports it finished once it has left the driver's output queue.
//
// Port names: "COMn" (n 1..255) maps through the host's table
// (Host().SerialDevicePath, by default /dev/ttyS<n-1>); a path under /dev/ is
// taken as it is. Either must be a terminal device; nothing else is opened.

#include <memory>
#include <string>
#include <vector>

#include "Port_thread.h"
#include "Zport.h"

class TZComPort;

// Collects received bytes into the port's receive buffer and ends a frame
// after ByteTime ms without a new byte.
class ReadComThread : public TPortThread {
public:
    explicit ReadComThread(TZComPort* port) : Port(port) {}
    ~ReadComThread() override { Stop(); }
    TZComPort* const Port;

protected:
    void Execute() override;
};

// Sends the block handed over by TZComPort::Write.
class WriteComThread : public TPortThread {
public:
    explicit WriteComThread(TZComPort* port) : Port(port) {}
    ~WriteComThread() override { Stop(); }
    TZComPort* const Port;

protected:
    void Execute() override;

private:
    // Sends one block; returns when it is finished, cancelled by Purge or
    // the thread is asked to stop.
    void SendBlock(uint64_t generation, int32_t length);
};

class TZComPort : public TZPort {
public:
    TZComPort();
    ~TZComPort() override;

    int32_t Configure(const std::string& text) override;
    int32_t GetConfiguration(std::string& text) override;
    int32_t Close() override;
    bool IsOpen() const override { return fd_.load(std::memory_order_acquire) >= 0; }
    int32_t GetLineTime(int32_t bytes) const override;
    int32_t Purge() override;
    int32_t Break(int32_t ms) override;
    int32_t WriteAndWait(int32_t length, const uint8_t* source = nullptr) override;
    int32_t Write(int32_t length, const uint8_t* source = nullptr) override;
    int32_t Read(uint8_t* destination = nullptr) override;
    int32_t Poll(uint8_t* destination = nullptr) override;

    // Applies baud, data bits, parity, stop bits, flow control and the DTR and
    // RTS lines to the open device: 0, -1 closed, -3 settings unreadable,
    // -4 rejected.
    int32_t ApplyLineSettings();
    // The driver time-outs: the write total time-out (wtimec + wtimem per
    // byte, when either is set) bounds each block in the writer; the read
    // time-outs have no effect, as the reader only reads bytes already queued.
    // 0, or -1 when closed.
    int32_t ApplyTimeouts();

    // The device a port name stands for (the resolved path), or an empty text
    // when the name is neither "COMn" nor a /dev/ path of a terminal device.
    static std::string DevicePathOf(const std::string& name);

protected:
    // Opens the device (exclusively), applies the line settings and starts
    // the reader and the writer.
    int32_t OpenConnection() override;

private:
    friend class ReadComThread;
    friend class WriteComThread;

    bool StartThreads();
    void StopThreads();
    // Time of one character on the line in microseconds.
    int64_t CharacterMicroseconds() const;

    std::atomic<int> fd_{-1};
    std::unique_ptr<ReadComThread> reader_;
    std::unique_ptr<WriteComThread> writer_;

    std::string name_ = "COM1";
    std::atomic<int32_t> baud_{9600};
    std::atomic<int32_t> ctsf_{0};
    std::atomic<int32_t> dsrf_{0};
    std::atomic<int32_t> dtrc_{1};
    std::atomic<int32_t> rtsc_{1};
    std::atomic<int32_t> data_{8};
    std::atomic<int32_t> parity_{0};
    std::atomic<int32_t> stop_{0};
    std::atomic<int32_t> ritime_{0};
    std::atomic<int32_t> rtimem_{0};
    std::atomic<int32_t> rtimec_{0};
    std::atomic<int32_t> wtimem_{0};
    std::atomic<int32_t> wtimec_{0};

    // Reader state (changed under rxMutex_): the silence wait in ms, -1 while
    // no byte of the current frame has arrived; and whether the reader has
    // stopped watching the device until the next purge (buffer full, line
    // hung up).
    std::atomic<int32_t> readerWait_{-1};
    std::atomic<bool> deviceIdle_{false};

    // Writer state (changed under txMutex_): the block in SendCopy().
    std::atomic<bool> txActive_{false};
    std::atomic<uint64_t> txGeneration_{0};
    std::atomic<int32_t> txLength_{0};
};

// Lists the serial ports of the machine from the tty class folder: devices
// that the COM table maps as "COMn" sorted by number, then the other serial
// devices as /dev/ paths. True when the folder could be read.
bool EnumComPorts(std::vector<std::string>& list, const std::string& ttyClassFolder = "/sys/class/tty");
