#pragma once
// A tiny raw-byte DLMS/HDLC client for the test meter's tests: its own FCS
// (bit by bit), its own frames and a minimal link procedure. It shares no
// code with the meter, nor with the workbench's client.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

Bytes H(const std::string& hex);  // "7E A0 07" -> bytes
std::string HexOf(const Bytes& b);

// CRC-16/X.25 computed bit by bit (independent of the meter's table).
uint16_t Crc16(const uint8_t* p, size_t n);
inline uint16_t Crc16(const Bytes& b) { return Crc16(b.data(), b.size()); }

// A byte pipe to the meter.
class Pipe {
public:
    virtual ~Pipe() = default;
    virtual void Write(const Bytes& b) = 0;
    // Bytes that arrived within the time (empty: none).
    virtual Bytes Read(int timeoutMs) = 0;
    // True when the meter closed the connection (TCP only).
    virtual bool Closed() const { return false; }
};

std::unique_ptr<Pipe> TcpPipe(uint16_t port);
// Opens the pty slave raw at the given baud rate; Baud changes it.
class SerialPipe : public Pipe {
public:
    SerialPipe(const std::string& path, unsigned baud);
    ~SerialPipe() override;
    void Write(const Bytes& b) override;
    Bytes Read(int timeoutMs) override;
    void Baud(unsigned baud);

private:
    int fd_;
};
// UDP from a chosen local port (0: any) to 127.0.0.1:port.
class UdpPipe : public Pipe {
public:
    UdpPipe(uint16_t localPort, uint16_t remotePort);
    ~UdpPipe() override;
    void Write(const Bytes& b) override;
    Bytes Read(int timeoutMs) override;
    uint16_t LocalPort() const { return local_; }

private:
    int fd_;
    uint16_t local_;
};

// Two free consecutive UDP ports p, p+1 (even p), for a client that must
// bind fixed ports. Held sockets are closed before returning.
uint16_t FreeUdpPortPair();

struct Frame {
    bool segmented = false;
    uint8_t client = 0;      // destination of a meter frame
    Bytes server;            // source address bytes
    uint8_t control = 0;
    Bytes info;
};

// Builds a client frame: server address bytes as given, client address one byte.
Bytes MakeFrame(const Bytes& serverAddress, uint8_t client, uint8_t control, const Bytes& info,
                bool segmented = false);
// Builds a frame as the meter sends it (destination client, source server).
Bytes MakeMeterFrame(uint8_t client, const Bytes& serverAddress, uint8_t control, const Bytes& info,
                     bool segmented = false);
// Parses a meter frame (with flags); nullopt when its HCS/FCS or form is wrong.
std::optional<Frame> ParseFrame(const Bytes& frame);

// Reads whole frames from a pipe.
class FrameReader {
public:
    explicit FrameReader(Pipe& pipe) : pipe_(pipe) {}
    // The next complete frame 7E .. 7E, or empty after the time-out.
    Bytes Next(int timeoutMs = 5000);
    // Raw bytes (for the mode E messages): everything up to and including
    // `terminator`, or what arrived when the time ran out.
    Bytes Until(const Bytes& terminator, int timeoutMs = 5000);

private:
    Pipe& pipe_;
    Bytes buf_;
};

// A minimal HDLC client procedure: SNRM/UA, I frames with the poll bit,
// segmentation both ways, RR polls, DISC.
class Client {
public:
    Client(Pipe& pipe, uint8_t client = 16, Bytes server = Bytes{0x03});

    Frame Command(uint8_t control, const Bytes& info = Bytes());  // one frame out, one in
    void Connect(uint16_t maxInfo = 128);  // SNRM with 05/06 = maxInfo, expects UA
    // Sends an APDU (LLC header added) and collects the answer (LLC header
    // checked and removed). Fails the test through the return value: empty.
    Bytes Exchange(const Bytes& apdu);
    Bytes Associate(int mechanism = 0, const std::string& password = "", uint16_t maxPdu = 0x0400);
    // GET of a whole attribute following block transfer; the data bytes.
    Bytes Get(uint16_t classId, const Bytes& ln, uint8_t attr, const Bytes& selection = Bytes());

    FrameReader& Reader() { return reader_; }
    Pipe& Raw() { return pipe_; }
    uint16_t maxInfoTx = 128;  // negotiated (meter's receive)
    uint16_t maxInfoRx = 128;
    uint8_t vs = 0, vr = 0;
    uint8_t invoke = 0x81;
    int framesSent = 0;
    std::string error;  // why Exchange returned empty

private:
    Pipe& pipe_;
    FrameReader reader_;
    uint8_t client_;
    Bytes server_;
};

// AARQ bytes (without LLC) as a client sends them.
Bytes Aarq(int mechanism, const std::string& password, uint16_t maxPdu, uint8_t context = 1);

}  // namespace simtest
