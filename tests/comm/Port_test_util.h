#pragma once
// Helpers of the port tests: real pseudo-terminals and sockets, and waits on
// a port that end by its own events (generous limits only as safety nets).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zport.h"

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The safety net of every wait in these tests.
constexpr int kSafetyMs = 10000;

inline int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

inline Bytes Pattern(size_t n, uint8_t seed = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

inline Bytes Received(TZPort& p) {
    const int32_t n = p.ReceiveLength.load();
    const uint8_t* buf = p.ReceiveBuffer.load();
    return Bytes(buf, buf + (n > 0 ? n : 0));
}

// Waits on the port until at least n bytes have arrived.
inline bool WaitForLength(TZPort& p, int32_t n, int ms = kSafetyMs) {
    const auto start = Clock::now();
    while (p.ReceiveLength.load() < n) {
        const int left = ms - static_cast<int>(MsSince(start));
        if (left <= 0) return false;
        const int r = p.WaitReceive(p.ReceiveLength.load(), p.FrameComplete.load(), left);
        if (r != 0 && r != kPortTimeout) return false;
    }
    return true;
}

// Waits on the port until it judges the frame complete.
inline bool WaitForFrameEnd(TZPort& p, int ms = kSafetyMs) {
    const auto start = Clock::now();
    while (!p.FrameComplete.load()) {
        const int left = ms - static_cast<int>(MsSince(start));
        if (left <= 0) return false;
        const int r = p.WaitReceive(p.ReceiveLength.load(), false, left);
        if (r != 0 && r != kPortTimeout) return false;
    }
    return true;
}

// Writes all bytes to a (possibly non-blocking) descriptor.
inline void WriteAll(int fd, const Bytes& b) {
    size_t done = 0;
    const auto start = Clock::now();
    while (done < b.size()) {
        const ssize_t n = write(fd, b.data() + done, b.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("write failed");
        if (MsSince(start) > kSafetyMs) throw std::runtime_error("write stalled");
        pollfd f{fd, POLLOUT, 0};
        poll(&f, 1, 100);
    }
}

// Reads exactly n bytes (fewer when the safety net or an error ends it).
inline Bytes ReadBytes(int fd, size_t n, int ms = kSafetyMs) {
    Bytes b;
    const auto start = Clock::now();
    while (b.size() < n && MsSince(start) < ms) {
        pollfd f{fd, POLLIN, 0};
        if (poll(&f, 1, 50) <= 0) continue;
        uint8_t chunk[4096];
        const ssize_t r = read(fd, chunk, std::min(sizeof chunk, n - b.size()));
        if (r > 0)
            b.insert(b.end(), chunk, chunk + r);
        else if (r == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return b;
}

// True when nothing arrives on the descriptor within ms.
inline bool Silent(int fd, int ms) {
    pollfd f{fd, POLLIN, 0};
    return poll(&f, 1, ms) == 0;
}

// A pseudo-terminal pair in raw mode. The test plays the meter on the
// master; the port opens the slave by its path. The test keeps its own slave
// descriptor open so that the master never sees a hang-up between openings.
struct TPty {
    int master = -1;
    int slave = -1;
    std::string path;

    TPty() {
        termios raw{};
        cfmakeraw(&raw);
        raw.c_cflag |= CREAD | CLOCAL;
        cfsetspeed(&raw, B9600);
        char name[128];
        if (openpty(&master, &slave, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
        path = name;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~TPty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    termios SlaveSettings() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

inline sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

inline uint16_t LocalPort(int s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A socket of the given type bound to 127.0.0.1 at `port` (0: any free one).
inline int BoundSocket(int type, uint16_t port = 0) {
    const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    return s;
}
