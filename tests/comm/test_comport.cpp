// The serial port over a real pseudo-terminal pair: the test plays the meter
// on the master side, the port opens the slave.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Port_test_util.h"
#include "TestHost.h"
#include "Zcomport.h"

namespace {

// Each test gets a fresh pty pair and an unopened port; port is declared after pty, so it is
// destroyed first and closes before the pty ends do.
class ComPortTest : public ::testing::Test {
protected:
    // Opens the port on the pty with extra configuration words.
    int32_t OpenWith(const std::string& words = "") {
        // A nonzero code from Configure is returned before Open is tried, so a test sees which
        // step refused.
        const int32_t c = port.Configure("com name=" + pty.path + " " + words);
        if (c != 0) return c;
        return port.Open();
    }

    TPty pty;
    TZComPort port;
};

TEST_F(ComPortTest, OpensByDevicePathAndAppliesLineSettings) {
    ASSERT_EQ(OpenWith("baud=19200 data=7 parity=2 stop=2"), 0);
    EXPECT_TRUE(port.IsOpen());
    // Without rbsz or wbsz both buffers are 256 bytes.
    EXPECT_EQ(port.ReceiveSize(), 256);
    EXPECT_EQ(port.SendSize(), 256);
    // A pseudo-terminal keeps speed and stop bits but always reports 8 data
    // bits without parity: it has no character frame.
    termios t = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG)) << "the line is raw";
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL)) << "no byte is taken for flow control or translated";
    std::string config;
    port.GetConfiguration(config);
    // The words come back in GetConfiguration's own order with a space on each side; matching both
    // spaces keeps a longer value from matching.
    EXPECT_NE(config.find(" data=7 parity=2 stop=2 baud=19200 "), std::string::npos);

    // Line settings change on the open port, as the mode E start needs.
    ASSERT_EQ(port.Configure("com baud=300 stop=0 ctsf=1"), 0);
    // These are read back after the open port is reconfigured: stop=0 clears CSTOPB and ctsf=1
    // sets CRTSCTS.
    t = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&t), B300);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    // A rate without a termios constant goes through termios2.
    EXPECT_EQ(port.Configure("com baud=14400"), 0);
    const Bytes in = {0x06, 0x32, 0x35, 0x32, 0x0D, 0x0A};
    WriteAll(pty.master, in);
    // The ASSERT ends the test on time-out, so Received is never compared with a partial buffer.
    ASSERT_TRUE(WaitForLength(port, 6));
    EXPECT_EQ(Received(port), in);
}

TEST_F(ComPortTest, OnlyTerminalsAreOpened) {
    TempDir dir;
    const std::string link = dir.file("link-to-pty");
    ASSERT_EQ(symlink(pty.path.c_str(), link.c_str()), 0);
    const std::string plain = dir.file("plain");
    WriteTextFile(plain, "x");
    // Every name must give -2, including a symbolic link whose target is the working pty.
    for (const std::string name : {"/etc/passwd", "/dev/null", "/dev/../etc/passwd", "/dev/no-such-tty", "ttyS0",
                                   "COM0", "COM256", "COMx", "COM1x", link.c_str(), plain.c_str()}) {
        SCOPED_TRACE(name);
        TZComPort p;
        p.Configure("com name=" + name);
        EXPECT_EQ(p.Open(), -2);
        EXPECT_FALSE(p.IsOpen());
        // A refused Open leaves ReceiveBuffer null, as Close does.
        EXPECT_EQ(p.ReceiveBuffer.load(), nullptr);
    }
    EXPECT_EQ(TZComPort::DevicePathOf(pty.path), pty.path);
    EXPECT_EQ(TZComPort::DevicePathOf("/dev/null"), "");
}

TEST_F(ComPortTest, ComNameMapsThroughTheHostTable) {
    TestHost host;
    host.serialPaths = {{7, pty.path}, {8, "/dev/null"}};
    ScopedHost scoped(host);
    EXPECT_EQ(TZComPort::DevicePathOf("COM7"), pty.path);
    // COM names go through the host's serialPaths table with letter case ignored, and an entry
    // pointing at a non-terminal is refused like a direct path.
    EXPECT_EQ(TZComPort::DevicePathOf("com7"), pty.path);
    EXPECT_EQ(TZComPort::DevicePathOf("COM8"), "") << "the table is held to the same rule";
    ASSERT_EQ(port.Configure("com name=COM7"), 0);
    ASSERT_EQ(port.Open(), 0);
    WriteAll(pty.master, {1, 2, 3});
    EXPECT_TRUE(WaitForLength(port, 3));
}

