/*
 * Carries the meter's bytes over TCP, a pseudo-terminal or UDP. On TCP each accepted connection
 * gets its own thread and HdlcLink; the pseudo-terminal and UDP each run one thread that feeds a
 * SerialLine. Every loop waits in poll for at most kPollMs, hands received bytes to the link or
 * line together with a steady-clock timestamp, and then calls Tick so that time-outs run even when
 * nothing arrives. Outgoing frames pass through WriteWithFaults, which applies the MeterCore fault
 * switches before the transport's own raw write. Each transport owns a StopSignal that wakes every
 * poll and sleep; Stop raises it, joins the threads and only then closes the descriptors, and a
 * second Stop returns at once.
 */
#include "Sim_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Sim_link.h"

namespace meter_sim {

namespace {

// Longest receive wait, so Tick runs roughly every 20 ms on an idle line.
constexpr int kPollMs = 20;
// WriteAll gives up once its 50 ms retry steps add up to more than this, which is about a hundred
// retries.
constexpr int kWriteTimeoutMs = 5000;

// errno is read when the error is built, so callers construct it before close() or any other call
// that could change errno.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error("meter_sim: " + what + ": " + std::strerror(errno));
}

// An eventfd that wakes every wait of a transport when it stops.
class StopSignal {
public:
    // Nothing ever reads the eventfd, so after one Signal its counter stays nonzero and every
    // later poll sees POLLIN: a stop is permanent.
    StopSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (fd_ < 0) throw SystemError("eventfd");
    }
    ~StopSignal() { close(fd_); }
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Only a nonzero counter matters, so the write's result is discarded.
    void Signal() {
        uint64_t one = 1;
        ssize_t r = write(fd_, &one, sizeof one);
        (void)r;
    }
    int Fd() const { return fd_; }
    // A zero-timeout poll, so checking never blocks.
    bool Stopped() const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    // Sleeps; false when the transport stops meanwhile.
    bool Sleep(unsigned ms) const {
        // poll returns 0 only when the full time passed quietly; a stop (1) or a poll error (-1)
        // both end the sleep early with false.
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, static_cast<int>(ms)) == 0;
    }

private:
    int fd_;
};

