#pragma once
// The port for meters reached over TCP: HDLC frames travel unchanged over one
// client connection. Writes are sent from the caller's thread; a block the
// socket takes only in part is finished by the reader thread, which also
// collects every received byte. The port regards a frame as complete as soon
// as bytes have arrived; the link layer waits for the rest of a frame split
// across segments with TZPort::WaitReceive.

#include <memory>
#include <string>

#include "Port_thread.h"
#include "Zport.h"

class TZTcpPort;

// Waits on the socket: receives into the port's buffer, sends the rest of a
// block the socket took only in part, and notices the peer's close.
class ReadTcpThread : public TPortThread {
public:
    explicit ReadTcpThread(TZTcpPort* port) : Port(port) {}
    ~ReadTcpThread() override { Stop(); }
    TZTcpPort* const Port;

protected:
    void Execute() override;

private:
    void Receive();
    void SendRest();
};

class TZTcpPort : public TZPort {
public:
    TZTcpPort();
    ~TZTcpPort() override;

    int32_t Configure(const std::string& text) override;
    int32_t GetConfiguration(std::string& text) override;
    int32_t Close() override;
    bool IsOpen() const override { return sock_.load(std::memory_order_acquire) >= 0; }
    int32_t Purge() override;
    int32_t WriteAndWait(int32_t length, const uint8_t* source = nullptr) override;
    int32_t Write(int32_t length, const uint8_t* source = nullptr) override;
    int32_t Read(uint8_t* destination = nullptr) override;
    int32_t Poll(uint8_t* destination = nullptr) override;

protected:
    // Connects within ReadTimeout (1 s when it is not positive; SetAbort
    // stops a connect at once: -2) and starts the reader (-8 when it cannot).
    int32_t OpenConnection() override;
    bool LinkLost() const override { return disconnected_.load(std::memory_order_acquire); }

private:
    friend class ReadTcpThread;

    int32_t Connect();
    bool StartReader();
    void StopReader();
    // The peer closed the connection or it broke: wakes every wait.
    void PeerLost();

    std::atomic<int> sock_{-1};
    std::atomic<bool> disconnected_{true};
    // The "read event": bytes or the peer's close arrived since the last purge.
    std::atomic<bool> readSignalled_{false};
    // The "write event": the last block finished (or the connection closed).
    std::atomic<bool> writeSignalled_{false};
    std::unique_ptr<ReadTcpThread> reader_;

    std::string addr_ = "127.0.0.1";
    std::atomic<int32_t> port_{666};

    // Reader state: input no longer watched until the next purge (buffer
    // full), socket no longer watched (peer gone).
    std::atomic<bool> rxFull_{false};
    std::atomic<bool> peerClosed_{false};
    // The unsent rest of a block, in SendCopy() (changed under txMutex_).
    std::atomic<bool> txActive_{false};
    std::atomic<int32_t> txOffset_{0};
    std::atomic<int32_t> txLength_{0};
};