TEST_F(ComPortTest, SecondOpeningOfTheDeviceFails) {
    ASSERT_EQ(OpenWith(), 0);
    TZComPort second;
    second.Configure("com name=" + pty.path);
    // The device is held exclusively: the second port gets -2 until the first is closed.
    EXPECT_EQ(second.Open(), -2);
    port.Close();
    EXPECT_EQ(second.Open(), 0);
}

TEST_F(ComPortTest, MovesFramesBothWays) {
    ASSERT_EQ(OpenWith("btime=50"), 0);
    const Bytes reply = Pattern(100, 3);
    WriteAll(pty.master, reply);
    ASSERT_TRUE(WaitForFrameEnd(port));
    EXPECT_EQ(Received(port), reply);
    Bytes copy(port.ReceiveSize());
    // Poll with a buffer copies the complete frame and returns 0; the frame stays, so later Poll
    // and Read calls also return 0 until Purge.
    EXPECT_EQ(port.Poll(copy.data()), 0);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), copy.begin()));
    EXPECT_EQ(port.Poll(), 0) << "a complete frame stays until the next purge";
    EXPECT_EQ(port.Read(), 0);

    // Outgoing, the way the link layer writes: bytes put into SendBuffer.
    ASSERT_EQ(port.Purge(), 0);
    // With no complete frame Poll answers -100.
    EXPECT_EQ(port.Poll(), -100);
    const Bytes request = Pattern(200, 9);
    std::memcpy(port.SendBuffer.load(), request.data(), request.size());
    // Write returns the count at once; WaitSent waits for the writer, which leaves SendDone set
    // and SendLength at 0.
    EXPECT_EQ(port.Write(200), 200);
    EXPECT_EQ(port.WaitSent(kSafetyMs), 0);
    EXPECT_TRUE(port.SendDone.load());
    EXPECT_EQ(port.SendLength.load(), 0);
    EXPECT_EQ(ReadBytes(pty.master, 200), request);

    const Bytes second = Pattern(17, 1);
    EXPECT_EQ(port.WriteAndWait(17, second.data()), 17);
    EXPECT_EQ(ReadBytes(pty.master, 17), second);
    EXPECT_EQ(port.Write(0), 0);
    // The send buffer holds 256 bytes, so 257 is refused with -11, as is a negative count.
    EXPECT_EQ(port.Write(257, request.data()), -11);
    EXPECT_EQ(port.Write(-1), -11);
    EXPECT_TRUE(Silent(pty.master, 50)) << "nothing was sent for the refused writes";
}

TEST_F(ComPortTest, SilenceEndsAFrame) {
    const int32_t byteTime = 1000;
    ASSERT_EQ(OpenWith("btime=" + std::to_string(byteTime)), 0);
    const Bytes a = Pattern(10, 1), b = Pattern(6, 2), c = Pattern(4, 3);
    WriteAll(pty.master, a);
    ASSERT_TRUE(WaitForLength(port, 10));
    EXPECT_FALSE(port.FrameComplete.load());
    // Ten bytes are in, but the one-second silence has not run out yet.
    EXPECT_EQ(port.Poll(), -100);

    // A gap shorter than the byte time keeps the frame open.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The clock is read just before the last write, so the check below holds the frame end to at
    // least byteTime after the last bytes.
    const auto lastWrite = Clock::now();
    WriteAll(pty.master, b);
    ASSERT_TRUE(WaitForLength(port, 16));
    EXPECT_FALSE(port.FrameComplete.load());

    ASSERT_TRUE(WaitForFrameEnd(port));
    EXPECT_GE(MsSince(lastWrite), byteTime);
    Bytes ab = a;
    ab.insert(ab.end(), b.begin(), b.end());
    EXPECT_EQ(Received(port), ab);
    EXPECT_EQ(port.Poll(), 0);

    // Bytes after the end are appended behind the frame until the purge.
    WriteAll(pty.master, c);
    // 20 is the 16-byte frame plus the 4 new bytes; Purge clears the length and FrameComplete
    // together.
    ASSERT_TRUE(WaitForLength(port, 20));
    ASSERT_EQ(port.Purge(), 0);
    EXPECT_EQ(port.ReceiveLength.load(), 0);
    EXPECT_FALSE(port.FrameComplete.load());
    EXPECT_EQ(port.Poll(), -100);
}