// Waits until fd is readable (true) or the transport stops / the wait ends (false).
bool WaitReadable(int fd, const StopSignal& stop, int timeoutMs) {
    // A timeout of -1 waits with no limit. A stop wins even when fd is also readable. POLLHUP and
    // POLLERR count as readable so that the caller's read reports the close or error.
    pollfd p[2] = {{fd, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
    int r = poll(p, 2, timeoutMs);
    if (r <= 0 || (p[1].revents & POLLIN)) return false;
    return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Writes all bytes to a non-blocking descriptor; false on error, stop or time-out.
bool WriteAll(int fd, const uint8_t* data, size_t size, const StopSignal& stop, bool socket) {
    // On EAGAIN, EINTR or a zero-byte write the loop waits for POLLOUT and retries. waited grows
    // by 50 per retry even when poll returns early, so it counts retries rather than measured
    // time.
    int waited = 0;
    while (size > 0) {
        ssize_t n = socket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p[2] = {{fd, POLLOUT, 0}, {stop.Fd(), POLLIN, 0}};
        if (poll(p, 2, 50) < 0 && errno != EINTR) return false;
        if (p[1].revents & POLLIN) return false;
        waited += 50;
        if (waited > kWriteTimeoutMs) return false;
    }
    return true;
}

// Sends one frame (or a sign-on message) the way the fault switches say:
// after a frame delay, byte by byte with a pause, or cut in two writes; as
// noise in place of its bytes.
void WriteWithFaults(MeterCore& core, const StopSignal& stop, const Bytes& frame,
                     const std::function<bool(const uint8_t*, size_t)>& raw) {
    // Noise keeps the frame's length but sends 0x55 bytes. An empty frame yields empty noise, so
    // the frame itself is used. The frame delay comes first; after it a byte delay takes
    // precedence over splitting. A stop during any sleep drops the rest of the frame.
    Bytes noise;
    if (core.faults.Noise()) noise.assign(frame.size(), 0x55);
    const Bytes& b = noise.empty() ? frame : noise;
    if (unsigned d = core.faults.FrameDelay())
        if (!stop.Sleep(d)) return;
    if (unsigned d = core.faults.ByteDelay()) {
        for (uint8_t byte : b) {
            if (!stop.Sleep(d)) return;
            if (!raw(&byte, 1)) return;
        }
        return;
    }
    // Splitting needs at least two bytes. half rounds down, so a 7-byte frame goes out as 3 bytes,
    // a SplitGap pause, then 4 bytes.
    if (core.faults.SplitFrames() && b.size() > 1) {
        size_t half = b.size() / 2;
        if (!raw(b.data(), half)) return;
        if (!stop.Sleep(core.faults.SplitGap())) return;
        raw(b.data() + half, b.size() - half);
        return;
    }
    raw(b.data(), b.size());
}

// Any speed not listed, B0 included, gives 0.
uint32_t BaudOfSpeed(speed_t s) {
    switch (s) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

// Accepts only dotted IPv4 text, not host names, and throws otherwise.
sockaddr_in Ipv4(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::runtime_error("meter_sim: not an IPv4 address: " + address);
    return a;
}

// Reports the port actually bound, so a request for port 0 returns the port the kernel chose.
// getsockname's result is not checked.
uint16_t BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// ---------------------------------------------------------------- TCP

class TcpTransport : public Transport {
public:
    // The descriptor is closed by hand on failure because a throwing constructor never runs the
    // destructor. SO_REUSEADDR lets a restarted meter bind again while old connections linger. The
    // acceptor starts last, after port_ is known.
    TcpTransport(MeterCore& core, const std::string& bindAddress, uint16_t port) : core_(core) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) throw SystemError("socket");
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = Ipv4(bindAddress, port);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(fd_, 8) < 0) {
            std::runtime_error e = SystemError("bind " + bindAddress + ":" + std::to_string(port));
            close(fd_);
            throw e;
        }
        port_ = BoundPort(fd_);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~TcpTransport() override { Stop(); }

    uint16_t Port() const { return port_; }

    // The acceptor is joined first so that no connection is added while the others are joined.
    // Serve never takes mutex_, so joining connection threads while holding it cannot block them.
    void Stop() override {
        if (stopped_) return;
        stopped_ = true;
        stop_.Signal();
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (Connection& c : connections_)
            if (c.thread.joinable()) c.thread.join();
        connections_.clear();
        close(fd_);
    }

private:
    // done is set by the thread itself after Serve returns, so the acceptor can join and erase
    // finished connections. std::list keeps elements in place when others are erased or appended,
    // which keeps each thread's conn pointer valid.
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    // Answers go straight to this connection's socket from the connection's own thread.
    class Sink : public LinkSink {
    public:
        Sink(MeterCore& core, const StopSignal& stop, int fd) : core_(core), stop_(stop), fd_(fd) {}
        void WriteFrame(const Bytes& frame) override {
            WriteWithFaults(core_, stop_, frame,
                            [this](const uint8_t* p, size_t n) { return WriteAll(fd_, p, n, stop_, true); });
        }
        // Cut only raises a flag; Serve checks it after each Receive and closes the connection.
        void Cut() override { cut = true; }
        bool cut = false;

    private:
        MeterCore& core_;
        const StopSignal& stop_;
        int fd_;
    };

    // Waits with no timeout, so only a new connection or a stop wakes it. A failed accept is
    // skipped. TCP_NODELAY sends short frames at once. Finished connections are reaped only when
    // the next connection arrives.
    void AcceptLoop() {
        for (;;) {
            WaitReadable(fd_, stop_, -1);
            if (stop_.Stopped()) break;
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) continue;
            int one = 1;
            setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            core_.counters.connections++;
            if (core_.Logging()) core_.Log("tcp: connection accepted");
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = connections_.begin(); it != connections_.end();) {
                if (it->done.load(std::memory_order_acquire)) {
                    it->thread.join();
                    it = connections_.erase(it);
                } else {
                    ++it;
                }
            }
            connections_.emplace_back();
            Connection* conn = &connections_.back();
            conn->thread = std::thread([this, c, conn] {
                Serve(c);
                conn->done.store(true, std::memory_order_release);
            });
        }
    }

    // Tick runs after every wait, with or without data, except when recv reports EAGAIN or EINTR
    // and the round restarts. A burst larger than buf is read over several rounds.
    void Serve(int fd) {
        Sink sink(core_, stop_, fd);
        HdlcLink link(core_, sink);
        uint8_t buf[4096];
        for (;;) {
            bool readable = WaitReadable(fd, stop_, kPollMs);
            if (stop_.Stopped()) break;
            auto now = SteadyClock::now();
            if (readable) {
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n == 0) break;  // the client closed: everything it sent has been answered
                if (n < 0) {
                    if (errno == EAGAIN || errno == EINTR) continue;
                    break;
                }
                link.Receive(buf, static_cast<size_t>(n), now);
                if (sink.cut) break;
            }
            link.Tick(now);
        }
        if (core_.Logging()) core_.Log(sink.cut ? "tcp: connection cut" : "tcp: connection closed");
        // Cut and normal ends both shut the socket down before closing it.
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }

    MeterCore& core_;
    StopSignal stop_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<Connection> connections_;
    bool stopped_ = false;
};

