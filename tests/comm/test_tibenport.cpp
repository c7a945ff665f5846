// The Tiben port against a loopback UDP server of the test's own. The port
// binds fixed local ports derived from a base; the base is picked at run time
// from a range outside the ephemeral ports and picked again when taken.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "Port_test_util.h"
#include "Ztibenport.h"

namespace {

struct TDatagram {
    Bytes data;
    uint16_t fromPort = 0;
};

// The next datagram on s (empty data with port 0 when none comes).
TDatagram ReceiveDatagram(int s, int ms = kSafetyMs) {
    TDatagram d;
    pollfd f{s, POLLIN, 0};
    if (poll(&f, 1, ms) <= 0) return d;
    uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return d;
    d.data.assign(buf, buf + n);
    d.fromPort = ntohs(from.sin_port);
    return d;
}

void SendTo(int s, uint16_t port, const std::string& text) {
    const sockaddr_in to = Loopback(port);
    sendto(s, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Even bases below the ephemeral port range, so that the kernel's own port
// choices rarely get in the way.
uint16_t RandomBase() {
    static std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    return static_cast<uint16_t>(21000 + 2 * std::uniform_int_distribution<int>(0, 5000)(rng));
}

// Configures and opens the port with a fresh base until its local ports are
// free; `prepare` may refuse a base (returns false) before the port tries it.
// Returns the base, or 0 when no attempt succeeded.
uint16_t OpenOnFreeBase(TZTibenPort& port, const std::function<std::string(uint16_t)>& config,
                        const std::function<bool(uint16_t)>& prepare = nullptr) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const uint16_t base = RandomBase();
        if (prepare && !prepare(base)) continue;
        if (port.Configure(config(base)) != 0) return 0;
        const int32_t r = port.Open();
        if (r == 0) return base;
        if (r != -3) return 0;
    }
    return 0;
}

struct TUdpServer {
    int sock = BoundSocket(SOCK_DGRAM);
    uint16_t port = LocalPort(sock);
    ~TUdpServer() { close(sock); }
};

TEST(TibenPort, LineNumbersEndpointsAndCommand) {
    const std::vector<std::pair<std::string, int>> lines = {
        {"COM1", 1},  {"com7", 7},   {"COM32", 32}, {"COM33", 1}, {"COM40", 8},  {"COM64", 32}, {"COM65", 33},
        {"COM255", 223}, {"COM0", 1}, {"COM256", 1}, {"Com5", 1},  {"COMX", 1},   {"COM", 1},    {"ttyS3", 1}};
    for (const auto& [name, line] : lines) EXPECT_EQ(TZTibenPort::LineNumber(name), line) << name;

    auto e = TZTibenPort::Endpoints(8, 10003, 30000);
    EXPECT_TRUE(e.HasControl);
    EXPECT_EQ(e.ControlPort, 30015);
    EXPECT_EQ(e.DataPort, 30014);
    EXPECT_EQ(e.RemotePort, 10003);
    e = TZTibenPort::Endpoints(32, 10003, 20000);
    EXPECT_EQ(e.ControlPort, 20063);
    EXPECT_EQ(e.DataPort, 20062);
    e = TZTibenPort::Endpoints(1, 0, 20000);
    EXPECT_FALSE(e.HasControl);
    EXPECT_EQ(e.DataPort, 20001);
    EXPECT_EQ(e.RemotePort, 20000);
    e = TZTibenPort::Endpoints(2, 10003, 65534);  // 16-bit arithmetic wraps
    EXPECT_EQ(e.ControlPort, 1);
    EXPECT_EQ(e.DataPort, 0);

    EXPECT_EQ(TZTibenPort::InitCommand(2400, 2, 8, 1), "init 2400 e 8 2");
    EXPECT_EQ(TZTibenPort::InitCommand(9600, 1, 7, 0), "init 9600 o 7 1");
    for (int parity : {0, 3, 4, 9}) EXPECT_EQ(TZTibenPort::InitCommand(300, parity, 8, 0), "init 300 n 8 1");
}

TEST(TibenPort, SendsInitThenExchangesDatagrams) {
    TUdpServer server;
    TZTibenPort port;
    const uint16_t base = OpenOnFreeBase(port, [&](uint16_t b) {
        return "tiben addr=127.0.0.1 sport=" + std::to_string(server.port) + " bport=" + std::to_string(b) +
               " name=COM3 baud=9600 parity=1 data=7 stop=0";
    });
    ASSERT_NE(base, 0);
    ASSERT_TRUE(port.IsOpen());

    // Line 3: control from base+5, data from base+4.
    for (int i = 0; i < 2; ++i) {
        const TDatagram init = ReceiveDatagram(server.sock);
        EXPECT_EQ(Text(init.data), "init 9600 o 7 1");
        EXPECT_EQ(init.fromPort, base + 5);
    }
    EXPECT_EQ(port.Write(5, reinterpret_cast<const uint8_t*>("hello")), 5);
    EXPECT_TRUE(port.SendDone.load());
    EXPECT_EQ(port.SendLength.load(), 0);
    const TDatagram data = ReceiveDatagram(server.sock);
    EXPECT_EQ(Text(data.data), "hello");
    EXPECT_EQ(data.fromPort, base + 4);

    // A reply in two datagrams is one frame, complete 200 ms after the last.
    ASSERT_EQ(port.Purge(), 0);
    SendTo(server.sock, data.fromPort, "ab");
    SendTo(server.sock, data.fromPort, "cd");
    ASSERT_TRUE(WaitForLength(port, 4));
    const auto lastDatagram = Clock::now();
    EXPECT_EQ(Text(Received(port)), "abcd");
    ASSERT_TRUE(WaitForFrameEnd(port));
    EXPECT_GE(MsSince(lastDatagram), TZTibenPort::kFrameEndMs - 20);
    Bytes copy(port.ReceiveSize());
    EXPECT_EQ(port.Poll(copy.data()), 0);
    EXPECT_EQ(Text(Bytes(copy.begin(), copy.begin() + 4)), "abcd");

    EXPECT_EQ(port.WriteAndWait(3, reinterpret_cast<const uint8_t*>("xyz")), 3);
    EXPECT_EQ(Text(ReceiveDatagram(server.sock).data), "xyz");
    EXPECT_EQ(port.Write(257), -11);
    EXPECT_EQ(port.Write(0), 0);
    EXPECT_EQ(port.Open(), 0) << "opening an open port purges";
    EXPECT_EQ(port.ReceiveLength.load(), 0);
    EXPECT_TRUE(Silent(server.sock, 100)) << "no second init on a port that stays open";

    // The baud switch of a mode E start reaches the server: new line settings
    // on the open port are sent as a new "init" from the control port; the
    // same settings again send nothing.
    ASSERT_EQ(port.Configure("tiben baud=9600 parity=1 data=7 stop=0"), 0);
    EXPECT_TRUE(Silent(server.sock, 100)) << "unchanged settings send no init";
    ASSERT_EQ(port.Configure("tiben baud=19200 data=8 parity=0 stop=0"), 0);
    for (int i = 0; i < 2; ++i) {
        const TDatagram init = ReceiveDatagram(server.sock);
        EXPECT_EQ(Text(init.data), "init 19200 n 8 1");
        EXPECT_EQ(init.fromPort, base + 5);
    }
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.WriteAndWait(3, reinterpret_cast<const uint8_t*>("abc")), 3);
    const TDatagram after = ReceiveDatagram(server.sock);
    EXPECT_EQ(Text(after.data), "abc");
    EXPECT_EQ(after.fromPort, base + 4);
}