TEST_F(ComPortTest, FrameThatWouldNotFitEndsWithWhatArrived) {
    // The first 10 bytes fit in 16; the next 10 would make 20, so the frame closes with the 10
    // that are in.
    ASSERT_EQ(OpenWith("rbsz=16 btime=1000"), 0);
    const Bytes first = Pattern(10, 1);
    WriteAll(pty.master, first);
    ASSERT_TRUE(WaitForLength(port, 10));
    WriteAll(pty.master, Pattern(10, 2));
    ASSERT_TRUE(WaitForFrameEnd(port, 900)) << "ended at once, not after the byte time";
    EXPECT_EQ(Received(port), first);
    EXPECT_EQ(port.Poll(), 0);

    // The purge drops the bytes left in the driver.
    ASSERT_EQ(port.Purge(), 0);
    // Only the fresh bytes arrive, so the 10 that did not fit were not delivered later.
    const Bytes fresh = {0xA1, 0xA2, 0xA3};
    WriteAll(pty.master, fresh);
    ASSERT_TRUE(WaitForLength(port, 3));
    EXPECT_EQ(Received(port), fresh);
}

TEST_F(ComPortTest, PendingWriteIsRefusedAndDroppedByPurge) {
    // The master does not read, so a block larger than the pty's queue stays
    // pending in the writer.
    ASSERT_EQ(OpenWith("wbsz=65536"), 0);
    // The block fits the 65536-byte buffer but not the pty's queue, so WaitSent(200) times out
    // with -99.
    const Bytes big = Pattern(60000, 5);
    ASSERT_EQ(port.Write(60000, big.data()), 60000);
    EXPECT_EQ(port.WaitSent(200), -99);
    EXPECT_NE(port.SendLength.load(), 0);

    const Bytes other = Pattern(10, 77);
    // A Write while a block is pending is refused with -10 and leaves SendBuffer as it was.
    EXPECT_EQ(port.Write(10, other.data()), -10);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 10, port.SendBuffer.load())) << "the pending block is intact";

    // The link layer may refill SendBuffer after a failed write: the writer
    // sends from its own copy, so the refill cannot corrupt what goes out.
    std::memset(port.SendBuffer.load(), 0, 60000);
    // Purge ends the pending block: SendLength drops to 0 and SendDone stays false because the
    // block never finished.
    ASSERT_EQ(port.Purge(), 0);
    EXPECT_EQ(port.SendLength.load(), 0);
    EXPECT_FALSE(port.SendDone.load());
    const Bytes drained = ReadBytes(pty.master, 60000, 500);
    EXPECT_LT(drained.size(), 60000u) << "the purge ended the block";
    EXPECT_TRUE(std::equal(drained.begin(), drained.end(), big.begin())) << "what went out is the original block";

    const Bytes next = {0x7E, 0xA0, 0x07, 0x7E};
    ASSERT_EQ(port.WriteAndWait(4, next.data()), 4);
    EXPECT_EQ(ReadBytes(pty.master, 4), next);
}

TEST_F(ComPortTest, TimeOuts) {
    // WaitReceive uses its last argument as the limit instead of rtime; a limit of 0 still ends
    // with -99 when nothing has come.
    ASSERT_EQ(OpenWith("rtime=200 wtime=200 wbsz=65536"), 0);
    auto start = Clock::now();
    EXPECT_EQ(port.Read(), -99);
    EXPECT_GE(MsSince(start), 200);
    start = Clock::now();
    EXPECT_EQ(port.WaitReceive(0, false, 150), -99);
    EXPECT_GE(MsSince(start), 150);
    EXPECT_EQ(port.WaitReceive(0, false, 0), -99);

    const Bytes big = Pattern(60000);
    start = Clock::now();
    EXPECT_EQ(port.WriteAndWait(60000, big.data()), -99);
    EXPECT_GE(MsSince(start), 200);
}

TEST_F(ComPortTest, DriverWriteTimeoutFailsTheBlock) {
    // wtimec limits the writes to the device. When it cuts the block, WaitSent still returns 0
    // because the writer is idle, and only SendDone shows the block was not delivered whole.
    ASSERT_EQ(OpenWith("wbsz=65536 wtimec=100"), 0);
    const Bytes big = Pattern(60000);
    ASSERT_EQ(port.Write(60000, big.data()), 60000);
    EXPECT_EQ(port.WaitSent(kSafetyMs), 0);
    EXPECT_FALSE(port.SendDone.load()) << "a block cut by the write time-out is not done";
}

TEST_F(ComPortTest, Break) {
    ASSERT_EQ(OpenWith(), 0);
    EXPECT_EQ(port.Break(0), 0);
    const auto start = Clock::now();
    EXPECT_EQ(port.Break(100), 0);
    EXPECT_GE(MsSince(start), 100);
    const Bytes after = {1, 2, 3};
    EXPECT_EQ(port.WriteAndWait(3, after.data()), 3);
    EXPECT_EQ(ReadBytes(pty.master, 3), after);
}

