// The TCP port against loopback servers of the test's own (port 0).

#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "Port_test_util.h"
#include "Ztcpport.h"

namespace {

// A listening socket on 127.0.0.1 at a free port.
struct TTcpServer {
    int listener = -1;
    uint16_t port = 0;

    explicit TTcpServer(int backlog = 8, int receiveBuffer = 0) {
        listener = BoundSocket(SOCK_STREAM);
        if (receiveBuffer > 0) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (listener < 0 || listen(listener, backlog) != 0) throw std::runtime_error("listen failed");
        port = LocalPort(listener);
    }
    ~TTcpServer() { close(listener); }

    // The next connection (-1 when none comes within the safety net).
    int Accept() const {
        pollfd f{listener, POLLIN, 0};
        if (poll(&f, 1, kSafetyMs) <= 0) return -1;
        const int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return s;
    }
    std::string Config(const std::string& words = "") const {
        return "tcp addr=127.0.0.1 port=" + std::to_string(port) + " " + words;
    }
};

class TcpPortTest : public ::testing::Test {
protected:
    void Connect(const std::string& words = "") {
        ASSERT_EQ(port.Configure(server.Config(words)), 0);
        ASSERT_EQ(port.Open(), 0);
        peer = server.Accept();
        ASSERT_GE(peer, 0);
    }
    void ClosePeer() {
        if (peer >= 0) close(peer);
        peer = -1;
    }
    ~TcpPortTest() override { ClosePeer(); }

    TTcpServer server;
    TZTcpPort port;
    int peer = -1;
};

TEST_F(TcpPortTest, ExchangesFramesBothWays) {
    Connect();
    EXPECT_TRUE(port.IsOpen());
    const Bytes request = Pattern(120, 1);
    ASSERT_EQ(port.Purge(), 0);
    std::memcpy(port.SendBuffer.load(), request.data(), request.size());
    EXPECT_EQ(port.Write(120), 120);
    EXPECT_EQ(port.WaitSent(kSafetyMs), 0);
    EXPECT_TRUE(port.SendDone.load());
    EXPECT_EQ(ReadBytes(peer, 120), request);

    EXPECT_EQ(port.Poll(), -100);
    const Bytes reply = Pattern(60, 2);
    WriteAll(peer, reply);
    ASSERT_TRUE(WaitForLength(port, 60));
    Bytes copy(port.ReceiveSize());
    EXPECT_EQ(port.Poll(copy.data()), 0);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), copy.begin()));
    EXPECT_EQ(port.Read(), 0);
    EXPECT_EQ(Received(port), reply);

    const Bytes second = Pattern(7, 3);
    EXPECT_EQ(port.WriteAndWait(7, second.data()), 7);
    EXPECT_EQ(ReadBytes(peer, 7), second);
    EXPECT_EQ(port.Write(0), 0);
    EXPECT_EQ(port.Write(257), -11);
    EXPECT_EQ(port.Write(-1), -11);
}

TEST_F(TcpPortTest, FrameSplitAcrossSegmentsIsReadWhole) {
    Connect("btime=200");
    const Bytes frame = Pattern(40, 5);
    WriteAll(peer, Bytes(frame.begin(), frame.begin() + 15));
    ASSERT_TRUE(WaitForLength(port, 15));
    // The port itself calls the frame complete at the first bytes...
    EXPECT_EQ(port.Poll(), 0);
    EXPECT_EQ(port.ReceiveLength.load(), 15);
    // ...so the link layer waits for the rest while it knows the frame is
    // longer, each wait bounded by the silence time.
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        WriteAll(peer, Bytes(frame.begin() + 15, frame.end()));
    });
    int32_t known = port.ReceiveLength.load();
    while (known < 40) {
        const int32_t r = port.WaitReceive(known, port.FrameComplete.load(), 2 * port.GetByteTime() + kSafetyMs);
        ASSERT_EQ(r, 0);
        known = port.ReceiveLength.load();
    }
    rest.join();
    EXPECT_EQ(Received(port), frame);
    // Nothing more: the wait ends after the silence time.
    const auto start = Clock::now();
    EXPECT_EQ(port.WaitReceive(40, port.FrameComplete.load(), 2 * port.GetByteTime()), -99);
    EXPECT_GE(MsSince(start), 2 * port.GetByteTime());
}

