/*
 * Supplies the raw test client's plumbing: hex helpers, a bitwise CRC-16, byte pipes over TCP, a
 * pty and UDP, HDLC frame building and parsing, and a reader that cuts whole frames out of a pipe.
 * Client sends frames built by MakeFrame through its Pipe, FrameReader::Next returns the next
 * flag-delimited frame, and ParseFrame checks its HCS and FCS. Client's public vs/vr counters
 * carry the HDLC sequence numbers across Command and Exchange calls. Connect resets them to zero
 * after the UA and stores the negotiated sizes that Exchange uses to cut segments.
 */
#include "Test_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace simtest {

// Any character that is not a hex digit is skipped, so spaces may separate bytes. Digits pair up
// high nibble first, and an odd trailing digit is dropped: "7E A0 7" gives {0x7E, 0xA0}.
Bytes H(const std::string& hex) {
    Bytes b;
    int nibble = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            b.push_back(static_cast<uint8_t>(nibble << 4 | v));
            nibble = -1;
        }
    }
    return b;
}

std::string HexOf(const Bytes& b) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size(); ++i) {
        // The 4-byte buffer holds a space, two digits and the terminator. Only the first byte has
        // no leading space, which gives "7E A0 07".
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        s += buf;
    }
    return s;
}

// Reflected CRC with polynomial 0x8408 (0x1021 bit-reversed), initial value 0xFFFF and a final
// complement. The tests check that "123456789" gives 0x906E.
uint16_t Crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return static_cast<uint16_t>(~crc);
}

// ---------------------------------------------------------------- pipes

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits up to timeoutMs, then makes a single read of at most 4096 bytes. Empty means a time-out,
// an error or end of stream. A zero-byte read after poll reported the fd readable means the peer
// closed, which is recorded only when a flag pointer is given.
Bytes ReadFd(int fd, int timeoutMs, bool socket, bool* closed) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return {};
    uint8_t buf[4096];
    ssize_t n = socket ? recv(fd, buf, sizeof buf, 0) : read(fd, buf, sizeof buf);
    if (n == 0 && closed) *closed = true;
    if (n <= 0) return {};
    return Bytes(buf, buf + n);
}

// Loops because send and write may take only part of the buffer. It stops quietly on an error or a
// zero return.
void WriteFd(int fd, const Bytes& b, bool socket) {
    size_t off = 0;
    while (off < b.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE.
        ssize_t n = socket ? send(fd, b.data() + off, b.size() - off, MSG_NOSIGNAL) : write(fd, b.data() + off, b.size() - off);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

class Tcp : public Pipe {
public:
    explicit Tcp(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Tcp() override { close(fd_); }
    void Write(const Bytes& b) override { WriteFd(fd_, b, true); }
    Bytes Read(int timeoutMs) override { return ReadFd(fd_, timeoutMs, true, &closed_); }
    bool Closed() const override { return closed_; }

private:
    int fd_;
    bool closed_ = false;
};

// Rates not listed, 38400 among them, all map to B38400.
speed_t Speed(unsigned baud) {
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B38400;
    }
}

}  // namespace

std::unique_ptr<Pipe> TcpPipe(uint16_t port) { return std::make_unique<Tcp>(port); }

// O_NOCTTY keeps the pty from becoming the process's controlling terminal. tcflush after the raw
// setup discards bytes queued before it.
SerialPipe::SerialPipe(const std::string& path, unsigned baud) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    Baud(baud);
    tcflush(fd_, TCIOFLUSH);
}

SerialPipe::~SerialPipe() { close(fd_); }

// cfmakeraw turns off echo, canonical line mode and character translation, so frame bytes pass
// unchanged in both directions.
void SerialPipe::Baud(unsigned baud) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, Speed(baud));
    cfsetospeed(&t, Speed(baud));
    tcsetattr(fd_, TCSANOW, &t);
}

void SerialPipe::Write(const Bytes& b) { WriteFd(fd_, b, false); }
Bytes SerialPipe::Read(int timeoutMs) { return ReadFd(fd_, timeoutMs, false, nullptr); }