TEST_F(ComPortTest, CloseAndReopen) {
    ASSERT_EQ(OpenWith(), 0);
    WriteAll(pty.master, {9, 9, 9});
    ASSERT_TRUE(WaitForLength(port, 3));
    // Open on an open port keeps it open and empties the received bytes.
    EXPECT_EQ(port.Open(), 0) << "opening an open port purges";
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.ReceiveLength.load(), 0);

    EXPECT_EQ(port.Close(), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.ReceiveBuffer.load(), nullptr);
    // Once the port is closed, every operation answers -1, and the same object opens again with
    // its kept configuration.
    EXPECT_EQ(port.Poll(), -1);
    EXPECT_EQ(port.Read(), -1);
    EXPECT_EQ(port.Purge(), -1);
    EXPECT_EQ(port.Write(1), -1);
    EXPECT_EQ(port.Break(10), -1);

    ASSERT_EQ(port.Open(), 0);
    WriteAll(pty.master, {4, 5});
    ASSERT_TRUE(WaitForLength(port, 2));
    EXPECT_EQ(Received(port), (Bytes{4, 5}));
}

TEST_F(ComPortTest, NameIsKeptWhileOpen) {
    ASSERT_EQ(OpenWith(), 0);
    // A new name is accepted but not taken while the port is open; after Close the same word
    // replaces it.
    EXPECT_EQ(port.Configure("com name=/dev/ttyS7"), 0);
    std::string config;
    port.GetConfiguration(config);
    EXPECT_NE(config.find("name=" + pty.path + " "), std::string::npos);
    port.Close();
    port.Configure("com name=/dev/ttyS7");
    port.GetConfiguration(config);
    EXPECT_NE(config.find("name=/dev/ttyS7 "), std::string::npos);
}

TEST_F(ComPortTest, NewBufferSizesOnAnOpenPort) {
    ASSERT_EQ(OpenWith("btime=1000"), 0);
    WriteAll(pty.master, {1, 2, 3});
    ASSERT_TRUE(WaitForLength(port, 3));
    // New sizes take effect on the open port and drop what was received; a zero size is refused
    // with -11 and changes nothing.
    ASSERT_EQ(port.Configure("com rbsz=32 wbsz=40"), 0);
    EXPECT_EQ(port.ReceiveSize(), 32);
    EXPECT_EQ(port.SendSize(), 40);
    EXPECT_EQ(port.ReceiveLength.load(), 0) << "the old contents are dropped";
    EXPECT_EQ(port.Configure("com rbsz=0"), -11);
    EXPECT_EQ(port.ReceiveSize(), 32);

    // The restarted threads serve the new buffers.
    const Bytes in = Pattern(20, 4);
    WriteAll(pty.master, in);
    ASSERT_TRUE(WaitForLength(port, 20));
    EXPECT_EQ(Received(port), in);
    const Bytes out = Pattern(40, 6);
    EXPECT_EQ(port.WriteAndWait(40, out.data()), 40);
    EXPECT_EQ(ReadBytes(pty.master, 40), out);
    EXPECT_EQ(port.Write(41, out.data()), -11);
}

