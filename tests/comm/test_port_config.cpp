// The configuration text grammar, on closed ports (no device is touched).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Zcomport.h"
#include "Ztcpport.h"
#include "Ztibenport.h"

namespace {

// The exact text a fresh COM port reports, with its keys in a fixed order. Defaults checks it and
// most Grammar rows start from it, so a change to a default or to the key order must be made here
// too.
const std::string kComDefault =
    "com name=COM1 data=8 parity=0 stop=0 baud=9600 rbsz=256 wbsz=256 dtrc=1 rtsc=1 dsrf=0 ctsf=0 "
    "ritime=0 rtimem=0 rtimec=0 wtimem=0 wtimec=0 wtime=2000 rtime=2000 btime=50";
const std::string kTcpDefault = "tcp addr=127.0.0.1 port=666 rbsz=256 wbsz=256 wtime=5000 rtime=5000 btime=500";
// Tiben takes the address keys of TCP, with sport and bport in place of port, followed by the
// serial line keys of COM. Its serial defaults (parity=2 stop=1 baud=2400) differ from the COM
// ones.
const std::string kTibenDefault =
    "tiben addr=127.0.0.1 sport=10003 bport=20000 name=COM1 data=8 parity=2 stop=1 baud=2400 rbsz=256 wbsz=256 "
    "wtime=5000 rtime=5000 btime=500";

// Any kind other than 'c' or 't' gives a tiben port; the tests pass 'b' for it.
std::unique_ptr<TZPort> MakePort(char kind) {
    if (kind == 'c') return std::make_unique<TZComPort>();
    if (kind == 't') return std::make_unique<TZTcpPort>();
    return std::make_unique<TZTibenPort>();
}

std::string Config(TZPort& p) {
    std::string s;
    // A failing GetConfiguration is reported but does not stop the test: whatever text it left is
    // compared all the same.
    EXPECT_EQ(p.GetConfiguration(s), 0);
    return s;
}

// Replaces "key=old" by "key=new" in a configuration text.
std::string With(std::string text, const std::string& key, const std::string& value) {
    // Example: in "com baud=9600 rbsz=256" with key baud, at is 3 and end is 13, so 9 characters
    // from 4 are replaced, giving "com baud=300 rbsz=256". The leading blank in the search keeps
    // "time" from matching inside "wtime".
    const size_t at = text.find(" " + key + "=");
    const size_t end = text.find(' ', at + 1);
    // The last key has no blank after it, so the replacement runs to the end of the text.
    text.replace(at + 1, (end == std::string::npos ? text.size() : end) - at - 1, key + "=" + value);
    return text;
}

TEST(PortConfig, Defaults) {
    EXPECT_EQ(Config(*MakePort('c')), kComDefault);
    EXPECT_EQ(Config(*MakePort('t')), kTcpDefault);
    EXPECT_EQ(Config(*MakePort('b')), kTibenDefault);
}

// The configuration is compared even when Configure fails. The -1 rows expect the defaults
// untouched, while the -11 row shows that keys other than the refused buffer size are still
// applied.
struct Case {
    char kind;  // 'c' com, 't' tcp, 'b' tiben
    std::string text;
    int32_t result;
    std::string expected;  // configuration afterwards
};

TEST(PortConfig, Grammar) {
    // Narrow fields keep only the low bits of the parsed number: data=263 (0x107) becomes 7,
    // data=264 becomes 8 (the default), parity=-1 becomes 255 and port=65537 becomes 1. Words the
    // rules refuse, such as BAUD, 0x10 or 2147483648, leave the key unchanged.
    const std::vector<Case> cases = {
        // kind word
        {'c', "com", 0, kComDefault},
        {'c', "", -1, kComDefault},
        {'c', "tcp baud=300", -1, kComDefault},
        {'c', "comx baud=300", -1, kComDefault},
        {'c', "com=5 baud=300", -1, kComDefault},
        {'c', "COM baud=300", -1, kComDefault},
        {'c', "com\tbaud=300", -1, kComDefault},
        {'t', "com port=1", -1, kTcpDefault},
        {'b', "tibenx", -1, kTibenDefault},
        // blanks: characters up to 32 trimmed at both ends, runs of blanks are empty words
        {'c', " \t\r\n com   baud=300  data=7 \n", 0, With(With(kComDefault, "baud", "300"), "data", "7")},
        // value classes
        {'c', "com baud=abc", 0, kComDefault},
        {'c', "com baud", 0, With(kComDefault, "baud", "0")},
        {'c', "com baud=", 0, With(kComDefault, "baud", "0")},
        {'c', "com BAUD=300", 0, kComDefault},
        {'c', "com baud=+300", 0, With(kComDefault, "baud", "300")},
        {'c', "com baud=-7", 0, With(kComDefault, "baud", "-7")},
        {'c', "com baud=0x10", 0, kComDefault},
        {'c', "com baud=2147483647", 0, With(kComDefault, "baud", "2147483647")},
        {'c', "com baud=2147483648", 0, kComDefault},
        {'c', "com baud=300=400", 0, kComDefault},
        {'c', "com baud=998877665", 0, kComDefault},
        {'t', "tcp wtime=998877665", 0, With(kTcpDefault, "wtime", "998877665")},
        {'b', "tiben baud=998877665", 0, With(kTibenDefault, "baud", "998877665")},
        {'c', "com name=5", 0, kComDefault},
        {'c', "com name=/dev/ttyUSB0", 0, With(kComDefault, "name", "/dev/ttyUSB0")},
        {'c', "com name", 0, kComDefault},
        {'c', "com nosuchkey=1 data=6", 0, With(kComDefault, "data", "6")},
        // narrow settings are cut before the comparison
        {'c', "com data=264", 0, kComDefault},
        {'c', "com data=263", 0, With(kComDefault, "data", "7")},
        {'c', "com parity=-1", 0, With(kComDefault, "parity", "255")},
        {'t', "tcp port=65537", 0, With(kTcpDefault, "port", "1")},
        {'b', "tiben sport=0 bport=-1", 0, With(With(kTibenDefault, "sport", "0"), "bport", "65535")},
        {'t', "tcp addr=123", 0, kTcpDefault},
        {'t', "tcp addr=meter.example", 0, With(kTcpDefault, "addr", "meter.example")},
        {'b', "tiben addr=10.0.0.2 name=COM40", 0, With(With(kTibenDefault, "addr", "10.0.0.2"), "name", "COM40")},
        // buffer sizes out of range are refused and reported
        {'c', "com rbsz=0", -11, kComDefault},
        {'t', "tcp wbsz=2000000 rbsz=300", -11, With(kTcpDefault, "rbsz", "300")},
        {'b', "tiben rbsz=1048576", 0, With(kTibenDefault, "rbsz", "1048576")},
        // every key of each kind
        {'c', "com dtrc=2 rtsc=3 dsrf=1 ctsf=1 ritime=1 rtimem=2 rtimec=3 wtimem=4 wtimec=5 wtime=6 rtime=7 btime=8",
         0,
         "com name=COM1 data=8 parity=0 stop=0 baud=9600 rbsz=256 wbsz=256 dtrc=2 rtsc=3 dsrf=1 ctsf=1 ritime=1 "
         "rtimem=2 rtimec=3 wtimem=4 wtimec=5 wtime=6 rtime=7 btime=8"},
        {'b', "tiben data=7 parity=1 stop=0 baud=9600 wbsz=99", 0,
         "tiben addr=127.0.0.1 sport=10003 bport=20000 name=COM1 data=7 parity=1 stop=0 baud=9600 rbsz=256 "
         "wbsz=99 wtime=5000 rtime=5000 btime=500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + ": [" + c.text + "]");
        // Each row gets a fresh port, so no row depends on what an earlier one set.
        auto port = MakePort(c.kind);
        EXPECT_EQ(port->Configure(c.text), c.result);
        EXPECT_EQ(Config(*port), c.expected);
    }
}

TEST(PortConfig, LinkOpeningTextsRoundTrip) {
    TZComPort com;
    ASSERT_EQ(com.Configure("com name=COM1 data=8 parity=0 stop=0 baud=19200 btime=50 rbsz=160 wbsz=160 wtime=5000 "
                            "rtime=5000"),
              0);
    // The keys were given in another order and without dtrc to wtimec. The reported text puts them
    // in the fixed order, with the missing keys at their defaults.
    EXPECT_EQ(Config(com),
              "com name=COM1 data=8 parity=0 stop=0 baud=19200 rbsz=160 wbsz=160 dtrc=1 rtsc=1 dsrf=0 ctsf=0 "
              "ritime=0 rtimem=0 rtimec=0 wtimem=0 wtimec=0 wtime=5000 rtime=5000 btime=50");
    // The time-outs from the text are also what the getters return.
    EXPECT_EQ(com.GetWriteTimeout(), 5000);
    EXPECT_EQ(com.GetReadTimeout(), 5000);
    EXPECT_EQ(com.GetByteTime(), 50);

    // A port's own configuration text configures a fresh port identically.
    TZTibenPort a, b;
    ASSERT_EQ(a.Configure("tiben addr=192.0.2.7 sport=10003 bport=30000 name=COM40 data=7 parity=2 stop=0 baud=300 "
                          "btime=300 rbsz=160 wbsz=160 wtime=5000 rtime=5000"),
              0);
    // Configuring b from the text a reports must reproduce that text exactly, so every key the
    // text holds is one that Configure reads back.
    ASSERT_EQ(b.Configure(Config(a)), 0);
    EXPECT_EQ(Config(b), Config(a));
}

TEST(PortConfig, ClosedPortCodes) {
    for (char kind : {'c', 't', 'b'}) {
        SCOPED_TRACE(kind);
        auto p = MakePort(kind);
        uint8_t buf[8] = {};
        // On a closed port every I/O call returns -1 without touching a device, Close succeeds
        // even when repeated, and both buffers stay null.
        EXPECT_FALSE(p->IsOpen());
        EXPECT_EQ(p->Purge(), -1);
        EXPECT_EQ(p->Write(1, buf), -1);
        EXPECT_EQ(p->WriteAndWait(1, buf), -1);
        EXPECT_EQ(p->Read(buf), -1);
        EXPECT_EQ(p->Poll(buf), -1);
        EXPECT_EQ(p->WaitReceive(0, false, 10), -1);
        EXPECT_EQ(p->WaitSent(10), -1);
        EXPECT_EQ(p->Close(), 0);
        EXPECT_EQ(p->Close(), 0);
        EXPECT_EQ(p->ReceiveBuffer.load(), nullptr);
        EXPECT_EQ(p->SendBuffer.load(), nullptr);
        EXPECT_EQ(p->Break(0), 0);
    }
    // Break(0) is 0 for every kind. With a duration, a closed COM port returns -1, while the TCP
    // port only waits and returns 0.
    TZComPort com;
    EXPECT_EQ(com.Break(100), -1);
    TZTcpPort tcp;
    EXPECT_EQ(tcp.Break(1), 0);  // the other kinds only wait
}

}  // namespace