TEST_F(TcpPortTest, PeerThatClosesDisconnectsThePort) {
    Connect("rtime=30000 wtime=30000");
    WriteAll(peer, {1, 2, 3});
    ClosePeer();
    const auto start = Clock::now();
    int32_t r = 0;
    while (r == 0) r = port.WaitReceive(port.ReceiveLength.load(), port.FrameComplete.load(), kSafetyMs);
    EXPECT_EQ(r, -88);
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_TRUE(port.IsOpen()) << "open but disconnected";
    uint8_t b[4] = {};
    EXPECT_EQ(port.Poll(), -88);
    EXPECT_EQ(port.Purge(), -88);
    EXPECT_EQ(port.Read(), -88);
    EXPECT_EQ(port.Write(1, b), -88);
    EXPECT_EQ(port.WriteAndWait(1, b), -88);
    EXPECT_EQ(port.WaitSent(100), 0) << "nothing is pending";
    EXPECT_FALSE(port.SendDone.load());
    EXPECT_EQ(port.Open(), -88) << "opening an open port purges";

    EXPECT_EQ(port.Close(), 0);
    ASSERT_EQ(port.Open(), 0);
    peer = server.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(port.WriteAndWait(2, b), 2);
    EXPECT_EQ(ReadBytes(peer, 2), (Bytes{0, 0}));
}