// Binds to loopback localPort (0 lets the kernel choose) and reads the real port back into local_.
// connect sets the default peer, so send needs no address.
UdpPipe::UdpPipe(uint16_t localPort, uint16_t remotePort) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(localPort);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("udp bind failed");
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    local_ = ntohs(a.sin_port);
    sockaddr_in r{};
    r.sin_family = AF_INET;
    r.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    r.sin_port = htons(remotePort);
    connect(fd_, reinterpret_cast<sockaddr*>(&r), sizeof r);
}

UdpPipe::~UdpPipe() { close(fd_); }
void UdpPipe::Write(const Bytes& b) { send(fd_, b.data(), b.size(), 0); }
Bytes UdpPipe::Read(int timeoutMs) { return ReadFd(fd_, timeoutMs, true, nullptr); }

// Takes a kernel-chosen port and clears its low bit to make it even, for example 40001 -> 40000.
// It rejects ports outside 1024..65000 so that p+1 stays valid, then test-binds p and p+1. Both
// sockets are closed again, so another process can still take the ports. It throws after 200
// failed tries.
uint16_t FreeUdpPortPair() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        int a = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in s{};
        s.sin_family = AF_INET;
        s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(a, reinterpret_cast<sockaddr*>(&s), sizeof s);
        socklen_t len = sizeof s;
        getsockname(a, reinterpret_cast<sockaddr*>(&s), &len);
        uint16_t p = ntohs(s.sin_port) & 0xFFFE;
        close(a);
        if (p < 1024 || p > 65000) continue;
        int fds[2];
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            fds[i] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            s.sin_port = htons(static_cast<uint16_t>(p + i));
            if (bind(fds[i], reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) ok = false;
        }
        close(fds[0]);
        close(fds[1]);
        if (ok) return p;
    }
    throw std::runtime_error("no free UDP port pair");
}

// ---------------------------------------------------------------- frames

namespace {

// length counts every byte between the flags: the format field (2), both addresses, control, HCS
// plus info when info is present, and the FCS (2). For DISC to server 03 from client 16 that is
// 2+1+1+1+2 = 7, giving A0 07. Length bits 8..10 go into the format byte, and 0x08 is the
// segmentation bit.
Bytes RawFrame(const Bytes& destination, const Bytes& source, uint8_t control, const Bytes& info, bool segmented) {
    Bytes body{0xA0, 0x00};
    body.insert(body.end(), destination.begin(), destination.end());
    body.insert(body.end(), source.begin(), source.end());
    body.push_back(control);
    size_t length = body.size() + (info.empty() ? 0 : 2 + info.size()) + 2;
    body[0] = static_cast<uint8_t>(0xA0 | (segmented ? 0x08 : 0) | (length >> 8));
    body[1] = static_cast<uint8_t>(length);
    if (!info.empty()) {
        // The HCS covers the header up to the control byte and is written only when an info field
        // follows. The FCS below covers everything after the opening flag. Both are stored low
        // byte first.
        uint16_t hcs = Crc16(body);
        body.push_back(static_cast<uint8_t>(hcs));
        body.push_back(static_cast<uint8_t>(hcs >> 8));
        body.insert(body.end(), info.begin(), info.end());
    }
    uint16_t fcs = Crc16(body);
    body.push_back(static_cast<uint8_t>(fcs));
    body.push_back(static_cast<uint8_t>(fcs >> 8));
    Bytes f{0x7E};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(0x7E);
    return f;
}

}  // namespace

Bytes MakeFrame(const Bytes& serverAddress, uint8_t client, uint8_t control, const Bytes& info, bool segmented) {
    // The one-byte client address is client << 1 with the end-of-address bit set: 16 becomes 0x21.
    return RawFrame(serverAddress, Bytes{static_cast<uint8_t>(client << 1 | 1)}, control, info, segmented);
}

Bytes MakeMeterFrame(uint8_t client, const Bytes& serverAddress, uint8_t control, const Bytes& info, bool segmented) {
    return RawFrame(Bytes{static_cast<uint8_t>(client << 1 | 1)}, serverAddress, control, info, segmented);
}