// ---------------------------------------------------------------- pseudo-terminal

class PtyTransport : public Transport {
public:
    // line_ sends through Write, which uses stop_ and master_; stop_ is declared before line_ and
    // master_ is set before the thread starts. The failure paths close master_ by hand for the
    // same reason as in TCP.
    explicit PtyTransport(MeterCore& core)
        : core_(core), line_(core, [this](const Bytes& b) { Write(b); }) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master_ < 0) throw SystemError("posix_openpt");
        char name[128];
        if (grantpt(master_) < 0 || unlockpt(master_) < 0 || ptsname_r(master_, name, sizeof name) != 0) {
            std::runtime_error e = SystemError("pseudo-terminal");
            close(master_);
            throw e;
        }
        path_ = name;
        // The meter keeps the slave open itself so that the line stays up
        // while clients come and go.
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (slave_ < 0) {
            std::runtime_error e = SystemError("open " + path_);
            close(master_);
            throw e;
        }
        // Raw mode at 9600 baud is only the starting setting; the client may change the rate, and
        // Loop reads the current one at every read.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(slave_, TCSANOW, &t);
        thread_ = std::thread([this] { Loop(); });
    }
    ~PtyTransport() override { Stop(); }

    const std::string& Path() const { return path_; }

    // The thread is joined before the descriptors close, so Loop never touches a closed
    // descriptor.
    void Stop() override {
        if (stopped_) return;
        stopped_ = true;
        stop_.Signal();
        if (thread_.joinable()) thread_.join();
        close(slave_);
        close(master_);
    }

private:
    void Write(const Bytes& b) {
        WriteWithFaults(core_, stop_, b,
                        [this](const uint8_t* p, size_t n) { return WriteAll(master_, p, n, stop_, false); });
    }

    // Settings are read from the master for every chunk; a rate missing from BaudOfSpeed arrives
    // as 0. On a read error other than EAGAIN or EINTR the loop pauses kPollMs instead of
    // spinning.
    void Loop() {
        uint8_t buf[4096];
        while (!stop_.Stopped()) {
            bool readable = WaitReadable(master_, stop_, kPollMs);
            auto now = SteadyClock::now();
            if (readable) {
                ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0) {
                    // The rate the client set on its side of the line; a
                    // pseudo-terminal keeps no character format (always 8 bits).
                    LineSettings s;
                    termios t{};
                    if (tcgetattr(master_, &t) == 0) {
                        s.known = true;
                        s.baud = BaudOfSpeed(cfgetospeed(&t));
                    }
                    line_.Receive(buf, static_cast<size_t>(n), s, now);
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    stop_.Sleep(kPollMs);
                }
            }
            line_.Tick(now);
        }
    }

    MeterCore& core_;
    StopSignal stop_;
    SerialLine line_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread thread_;
    bool stopped_ = false;
};

// ---------------------------------------------------------------- UDP

class UdpTransport : public Transport {
public:
    UdpTransport(MeterCore& core, const UdpOptions& options)
        : core_(core), options_(options), line_(core, [this](const Bytes& b) { Write(b); }) {
        if (options.line < 1 || options.line > 32) throw std::runtime_error("meter_sim: UDP line must be 1..32");
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) throw SystemError("socket");
        sockaddr_in a = Ipv4(options.bindAddress, options.port);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
            std::runtime_error e = SystemError("bind " + options.bindAddress + ":" + std::to_string(options.port));
            close(fd_);
            throw e;
        }
        port_ = BoundPort(fd_);
        unsigned n = static_cast<unsigned>(options.line);
        if (options.control) {
            // The client's line n: control from base + 2n - 1, data from base + 2n - 2.
            controlPort_ = static_cast<uint16_t>(options.bindPortBase + 2 * n - 1);
            dataPort_ = static_cast<uint16_t>(options.bindPortBase + 2 * n - 2);
        } else {
            dataPort_ = static_cast<uint16_t>(port_ + 1);
        }
        thread_ = std::thread([this] { Loop(); });
    }
    ~UdpTransport() override { Stop(); }

    uint16_t Port() const { return port_; }

    void Stop() override {
        if (stopped_) return;
        stopped_ = true;
        stop_.Signal();
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }

private:
    // Frames are dropped until some data datagram has been accepted; replies go to the latest
    // sender. Each raw call is one datagram, so split or byte-delay faults produce several
    // datagrams. raw succeeds only when sendto takes the whole datagram.
    void Write(const Bytes& b) {
        if (!haveClient_) return;
        WriteWithFaults(core_, stop_, b, [this](const uint8_t* p, size_t n) {
            return sendto(fd_, p, n, 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_) ==
                   static_cast<ssize_t>(n);
        });
    }

    // "init <baud> <parity> <data bits> <stop bits>"
    void Init(const std::string& text) {
        // A datagram that fails to parse leaves the earlier settings unchanged. Any parity letter
        // except 'e' or 'o' becomes 'n'. substr(5) logs the text after "init ".
        std::istringstream in(text);
        std::string word, parity;
        uint32_t baud = 0;
        int data = 0, stop = 0;
        if (!(in >> word >> baud >> parity >> data >> stop) || word != "init" || parity.size() != 1) {
            if (core_.Logging()) core_.Log("udp: control datagram ignored: " + text);
            return;
        }
        line_settings_.known = true;
        line_settings_.formatKnown = true;
        line_settings_.baud = baud;
        line_settings_.dataBits = data;
        line_settings_.parity = parity[0] == 'e' || parity[0] == 'o' ? parity[0] : 'n';
        if (core_.Logging()) core_.Log("udp: line set to " + text.substr(5));
    }

    void Loop() {
        // 64 KiB holds the largest UDP datagram. recvfrom errors are ignored, and an empty
        // datagram is passed on as zero bytes.
        std::vector<uint8_t> buf(65536);
        while (!stop_.Stopped()) {
            bool readable = WaitReadable(fd_, stop_, kPollMs);
            auto now = SteadyClock::now();
            if (readable) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n >= 0) Datagram(buf.data(), static_cast<size_t>(n), from, now);
            }
            line_.Tick(now);
        }
    }

    // Only the source port is compared, never the address. Control datagrams are recognised first
    // and only when control is on. With checkSourcePorts off, any other datagram is data, and its
    // sender becomes the reply target.
    void Datagram(const uint8_t* p, size_t n, const sockaddr_in& from, SteadyClock::time_point now) {
        uint16_t source = ntohs(from.sin_port);
        if (options_.control && source == controlPort_) {
            Init(std::string(p, p + n));
            return;
        }
        if (source != dataPort_ && options_.checkSourcePorts) {
            core_.counters.ignoredDatagrams++;
            if (core_.Logging()) core_.Log("udp: datagram from port " + std::to_string(source) + " ignored");
            return;
        }
        client_ = from;
        haveClient_ = true;
        line_.Receive(p, n, line_settings_, now);
    }

    MeterCore& core_;
    UdpOptions options_;
    StopSignal stop_;
    SerialLine line_;
    // Stays unknown until the first valid init; every later data datagram carries it.
    LineSettings line_settings_;
    int fd_ = -1;
    uint16_t port_ = 0;
    uint16_t controlPort_ = 0;
    uint16_t dataPort_ = 0;
    sockaddr_in client_{};
    bool haveClient_ = false;
    std::thread thread_;
    bool stopped_ = false;
};

}  // namespace

// The bound port is returned through boundPort, so a request for port 0 reports the port actually
// used.
std::unique_ptr<Transport> StartTcpTransport(MeterCore& core, const std::string& bindAddress, uint16_t port,
                                             uint16_t& boundPort) {
    auto t = std::make_unique<TcpTransport>(core, bindAddress, port);
    boundPort = t->Port();
    return t;
}

std::unique_ptr<Transport> StartPtyTransport(MeterCore& core, std::string& slavePath) {
    auto t = std::make_unique<PtyTransport>(core);
    slavePath = t->Path();
    return t;
}

std::unique_ptr<Transport> StartUdpTransport(MeterCore& core, const UdpOptions& options, uint16_t& boundPort) {
    auto t = std::make_unique<UdpTransport>(core, options);
    boundPort = t->Port();
    return t;
}

}  // namespace meter_sim