TEST_F(TcpPortTest, WritingToAClosedPeerRaisesNoSignal) {
    Connect();
    ClosePeer();
    const Bytes block = Pattern(100);
    // The first send may still be taken; the peer answers it with a reset,
    // after which a send fails with EPIPE. No SIGPIPE may end the process.
    for (int i = 0; i < 20 && port.Write(100, block.data()) != -88; ++i) {
        port.WaitSent(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(port.Write(100, block.data()), -88);
}

// Writes 1 MiB blocks (seeds 0, 1, ...) until the socket takes one only in
// part, while the peer does not read. Returns everything written.
Bytes WriteUntilPending(TZTcpPort& port) {
    Bytes all;
    for (uint8_t seed = 0; seed < 16; ++seed) {
        const Bytes block = Pattern(1 << 20, seed);
        if (port.Write(1 << 20, block.data()) != (1 << 20)) break;
        all.insert(all.end(), block.begin(), block.end());
        if (port.SendLength.load() != 0) break;
        if (port.WaitSent(kSafetyMs) != 0 || !port.SendDone.load()) break;
    }
    return all;
}

TEST_F(TcpPortTest, BlockTakenInPartIsSentWhole) {
    // A small receive window and a peer that does not read yet: the socket
    // takes only part of a block once its buffer is full.
    TTcpServer slow(8, 4096);
    ASSERT_EQ(port.Configure(slow.Config("wbsz=1048576")), 0);
    ASSERT_EQ(port.Open(), 0);
    peer = slow.Accept();
    ASSERT_GE(peer, 0);
    const Bytes written = WriteUntilPending(port);
    ASSERT_NE(port.SendLength.load(), 0) << "a block is still on its way";
    EXPECT_EQ(port.Write(10, written.data()), -10);
    EXPECT_EQ(port.WaitSent(100), -99);
    // The caller may refill its buffer: the rest goes out from the port's copy.
    std::memset(port.SendBuffer.load(), 0, 1 << 20);

    EXPECT_EQ(ReadBytes(peer, written.size()), written);
    EXPECT_EQ(port.WaitSent(kSafetyMs), 0);
    EXPECT_TRUE(port.SendDone.load());
}

TEST_F(TcpPortTest, PeerClosingDuringAPendingWriteEndsIt) {
    TTcpServer slow(8, 4096);
    ASSERT_EQ(port.Configure(slow.Config("wbsz=1048576 wtime=30000")), 0);
    ASSERT_EQ(port.Open(), 0);
    peer = slow.Accept();
    ASSERT_GE(peer, 0);
    WriteUntilPending(port);
    ASSERT_NE(port.SendLength.load(), 0);
    ClosePeer();  // unread data: the peer resets the connection
    const auto start = Clock::now();
    const int32_t r = port.WaitSent(kSafetyMs);
    EXPECT_TRUE(r == 0 || r == -88) << r;
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_FALSE(port.SendDone.load());
    EXPECT_EQ(port.SendLength.load(), 0);
    const uint8_t b = 0;
    EXPECT_EQ(port.Write(1, &b), -88);
}

TEST(TcpPortConnect, RefusedConnectFails) {
    // Bound but not listening: the connect is refused at once.
    const int s = BoundSocket(SOCK_STREAM);
    ASSERT_GE(s, 0);
    TZTcpPort port;
    ASSERT_EQ(port.Configure("tcp port=" + std::to_string(LocalPort(s))), 0);
    const auto start = Clock::now();
    EXPECT_EQ(port.Open(), -2);
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.ReceiveBuffer.load(), nullptr);
    close(s);

    TZTcpPort unknown;
    unknown.Configure("tcp addr=no.such.host.invalid port=4059");
    EXPECT_EQ(unknown.Open(), -2);
}

// A listener whose accept queue is full: further SYNs are dropped and a
// connect hangs until its time-out.
struct TFullListener {
    TTcpServer server{0};
    std::vector<int> clients;
    TFullListener() {
        for (int i = 0; i < 3; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a = Loopback(server.port);
            connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            clients.push_back(c);
        }
    }
    ~TFullListener() {
        for (int c : clients) close(c);
    }
};

TEST(TcpPortConnect, ConnectIsBoundedByTheTimeOut) {
    TFullListener full;
    TZTcpPort port;
    ASSERT_EQ(port.Configure(full.server.Config("rtime=300")), 0);
    const auto start = Clock::now();
    EXPECT_EQ(port.Open(), -2);
    EXPECT_GE(MsSince(start), 300);
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_FALSE(port.IsOpen());
}

TEST(TcpPortConnect, ConnectIsStoppedByTheAbortFlag) {
    TFullListener full;
    TZTcpPort port;
    ASSERT_EQ(port.Configure(full.server.Config("rtime=60000")), 0);
    const auto start = Clock::now();
    auto open = std::async(std::launch::async, [&] { return port.Open(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(open.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the connect hangs";
    port.SetAbort(true);
    EXPECT_EQ(open.get(), -2);
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_FALSE(port.IsOpen());
    // Set before opening, the flag stops the connect before it starts.
    EXPECT_EQ(port.Open(), -2);
}

TEST_F(TcpPortTest, HostNameIsResolved) {
    ASSERT_EQ(port.Configure("tcp addr=localhost port=" + std::to_string(server.port)), 0);
    ASSERT_EQ(port.Open(), 0);
    peer = server.Accept();
    EXPECT_GE(peer, 0);
}

TEST_F(TcpPortTest, AddressAndPortAreKeptWhileOpen) {
    Connect();
    EXPECT_EQ(port.Configure("tcp addr=example.invalid port=1 btime=7"), 0);
    std::string config;
    port.GetConfiguration(config);
    EXPECT_EQ(config, "tcp addr=127.0.0.1 port=" + std::to_string(server.port) +
                          " rbsz=256 wbsz=256 wtime=5000 rtime=5000 btime=7");
    EXPECT_EQ(port.Open(), 0) << "opening an open port purges and keeps the connection";
    WriteAll(peer, {5});
    EXPECT_TRUE(WaitForLength(port, 1));
}

TEST_F(TcpPortTest, NewReceiveBufferOnAnOpenPort) {
    Connect();
    ASSERT_EQ(port.Configure("tcp rbsz=16"), 0);
    EXPECT_EQ(port.ReceiveSize(), 16);
    const Bytes data = Pattern(20, 8);
    WriteAll(peer, data);
    ASSERT_TRUE(WaitForLength(port, 16));
    EXPECT_EQ(Received(port), Bytes(data.begin(), data.begin() + 16));
    // The bytes that did not fit wait in the socket until the purge.
    ASSERT_EQ(port.Purge(), 0);
    ASSERT_TRUE(WaitForLength(port, 4));
    EXPECT_EQ(Received(port), Bytes(data.begin() + 16, data.end()));
}

TEST_F(TcpPortTest, TimeOutsAndAbort) {
    Connect("rtime=200");
    auto start = Clock::now();
    EXPECT_EQ(port.Read(), -99);
    EXPECT_GE(MsSince(start), 200);
    EXPECT_TRUE(port.FrameComplete.load()) << "a read marks the frame complete whatever the outcome";

    ASSERT_EQ(port.Purge(), 0);
    port.Configure("tcp rtime=60000");
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port.SetAbort(true);
    });
    start = Clock::now();
    EXPECT_EQ(port.WaitReceive(0, false, 60000), -99);
    stopper.join();
    EXPECT_EQ(port.Read(), -99);
    EXPECT_LT(MsSince(start), 5000);
    port.SetAbort(false);
    WriteAll(peer, {1});
    EXPECT_TRUE(WaitForLength(port, 1));
}

}  // namespace