// Reads a frame as the meter sends it. The first address is the one-byte client, then server bytes
// follow up to the one with its low bit set. Nine bytes is the smallest frame: two flags, format
// (2), two one-byte addresses, control and FCS (2). The length field must equal the body size
// exactly.
std::optional<Frame> ParseFrame(const Bytes& f) {
    if (f.size() < 9 || f.front() != 0x7E || f.back() != 0x7E) return std::nullopt;
    Bytes body(f.begin() + 1, f.end() - 1);
    // 11-bit length: the low three bits of the format byte followed by the second byte.
    size_t length = static_cast<size_t>(body[0] & 7) << 8 | body[1];
    if ((body[0] & 0xF0) != 0xA0 || length != body.size()) return std::nullopt;
    if (Crc16(body.data(), body.size() - 2) != (body[body.size() - 2] | body[body.size() - 1] << 8)) return std::nullopt;
    Frame r;
    r.segmented = (body[0] & 0x08) != 0;
    size_t i = 2;
    if ((body[i] & 1) == 0) return std::nullopt;
    r.client = body[i++] >> 1;
    while (i < body.size() - 2) {
        r.server.push_back(body[i]);
        if (body[i++] & 1) break;
    }
    // The address bytes ran into the FCS before a control byte was found.
    if (i >= body.size() - 2) return std::nullopt;
    r.control = body[i++];
    // Bytes left between control and FCS are the HCS followed by info, and the HCS covers the body
    // up to the control byte.
    if (i < body.size() - 2) {
        if (Crc16(body.data(), i) != (body[i] | body[i + 1] << 8)) return std::nullopt;
        r.info.assign(body.begin() + static_cast<std::ptrdiff_t>(i + 2), body.end() - 2);
    }
    return r;
}

// Drops bytes until a flag and collapses adjacent flags, so a frame whose opening flag follows the
// previous closing flag still starts at buf_[0]. The deadline is fixed on entry, so repeated
// partial reads do not extend it. Bytes after the frame stay in buf_ for the next call.
Bytes FrameReader::Next(int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    for (;;) {
        // Drop anything before a flag and runs of flags.
        while (!buf_.empty() && buf_[0] != 0x7E) buf_.erase(buf_.begin());
        while (buf_.size() >= 2 && buf_[1] == 0x7E) buf_.erase(buf_.begin());
        if (buf_.size() >= 3) {
            size_t length = static_cast<size_t>(buf_[1] & 7) << 8 | buf_[2];
            // A frame takes length + 2 bytes with both flags: length 7 gives the nine bytes 7E A0
            // 07 .. 7E.
            if (buf_.size() >= length + 2) {
                Bytes f(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(length + 2));
                buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(length + 2));
                return f;
            }
        }
        int64_t left = end - NowMs();
        if (left <= 0) return {};
        Bytes more = pipe_.Read(static_cast<int>(left));
        buf_.insert(buf_.end(), more.begin(), more.end());
        // A closed TCP peer ends the wait early instead of polling until the deadline.
        if (more.empty() && pipe_.Closed()) return {};
    }
}

// Returns everything up to and including the first match and keeps the rest buffered. On time-out
// it hands over and clears whatever arrived. It does not check Closed, so it waits out the full
// time.
Bytes FrameReader::Until(const Bytes& terminator, int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    for (;;) {
        auto at = std::search(buf_.begin(), buf_.end(), terminator.begin(), terminator.end());
        if (at != buf_.end()) {
            Bytes r(buf_.begin(), at + static_cast<std::ptrdiff_t>(terminator.size()));
            buf_.erase(buf_.begin(), at + static_cast<std::ptrdiff_t>(terminator.size()));
            return r;
        }
        int64_t left = end - NowMs();
        if (left <= 0) {
            Bytes r;
            r.swap(buf_);
            return r;
        }
        Bytes more = pipe_.Read(static_cast<int>(left));
        buf_.insert(buf_.end(), more.begin(), more.end());
    }
}

// ---------------------------------------------------------------- client

Client::Client(Pipe& pipe, uint8_t client, Bytes server)
    : pipe_(pipe), reader_(pipe), client_(client), server_(std::move(server)) {}

// On time-out or an invalid frame it sets error and returns an empty Frame, with control 0 and no
// info.
Frame Client::Command(uint8_t control, const Bytes& info) {
    pipe_.Write(MakeFrame(server_, client_, control, info));
    ++framesSent;
    Bytes f = reader_.Next();
    std::optional<Frame> p = ParseFrame(f);
    if (!p) {
        error = "no valid frame: " + HexOf(f);
        return Frame{};
    }
    return *p;
}