TEST(TibenPort, PollWaitsBrieflyAndEndsTheFrameAfterSilence) {
    TUdpServer server;
    TZTibenPort port;
    const uint16_t base = OpenOnFreeBase(port, [&](uint16_t b) {
        return "tiben addr=127.0.0.1 sport=" + std::to_string(server.port) + " bport=" + std::to_string(b);
    });
    ASSERT_NE(base, 0);
    ReceiveDatagram(server.sock);
    ReceiveDatagram(server.sock);

    auto start = Clock::now();
    EXPECT_EQ(port.Poll(), -100);
    EXPECT_GE(MsSince(start), 10);

    SendTo(server.sock, base, "x");  // line 1: data port = base
    start = Clock::now();
    while (port.ReceiveLength.load() == 0 && MsSince(start) < kSafetyMs) EXPECT_EQ(port.Poll(), -100);
    EXPECT_EQ(port.ReceiveLength.load(), 1);
    start = Clock::now();
    EXPECT_EQ(port.Poll(), 0);
    EXPECT_GE(MsSince(start), TZTibenPort::kFrameEndMs);
    EXPECT_TRUE(port.FrameComplete.load());
}

TEST(TibenPort, SecondServerLineUsesItsOwnPorts) {
    TUdpServer server;
    TZTibenPort port;
    const uint16_t base = OpenOnFreeBase(port, [&](uint16_t b) {
        return "tiben addr=localhost sport=" + std::to_string(server.port) + " bport=" + std::to_string(b) +
               " name=COM40";
    });
    ASSERT_NE(base, 0);
    // COM40 is line 8 of the second server: control base+15, data base+14.
    const TDatagram init = ReceiveDatagram(server.sock);
    EXPECT_EQ(Text(init.data), "init 2400 e 8 2");
    EXPECT_EQ(init.fromPort, base + 15);
    ReceiveDatagram(server.sock);
    ASSERT_EQ(port.Write(1, reinterpret_cast<const uint8_t*>("!")), 1);
    EXPECT_EQ(ReceiveDatagram(server.sock).fromPort, base + 14);
}

