#pragma once
// The port of a serial line behind a network serial server (the "Tiben"
// installations). The server exposes each of its lines as UDP endpoints: the
// port first sends the line's settings as an "init" command from a local
// control port, then exchanges HDLC frames as datagrams from a local data
// port. Both local port numbers follow from a bind-port base and the line
// number. The port has no thread: its waits receive on the socket themselves.

#include <netinet/in.h>

#include <string>

#include "Zport.h"

class TZTibenPort : public TZPort {
public:
    TZTibenPort();
    ~TZTibenPort() override;

    int32_t Configure(const std::string& text) override;
    int32_t GetConfiguration(std::string& text) override;
    int32_t Close() override;
    bool IsOpen() const override { return sock_.load(std::memory_order_acquire) >= 0; }
    int32_t Purge() override;
    int32_t WriteAndWait(int32_t length, const uint8_t* source = nullptr) override;
    int32_t Write(int32_t length, const uint8_t* source = nullptr) override;
    int32_t Read(uint8_t* destination = nullptr) override;
    // Waits for a datagram up to 10 ms (nothing received yet) or 200 ms;
    // the frame is complete when 200 ms pass without one.
    int32_t Poll(uint8_t* destination = nullptr) override;
    // Receives datagrams while it waits; ends the frame (FrameComplete) when
    // 200 ms have passed since the last datagram.
    int32_t WaitReceive(int32_t knownLength, bool knownComplete, int32_t timeoutMs) override;

    // Silence after the last datagram that ends a received frame.
    static constexpr int32_t kFrameEndMs = 200;

    // The server line a port name stands for: "COMn" or "comn" with n from 1
    // to 255, else line 1; numbers above 32 belong to the second server and
    // count from 1 again (COM33 is line 1).
    static int LineNumber(const std::string& name);

    struct TEndpoints {
        bool HasControl;       // false with server port 0: no "init" command
        uint16_t ControlPort;  // local port of the control command
        uint16_t DataPort;     // local port of the data exchange
        uint16_t RemotePort;   // the server's port
    };
    // Port numbers of a line: with a server port, control bport+2n-1 and data
    // bport+2n-2, both talking to the server port; without one, data
    // bport+2n-1 talking to bport+2n-2. All in 16 bits.
    static TEndpoints Endpoints(int line, uint16_t serverPort, uint16_t bindBase);
    // "init <baud> <parity letter n/o/e> <data bits> <stop bits>".
    static std::string InitCommand(int32_t baud, int32_t parity, int32_t data, int32_t stop);

protected:
    // Sends the line's settings to the server ("init") and opens the data
    // socket.
    int32_t OpenConnection() override;

private:
    // Sends one datagram once the socket is writable (within WriteTimeout),
    // then pauses 50 ms for the server. The byte count, -1 when the send
    // failed, -10 when the socket did not become writable.
    int32_t SendDatagram(int s, const uint8_t* data, int32_t length);
    // Receives one waiting datagram behind the collected bytes. The byte
    // count (0 when nothing was waiting), or -1 when the receive failed.
    int32_t ReceiveDatagram();
    // Sends the "init" command with the current line settings from the
    // control port (twice: a datagram may be lost, and it is never answered).
    // 0, or -3 when the control socket could not be set up.
    int32_t SendInit(const TEndpoints& ep);
    bool BufferFull() const { return ReceiveLength.load() >= ReceiveSize(); }

    std::atomic<int> sock_{-1};
    sockaddr_in server_{};
    std::atomic<bool> disconnected_{true};
    TPortClock::time_point lastDatagram_{};
    TEndpoints openEndpoints_{};  // of the open line

    std::string addr_ = "127.0.0.1";
    std::atomic<int32_t> sport_{10003};
    std::atomic<int32_t> bport_{20000};
    std::string name_ = "COM1";
    std::atomic<int32_t> baud_{2400};
    std::atomic<int32_t> data_{8};
    std::atomic<int32_t> parity_{2};
    std::atomic<int32_t> stop_{1};
};