// SNRM info: 81 80, a group length, then 05 and 06 both set to maxInfo, one byte below 0x80 and
// otherwise two. Windows 07/08 are 1, in four bytes. maxInfo 128 gives 05 02 00 80 and a group
// length of 0x14, the published SNRM.
void Client::Connect(uint16_t maxInfo) {
    Bytes params{0x81, 0x80, 0x00};
    for (uint8_t id : {0x05, 0x06}) {
        params.push_back(id);
        if (maxInfo < 0x80) {
            params.insert(params.end(), {0x01, static_cast<uint8_t>(maxInfo)});
        } else {
            params.insert(params.end(), {0x02, static_cast<uint8_t>(maxInfo >> 8), static_cast<uint8_t>(maxInfo)});
        }
    }
    params.insert(params.end(), {0x07, 0x04, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00, 0x00, 0x01});
    // The group length excludes the three header bytes.
    params[2] = static_cast<uint8_t>(params.size() - 3);
    Frame ua = Command(0x93, params);
    vs = vr = 0;
    // UA parameters: 05 meter transmit, 06 meter receive.
    for (size_t i = 3; i + 1 < ua.info.size();) {
        uint8_t id = ua.info[i], len = ua.info[i + 1];
        uint32_t v = 0;
        for (size_t k = 0; k < len && i + 2 + k < ua.info.size(); ++k) v = v << 8 | ua.info[i + 2 + k];
        // The meter's transmit size bounds what this client receives, and its receive size bounds
        // the segments this client sends.
        if (id == 0x05) maxInfoRx = static_cast<uint16_t>(v);
        if (id == 0x06) maxInfoTx = static_cast<uint16_t>(v);
        i += 2 + len;
    }
}

Bytes Client::Exchange(const Bytes& apdu) {
    Bytes full{0xE6, 0xE6, 0x00};
    full.insert(full.end(), apdu.begin(), apdu.end());
    Frame reply;
    for (size_t at = 0; at < full.size();) {
        size_t n = std::min<size_t>(maxInfoTx, full.size() - at);
        bool more = at + n < full.size();
        Bytes seg(full.begin() + static_cast<std::ptrdiff_t>(at), full.begin() + static_cast<std::ptrdiff_t>(at + n));
        pipe_.Write(MakeFrame(server_, client_, static_cast<uint8_t>(vr << 5 | 0x10 | vs << 1), seg, more));
        ++framesSent;
        vs = (vs + 1) & 7;
        std::optional<Frame> p = ParseFrame(reader_.Next());
        if (!p) {
            error = "no valid answer to a segment";
            return {};
        }
        reply = *p;
        if (more) {
            // Each non-final segment must be answered by RR (low nibble 0001) whose N(R) equals
            // the already advanced vs.
            if ((reply.control & 0x0F) != 0x01 || (reply.control >> 5) != vs) {
                error = "segment not acknowledged by RR";
                return {};
            }
        }
        at += n;
    }
    Bytes data;
    int idlePolls = 0;
    for (;;) {
        if ((reply.control & 1) == 0) {
            idlePolls = 0;
            if (((reply.control >> 1) & 7) != vr) {
                error = "wrong N(S)";
                return {};
            }
            vr = (vr + 1) & 7;
            data.insert(data.end(), reply.info.begin(), reply.info.end());
            if (!reply.segmented) break;
        } else if ((reply.control & 0x0F) != 0x01) {
            error = "unexpected frame " + std::to_string(reply.control);
            return {};
        } else if (++idlePolls > 3) {
            error = "no answer";
            return {};
        }
        pipe_.Write(MakeFrame(server_, client_, static_cast<uint8_t>(vr << 5 | 0x11), Bytes()));
        ++framesSent;
        std::optional<Frame> p = ParseFrame(reader_.Next());
        if (!p) {
            error = "no valid answer to RR";
            return {};
        }
        reply = *p;
    }
    // The joined reply must begin with the response LLC E6 E7 00, which is stripped.
    if (data.size() < 3 || data[0] != 0xE6 || data[1] != 0xE7 || data[2] != 0x00) {
        error = "no LLC header";
        return {};
    }
    return Bytes(data.begin() + 3, data.end());
}