TEST_F(ComPortTest, LineSettingsRejected) {
    // A closed port stores these words and Open reports them with -4; an open port refuses them in
    // Configure and stays open.
    for (const std::string words : {"data=9", "data=4", "parity=5", "stop=3", "baud=0", "baud=-300"}) {
        SCOPED_TRACE(words);
        TZComPort p;
        p.Configure("com name=" + pty.path + " " + words);
        EXPECT_EQ(p.Open(), -4);
        EXPECT_FALSE(p.IsOpen());
    }
    ASSERT_EQ(OpenWith(), 0);
    EXPECT_EQ(port.Configure("com data=9"), -4);
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(ComPortTest, SettingsTermiosCannotExpressAreKept) {
    // 1.5 stop bits, DTR handshake, RTS toggle, DSR flow control.
    ASSERT_EQ(OpenWith("stop=1 dtrc=2 rtsc=3 dsrf=1"), 0);
    std::string config;
    port.GetConfiguration(config);
    for (const char* kv : {" stop=1 ", " dtrc=2 ", " rtsc=3 ", " dsrf=1 "})
        EXPECT_NE(config.find(kv), std::string::npos) << kv;
    EXPECT_TRUE(pty.SlaveSettings().c_cflag & CSTOPB);
    // The writer's RTS toggle around a block works on a line without modem lines.
    const Bytes out = Pattern(30);
    EXPECT_EQ(port.WriteAndWait(30, out.data()), 30);
    EXPECT_EQ(ReadBytes(pty.master, 30), out);
}

TEST_F(ComPortTest, AbortEndsEveryWait) {
    ASSERT_EQ(OpenWith("rtime=30000 wtime=30000 wbsz=65536"), 0);
    // The flag is set from another thread, and the 30-second waits must end within the 5-second
    // bound.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port.SetAbort(true);
    });
    auto start = Clock::now();
    EXPECT_EQ(port.WaitReceive(0, false, 30000), -99);
    stopper.join();
    EXPECT_LT(MsSince(start), 5000);
    start = Clock::now();
    EXPECT_EQ(port.Read(), -99);
    const Bytes big = Pattern(60000);
    EXPECT_EQ(port.WriteAndWait(60000, big.data()), -99);
    // With the flag still set, Read and WriteAndWait return -99, and Break returns 0 without
    // holding the line for 30 s.
    EXPECT_EQ(port.Break(30000), 0);
    EXPECT_LT(MsSince(start), 5000) << "waits end at once while the flag is set";

    port.SetAbort(false);
    // After the flag is cleared, the purge drops the pending block and ReadBytes drains what
    // reached the master, so reception can be checked afresh.
    port.Purge();
    ReadBytes(pty.master, 60000, 300);
    WriteAll(pty.master, {1});
    EXPECT_TRUE(WaitForLength(port, 1));
}

TEST_F(ComPortTest, HungUpLineDoesNotSpin) {
    ASSERT_EQ(OpenWith(), 0);
    // Closing both ends hangs up the line under the open port.
    close(pty.master);
    pty.master = -1;
    close(pty.slave);
    pty.slave = -1;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    port.Purge();  // the reader looks at the line once more
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    getrusage(RUSAGE_SELF, &after);
    // This adds user and system CPU time in milliseconds; over about 600 ms of sleep the process
    // must use under 300 ms.
    const auto cpuMs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
    };
    EXPECT_LT(cpuMs(after) - cpuMs(before), 300) << "the reader waits instead of polling a dead line";
    EXPECT_EQ(port.Close(), 0);
}

// ---------------------------------------------------------------- enumeration

void MakeEntry(const std::string& root, const std::string& name, bool device, int type) {
    // Builds one fake tty class entry: its folder, a device subfolder if device is set, and a type
    // file when type is not negative.
    const std::string folder = root + "/" + name;
    std::filesystem::create_directories(folder);
    if (device) std::filesystem::create_directories(folder + "/device");
    if (type >= 0) WriteTextFile(folder + "/type", std::to_string(type) + "\n");
}

TEST(EnumComPorts, ListsSerialDevicesComNamesFirst) {
    TempDir sys;
    MakeEntry(sys.path(), "ttyS0", true, 4);
    MakeEntry(sys.path(), "ttyS1", true, 0);  // placeholder of an absent UART
    MakeEntry(sys.path(), "ttyS9", true, 4);
    MakeEntry(sys.path(), "ttyS2", true, 4);
    MakeEntry(sys.path(), "tty0", false, -1);  // virtual console
    MakeEntry(sys.path(), "ptmx", false, -1);
    MakeEntry(sys.path(), "ttyUSB10", true, -1);
    MakeEntry(sys.path(), "ttyUSB9", true, -1);
    MakeEntry(sys.path(), "ttyACM0", true, -1);
    MakeEntry(sys.path(), "ttyUSB3", true, -1);

    TestHost host;
    // ttyUSB3 has a host table entry, so it is listed as COM40 rather than by its path.
    host.serialPaths = {{40, "/dev/ttyUSB3"}};
    ScopedHost scoped(host);
    std::vector<std::string> list;
    ASSERT_TRUE(EnumComPorts(list, sys.path()));
    // ttyS entries with a device folder and a nonzero type become COM names one above their
    // number, so ttyS9 is COM10. COM names come first in numeric order, then the other devices by
    // path, with ttyUSB9 before ttyUSB10.
    EXPECT_EQ(list, (std::vector<std::string>{"COM1", "COM3", "COM10", "COM40", "/dev/ttyACM0", "/dev/ttyUSB9",
                                              "/dev/ttyUSB10"}));

    // A missing folder gives false and an empty list.
    EXPECT_FALSE(EnumComPorts(list, sys.file("missing")));
    EXPECT_TRUE(list.empty());
    if (std::filesystem::is_directory("/sys/class/tty")) {
        EXPECT_TRUE(EnumComPorts(list)) << "the machine's own tty class folder is readable";
    }
}

}  // namespace