TEST(TibenPort, WithoutServerPortNoInitIsSent) {
    // Server port 0: line 1 binds base+1 and talks to base+0 on the server.
    int server = -1;
    TZTibenPort port;
    const uint16_t base = OpenOnFreeBase(
        port, [](uint16_t b) { return "tiben addr=127.0.0.1 sport=0 bport=" + std::to_string(b) + " name=COM1"; },
        [&](uint16_t b) {
            if (server >= 0) close(server);
            server = BoundSocket(SOCK_DGRAM, b);
            return server >= 0;
        });
    ASSERT_NE(base, 0);
    ASSERT_EQ(port.Write(4, reinterpret_cast<const uint8_t*>("data")), 4);
    const TDatagram d = ReceiveDatagram(server);
    EXPECT_EQ(Text(d.data), "data") << "the first datagram is data, not init";
    EXPECT_EQ(d.fromPort, base + 1);
    close(server);
}

TEST(TibenPort, OpeningFailures) {
    TUdpServer server;
    // A local port that is taken: -3, and the port stays closed.
    TZTibenPort port;
    int blocker = -1;
    uint16_t base = 0;
    for (int attempt = 0; attempt < 50 && blocker < 0; ++attempt) {
        base = RandomBase();
        blocker = BoundSocket(SOCK_DGRAM, base + 1);  // line 1's control port
    }
    ASSERT_GE(blocker, 0);
    port.Configure("tiben addr=127.0.0.1 sport=" + std::to_string(server.port) + " bport=" + std::to_string(base));
    EXPECT_EQ(port.Open(), -3);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.ReceiveBuffer.load(), nullptr);
    close(blocker);

    TZTibenPort unknown;
    unknown.Configure("tiben addr=no.such.host.invalid");
    EXPECT_EQ(unknown.Open(), -2);
    EXPECT_FALSE(unknown.IsOpen());
}

TEST(TibenPort, ReadTimeOutAndAbort) {
    TUdpServer server;
    TZTibenPort port;
    ASSERT_NE(OpenOnFreeBase(port,
                             [&](uint16_t b) {
                                 return "tiben addr=127.0.0.1 rtime=300 sport=" + std::to_string(server.port) +
                                        " bport=" + std::to_string(b);
                             }),
              0);
    auto start = Clock::now();
    EXPECT_EQ(port.Read(), -88) << "the Tiben port reports a read time-out as -88";
    EXPECT_GE(MsSince(start), 300);
    EXPECT_EQ(port.WaitReceive(0, false, 100), -99);

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port.SetAbort(true);
    });
    start = Clock::now();
    EXPECT_EQ(port.WaitReceive(0, false, 60000), -99);
    stopper.join();
    EXPECT_LT(MsSince(start), 5000);
    port.SetAbort(false);
    EXPECT_EQ(port.Poll(), -100);
}

TEST(TibenPort, ReceiveFailureIsReported) {
    // A server that has gone away answers with "port unreachable".
    auto server = std::make_unique<TUdpServer>();
    TZTibenPort port;
    ASSERT_NE(OpenOnFreeBase(port,
                             [&](uint16_t b) {
                                 return "tiben addr=127.0.0.1 sport=" + std::to_string(server->port) + " bport=" +
                                        std::to_string(b);
                             }),
              0);
    server.reset();
    port.Write(1, reinterpret_cast<const uint8_t*>("?"));
    int32_t r = -100;
    const auto start = Clock::now();
    while (r == -100 && MsSince(start) < kSafetyMs) r = port.Poll();
    EXPECT_EQ(r, -1);
}

}  // namespace