// AARQ tag 60 with its length patched in at the end. The last byte of the application context name
// is the context argument (1 in the published examples). A non-zero mechanism adds the ACSE
// requirements 8A 02 07 80, the mechanism name ending in that number, and the password under
// AC/80, with one-byte lengths. The user information BE carries the InitiateRequest, with maxPdu
// in its last two bytes.
Bytes Aarq(int mechanism, const std::string& password, uint16_t maxPdu, uint8_t context) {
    Bytes b{0x60, 0x00, 0xA1, 0x09, 0x06, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x01, context};
    if (mechanism) {
        b.insert(b.end(), {0x8A, 0x02, 0x07, 0x80, 0x8B, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x02,
                           static_cast<uint8_t>(mechanism)});
        b.insert(b.end(), {0xAC, static_cast<uint8_t>(password.size() + 2), 0x80, static_cast<uint8_t>(password.size())});
        b.insert(b.end(), password.begin(), password.end());
    }
    b.insert(b.end(), {0xBE, 0x10, 0x04, 0x0E, 0x01, 0x00, 0x00, 0x00, 0x06, 0x5F, 0x1F, 0x04, 0x00, 0x00, 0x7E,
                       0x1F, static_cast<uint8_t>(maxPdu >> 8), static_cast<uint8_t>(maxPdu)});
    // Counts everything after the two-byte header. Without a mechanism that is 31 - 2 = 29 = 0x1D,
    // matching the published 60 1D.
    b[1] = static_cast<uint8_t>(b.size() - 2);
    return b;
}

Bytes Client::Associate(int mechanism, const std::string& password, uint16_t maxPdu) {
    return Exchange(Aarq(mechanism, password, maxPdu));
}

// get-request-normal C0 01: invoke id, class id big-endian, the ln bytes as given, attribute, then
// access selection flag 00, or 01 followed by the selection bytes.
Bytes Client::Get(uint16_t classId, const Bytes& ln, uint8_t attr, const Bytes& selection) {
    Bytes req{0xC0, 0x01, invoke, static_cast<uint8_t>(classId >> 8), static_cast<uint8_t>(classId)};
    req.insert(req.end(), ln.begin(), ln.end());
    req.push_back(attr);
    if (selection.empty()) {
        req.push_back(0x00);
    } else {
        req.push_back(0x01);
        req.insert(req.end(), selection.begin(), selection.end());
    }
    Bytes reply = Exchange(req);
    Bytes data;
    for (uint32_t expected = 1;; ++expected) {
        if (reply.size() < 4 || reply[0] != 0xC4 || reply[2] != invoke) {
            error = "bad GET answer: " + HexOf(reply);
            return {};
        }
        // get-response-normal: reply[3] = 0 means data follows. Otherwise reply[4] is the
        // data-access-result, reported as -1 when absent.
        if (reply[1] == 0x01) {
            if (reply[3] != 0) {
                error = "data-access-result " + std::to_string(reply.size() > 4 ? reply[4] : -1);
                return {};
            }
            return Bytes(reply.begin() + 4, reply.end());
        }
        // get-response-with-datablock: reply[3] is the last-block flag, reply[4..7] the big-endian
        // block number, and reply[8] = 0 marks raw data. A BER length follows, one byte or 0x8n
        // plus n bytes: 82 01 00 is 256.
        if (reply[1] != 0x02 || reply.size() < 10) {
            error = "bad GET answer: " + HexOf(reply);
            return {};
        }
        bool last = reply[3] != 0;
        uint32_t block = static_cast<uint32_t>(reply[4]) << 24 | reply[5] << 16 | reply[6] << 8 | reply[7];
        // Blocks must arrive numbered 1, 2, 3 in order.
        if (block != expected || reply[8] != 0) {
            error = "bad block: " + HexOf(reply);
            return {};
        }
        size_t i = 9, len = reply[i++];
        if (len & 0x80) {
            size_t n = len & 0x7F;
            len = 0;
            for (size_t k = 0; k < n; ++k) len = len << 8 | reply[i++];
        }
        if (i + len != reply.size()) {
            error = "block length wrong";
            return {};
        }
        data.insert(data.end(), reply.begin() + static_cast<std::ptrdiff_t>(i), reply.end());
        if (last) return data;
        // get-request-next C0 02 acknowledges the block just received by its number.
        reply = Exchange(Bytes{0xC0, 0x02, invoke, static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
                               static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)});
    }
}

}  // namespace simtest
