// The link layer's checks of received frames, the UA negotiation and the port
// configuration text, on exact bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exception.h"
#include "Hdlc.h"
#include "Hdlc_frame.h"
#include "Hdlc_test_access.h"
#include "Profile.h"
#include "TestHost.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Access = THDLCTestAccess;

// A frame as the meter sends it: the client address first, then the server's.
Bytes Reply(uint8_t control, const Bytes& info = {}, uint8_t client = 16, Bytes server = {0x03},
            bool segmented = false) {
    Bytes address = {hdlc::EncodeClientAddress(client)};
    address.insert(address.end(), server.begin(), server.end());
    Bytes out(info.size() + 32);
    out.resize(static_cast<size_t>(hdlc::BuildFrame(out.data(), address.data(), static_cast<int>(address.size()),
                                                    control, info.data(), static_cast<int>(info.size()), segmented)));
    return out;
}

Bytes Hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 3) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes UaParameters(std::initializer_list<uint8_t> params) {
    Bytes b = {0x81, 0x80, static_cast<uint8_t>(params.size())};
    for (uint8_t p : params) b.push_back(p);
    return b;
}

struct Link {
    TProfileElement profile;
    THDLC link{&profile, nullptr};

    std::string Parse(const Bytes& frame) {
        try {
            link.ParseFrame(frame.data(), static_cast<int32_t>(frame.size()));
            return "";
        } catch (const Exception& e) {
            return e.Message();
        }
    }
};

const std::string kWrongAnswer = "Port error: Wrong answer";
const std::string kIncorrect = "Response error: Incorrect";

}  // namespace

TEST(HdlcLink, UaNegotiationNeverExceedsTheProposal) {
    struct Case {
        const char* name;
        Bytes info;
        uint16_t proposeTx, proposeRx;
        std::string error;
        uint16_t maxTx, maxRx;  // negotiated: what the client sends by, what it receives
    };
    const Case cases[] = {
        {"no parameters", {}, 128, 128, "", 128, 128},
        {"no parameters, smaller proposal", {}, 64, 100, "", 64, 100},
        {"larger answer", UaParameters({0x05, 0x02, 0x07, 0xEE, 0x06, 0x02, 0x07, 0xEE, 0x07, 0x04, 0, 0, 0, 1, 0x08, 0x04, 0, 0, 0, 1}),
         128, 128, "", 128, 128},
        {"smaller answer", UaParameters({0x05, 0x01, 0x40, 0x06, 0x01, 0x64}), 128, 128, "", 100, 64},
        {"large frames", UaParameters({0x05, 0x02, 0x07, 0xEE, 0x06, 0x02, 0x04, 0x00}), 2030, 2030, "", 1024, 2030},
        {"zero size", UaParameters({0x05, 0x01, 0x00}), 128, 128, kWrongAnswer, 0, 0},
        {"size above 2030", UaParameters({0x06, 0x02, 0x07, 0xEF}), 2030, 2030, kWrongAnswer, 0, 0},
        {"size of five bytes", UaParameters({0x05, 0x05, 0, 0, 0, 0, 0x80}), 128, 128, kWrongAnswer, 0, 0},
        {"window 0", UaParameters({0x07, 0x04, 0, 0, 0, 0}), 128, 128, kWrongAnswer, 0, 0},
        {"window 8", UaParameters({0x08, 0x04, 0, 0, 0, 8}), 128, 128, kWrongAnswer, 0, 0},
        {"window of three bytes", UaParameters({0x07, 0x03, 0, 0, 1}), 128, 128, kWrongAnswer, 0, 0},
        {"unknown parameter", UaParameters({0x09, 0x01, 0x01}), 128, 128, kWrongAnswer, 0, 0},
        {"group longer than the field", {0x81, 0x80, 0x05, 0x05, 0x01, 0x40}, 128, 128, kWrongAnswer, 0, 0},
        {"value into the FCS", {0x81, 0x80, 0x03, 0x05, 0x02, 0x40}, 128, 128, kWrongAnswer, 0, 0},
        {"other format: defaults", {0x82, 0x80, 0x00}, 128, 128, "", 128, 128},
    };
    for (const Case& c : cases) {
        Link l;
        l.link.ProposedMaxInfoTx = c.proposeTx;
        l.link.ProposedMaxInfoRx = c.proposeRx;
        EXPECT_EQ(l.Parse(Reply(0x73, c.info)), c.error) << c.name;
        if (!c.error.empty()) continue;
        EXPECT_EQ(l.link.FrameType, hdlc::kTypeUA) << c.name;
        EXPECT_EQ(l.link.MaxInfoTx, c.maxTx) << c.name;
        EXPECT_EQ(l.link.MaxInfoRx, c.maxRx) << c.name;
    }
}

TEST(HdlcLink, AddressesAreCheckedAndRecorded) {
    Link l;
    l.link.ProposedMaxInfoTx = 128;
    l.link.ProposedMaxInfoRx = 128;
    EXPECT_EQ(l.Parse(Reply(0x73, {}, 17)), kWrongAnswer);
    EXPECT_EQ(l.link.LastClient, 17);
    EXPECT_EQ(l.Parse(Reply(0x73, {}, 16, {0x05})), kWrongAnswer);  // server 2
    EXPECT_EQ(l.link.LastServerUpper, 2);

    // A one-byte server address matches whatever the physical address is.
    l.profile.ServerPhysicalAddress = 17;
    EXPECT_EQ(l.Parse(Reply(0x73)), "");
    EXPECT_EQ(l.link.RxServerAddressSize, 1);
    // Two and four bytes.
    EXPECT_EQ(l.Parse(Reply(0x73, {}, 16, {0x02, 0x23})), "");
    EXPECT_EQ(l.link.RxServerAddressSize, 2);
    l.profile.ServerLogicalAddress = 300;
    l.profile.ServerPhysicalAddress = 0x3FFF;
    EXPECT_EQ(l.Parse(Reply(0x73, {}, 16, {0x04, 0x58, 0xFE, 0xFF})), "");
    EXPECT_EQ(l.link.RxServerAddressSize, 4);
    EXPECT_EQ(l.link.LastServerUpper, 300);
    EXPECT_EQ(l.link.LastServerLower, 0x3FFF);
    // The third byte of a four-byte address must not end it.
    EXPECT_EQ(l.Parse(Reply(0x73, {}, 16, {0x04, 0x58, 0xFF, 0xFF})), kWrongAnswer);
}

TEST(HdlcLink, DamagedFramesAreWrongAnswers) {
    Link l;
    const Bytes good = Reply(0x10, {0xE6, 0xE7, 0x00, 0xC4});
    EXPECT_EQ(l.Parse(good), "");
    auto changed = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b.at(at) = value;
        return b;
    };
    const std::vector<Bytes> damaged = {
        changed(good.size() - 2, static_cast<uint8_t>(good.at(good.size() - 2) ^ 1)),  // FCS
        changed(6, static_cast<uint8_t>(good.at(6) ^ 1)),                              // HCS
        changed(good.size() - 1, 0x00),                                                 // closing flag
        changed(1, 0x90),                                                               // format type
        {0x7E, 0xA0, 0x07, 0x21, 0x03, 0x1F, 0x00, 0x7E},                               // 8 bytes only
        Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 1)),  // cut short
    };
    for (const Bytes& b : damaged) {
        Link fresh;
        EXPECT_EQ(fresh.Parse(b), kWrongAnswer);
    }
    // Bytes before the first flag are skipped; bytes after the frame ignored.
    Bytes noisy = {0x00, 0x13};
    for (uint8_t b : good) noisy.push_back(b);
    noisy.push_back(0x55);
    Link fresh;
    EXPECT_EQ(fresh.Parse(noisy), "");
    EXPECT_EQ(fresh.link.FrameType, hdlc::kTypeI);
    EXPECT_EQ(fresh.link.InfoLength, 4);
    EXPECT_EQ(fresh.link.InfoStart, 2 + 1 + 2 + 2 + 1 + 2);
    // The tail of a frame whose start was lost, its closing flag and then a
    // whole frame: the frame is taken.
    Bytes tail = {0x55, 0x66, 0x7E};
    for (uint8_t b : good) tail.push_back(b);
    Link after;
    EXPECT_EQ(after.Parse(tail), "");
    EXPECT_EQ(after.link.FrameType, hdlc::kTypeI);
    EXPECT_EQ(after.link.InfoStart, 3 + 1 + 2 + 2 + 1 + 2);
}

TEST(HdlcLink, SequenceNumbersOfInformationFrames) {
    Link l;
    Access::SetSendSequence(l.link, 1);  // one I frame sent
    // N(R) 1, N(S) 0, final: taken; V(R) becomes 1.
    EXPECT_EQ(l.Parse(Reply(0x30, {0x01})), "");
    EXPECT_EQ(l.link.FrameType, hdlc::kTypeI);
    EXPECT_FALSE(l.link.Segmented);
    EXPECT_EQ(Access::ReceiveSequence(l.link), 1);
    // The same frame again: seen before, comes back as RR, V(R) stays.
    EXPECT_EQ(l.Parse(Reply(0x30, {0x01})), "");
    EXPECT_EQ(l.link.FrameType, hdlc::kTypeRR);
    EXPECT_EQ(Access::ReceiveSequence(l.link), 1);
    // N(S) 1 without the final bit: more segments follow.
    EXPECT_EQ(l.Parse(Reply(0x22, {0x02})), "");
    EXPECT_TRUE(l.link.Segmented);
    EXPECT_EQ(Access::ReceiveSequence(l.link), 2);
    // The segmentation bit of the format field says the same.
    EXPECT_EQ(l.Parse(Reply(0x34, {0x03}, 16, {0x03}, true)), "");
    EXPECT_TRUE(l.link.Segmented);
    // An I frame without information is an RR.
    EXPECT_EQ(l.Parse(Reply(0x36)), "");
    EXPECT_EQ(l.link.FrameType, hdlc::kTypeRR);
    EXPECT_EQ(Access::ReceiveSequence(l.link), 3);
    // N(R) = V(S) - 1 passes (not yet acknowledged); V(S) - 2 does not.
    Access::SetSendSequence(l.link, 3);
    EXPECT_EQ(l.Parse(Reply(0x51)), "");
    EXPECT_EQ(l.link.RxNR, 2);
    EXPECT_EQ(l.Parse(Reply(0x31)), kIncorrect);
    // An RR with information is incorrect.
    EXPECT_EQ(l.Parse(Reply(0x71, {0x00})), kIncorrect);
    // DM and FRMR are classified and left to the caller.
    EXPECT_EQ(l.Parse(Reply(0x1F)), "");
    EXPECT_EQ(l.link.FrameType, hdlc::kTypeDM);
    EXPECT_EQ(l.Parse(Reply(0x97, {0x01, 0x02, 0x03})), "");
    EXPECT_EQ(l.link.FrameType, hdlc::kTypeFRMR);
}

// A meter that counts the poll closing a reply answers it with N(R) one
// above what it acknowledged, in an RR or in an I frame without information
// that takes the next receive number. Taken there and only there; V(S) never
// changes for it.
TEST(HdlcLink, AnswerToTheClosingPoll) {
    struct Case {
        const char* name;
        bool closingPoll;
        uint8_t sendSequence;
        Bytes frame;
        std::string error;
        int counted;              // polls counted after the frame
        uint8_t receiveAfter;     // V(R) after the frame (it is 1 before)
    };
    const Case cases[] = {
        {"RR V(S)", true, 1, Reply(0x31), "", 0, 1},
        {"RR V(S) + 1: the poll counted", true, 1, Reply(0x51), "", 1, 1},
        {"RR V(S) + 1 across the wrap", true, 7, Reply(0x11), "", 1, 1},
        {"RR V(S) - 1", true, 1, Reply(0x11), "", 0, 1},
        {"RR V(S) + 2", true, 1, Reply(0x71), kIncorrect, 0, 1},
        {"RR V(S) + 1 on another poll", false, 1, Reply(0x51), kIncorrect, 0, 1},
        {"RNR V(S) + 1", true, 1, Reply(0x55), kIncorrect, 0, 1},
        {"RR V(S) + 1 with information", true, 1, Reply(0x51, {0x00}), kIncorrect, 0, 1},
        {"I V(S) + 1 with information", true, 1, Reply(0x52, {0x01}), kIncorrect, 0, 1},
        {"empty I N(S) = V(R), N(R) = V(S) + 1: counted", true, 1, Reply(0x52), "", 1, 2},
        {"empty I across the wrap", true, 7, Reply(0x12), "", 1, 2},
        {"empty I N(S) = V(R) on another poll", false, 1, Reply(0x52), kIncorrect, 0, 1},
        {"empty I N(S) other than V(R)", true, 1, Reply(0x54), kIncorrect, 0, 1},
        {"empty I N(R) = V(S): an acknowledgement", true, 1, Reply(0x32), "", 0, 1},
    };
    for (const Case& c : cases) {
        Link l;
        Access::SetSendSequence(l.link, c.sendSequence);
        Access::SetReceiveSequence(l.link, 1);
        Access::SetClosingPoll(l.link, c.closingPoll);
        EXPECT_EQ(l.Parse(c.frame), c.error) << c.name;
        EXPECT_EQ(l.link.PollsCounted(), c.counted) << c.name;
        EXPECT_EQ(Access::SendSequence(l.link), c.sendSequence) << c.name;
        EXPECT_EQ(Access::ReceiveSequence(l.link), c.receiveAfter) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(l.link.FrameType, hdlc::kTypeRR) << c.name;
        }
    }
}

// The frames of a meter that counts the closing poll, as seen on its wire
// (client 16, server 1): a reply of one frame, then one in three segments.
TEST(HdlcLink, MeterThatCountsTheClosingPoll) {
    Link l;
    const auto parse = [&](const Bytes& frame, bool closingPoll = false) {
        Access::SetClosingPoll(l.link, closingPoll);
        return l.Parse(frame);
    };
    Access::SetSendSequence(l.link, 1);  // the AARQ went out as N(S) 0
    EXPECT_EQ(parse(Reply(0x30, {0xE6, 0xE7, 0x00, 0x61})), "");        // AARE: N(S) 0, N(R) 1
    EXPECT_EQ(parse(Hex("7E A0 07 21 03 51 11 42 7E"), true), "");     // RR N(R) 2 to the poll
    EXPECT_EQ(l.link.PollsCounted(), 1);
    EXPECT_EQ(Access::SendSequence(l.link), 1);  // the GET goes out as N(S) 1
    EXPECT_EQ(Access::AcknowledgingNR(l.link), 2);

    Access::SetSendSequence(l.link, 2);
    EXPECT_EQ(parse(Reply(0x72, {0xE6, 0xE7, 0x00}, 16, {0x03}, true)), "");  // N(S) 1, N(R) 3
    EXPECT_TRUE(l.link.Segmented);
    EXPECT_EQ(parse(Reply(0x74, {0x01}, 16, {0x03}, true)), "");              // N(S) 2
    EXPECT_EQ(parse(Reply(0x76, {0x02})), "");                                // N(S) 3, last
    EXPECT_FALSE(l.link.Segmented);
    EXPECT_EQ(Access::ReceiveSequence(l.link), 4);
    EXPECT_EQ(parse(Hex("7E A0 07 21 03 98 DC 19 7E"), true), "");            // empty I N(S) 4, N(R) 4
    EXPECT_EQ(l.link.FrameType, hdlc::kTypeRR);
    EXPECT_EQ(l.link.PollsCounted(), 2);
    EXPECT_EQ(Access::ReceiveSequence(l.link), 5);
    EXPECT_EQ(Access::SendSequence(l.link), 2);

    // The next request goes out as N(S) 2 with N(R) 5; the reply acknowledges
    // it two ahead. The count of a meter that counted nothing is refused.
    Access::SetSendSequence(l.link, 3);
    EXPECT_EQ(parse(Reply(0x7A, {0x03})), kIncorrect);  // N(R) 3
    EXPECT_EQ(parse(Reply(0xBA, {0x03})), "");          // N(S) 5, N(R) 5
    EXPECT_EQ(Access::ReceiveSequence(l.link), 6);
    // A second poll answer of the same kind outside a closing poll is refused.
    EXPECT_EQ(parse(Reply(0xD1)), kIncorrect);
}

TEST(HdlcLink, ConfigurationTexts) {
    TestHost host;
    ScopedHost installed(host);
    host.tiben1 = {"10.0.0.1", 10003, 20000};
    host.tiben2 = {"10.0.0.2", 10004, 30000};
    struct Case {
        const char* name;
        void (*set)(TProfileElement&);
        std::string text;
    };
    const Case cases[] = {
        {"serial defaults", [](TProfileElement&) {},
         "com name=COM1 data=8 parity=0 stop=0 baud=19200 btime=50 rbsz=160 wbsz=160 wtime=5000 rtime=5000"},
        {"tcp",
         [](TProfileElement& p) {
             p.CommunicationMedia = 1;
             p.IPAddress = "192.168.1.5";
             p.StartProtocol = 2;
         },
         "tcp addr=192.168.1.5 port=4059 rbsz=160 wbsz=160 wtime=5000 rtime=5000"},
        {"mode E",
         [](TProfileElement& p) {
             p.StartProtocol = 2;
             p.ComPort = "/dev/ttyUSB0";
         },
         "com name=/dev/ttyUSB0 data=7 parity=2 stop=0 baud=300 btime=300 rbsz=160 wbsz=160 wtime=5000 rtime=5000"},
        {"tiben COM40: second server",
         [](TProfileElement& p) {
             p.UseTibenPorts = true;
             p.ComPort = "COM40";
         },
         "tiben addr=10.0.0.2 sport=10004 bport=30000 name=COM40 data=8 parity=0 stop=0 baud=19200 btime=50 "
         "rbsz=160 wbsz=160 wtime=5000 rtime=5000"},
        {"tiben COM32: first server",
         [](TProfileElement& p) {
             p.UseTibenPorts = true;
             p.ComPort = "COM32";
         },
         "tiben addr=10.0.0.1 sport=10003 bport=20000 name=COM32 data=8 parity=0 stop=0 baud=19200 btime=50 "
         "rbsz=160 wbsz=160 wtime=5000 rtime=5000"},
        {"tiben Com5: line 1",
         [](TProfileElement& p) {
             p.UseTibenPorts = true;
             p.ComPort = "Com5";
         },
         "tiben addr=10.0.0.1 sport=10003 bport=20000 name=COM1 data=8 parity=0 stop=0 baud=19200 btime=50 "
         "rbsz=160 wbsz=160 wtime=5000 rtime=5000"},
    };
    for (const Case& c : cases) {
        TProfileElement p;
        c.set(p);
        THDLC link(&p, nullptr);
        EXPECT_EQ(link.BuildConfigText(), c.text) << c.name;
    }
    for (const char* name : {"COMX", "COM0", "COM256", "com"}) {
        TProfileElement p;
        p.UseTibenPorts = true;
        p.ComPort = name;
        THDLC link(&p, nullptr);
        EXPECT_NE(link.BuildConfigText().find(" name=COM1 "), std::string::npos) << name;
    }
}

TEST(HdlcLink, ValuesThatWouldChangeTheConfigurationTextAreRefused) {
    struct Case {
        const char* name;
        void (*set)(TProfileElement&);
        std::string error;
    };
    const std::string port = "Port error: Invalid value - ";
    const Case cases[] = {
        {"blank in the port name", [](TProfileElement& p) { p.ComPort = "COM1 baud=300"; }, port + "Serial Port"},
        {"= in the port name", [](TProfileElement& p) { p.ComPort = "name=COM2"; }, port + "Serial Port"},
        {"empty port name", [](TProfileElement& p) { p.ComPort = ""; }, port + "Serial Port"},
        {"tab in the address",
         [](TProfileElement& p) {
             p.CommunicationMedia = 1;
             p.IPAddress = "10.0.0.1\tport=1";
         },
         port + "IP-address"},
        {"control character in the serial number",
         [](TProfileElement& p) {
             p.StartProtocol = 2;
             p.MeterSerNum = "12\x01" "3";
         },
         port + "Meter serial number"},
        {"! in the serial number",
         [](TProfileElement& p) {
             p.StartProtocol = 3;
             p.MeterSerNum = "12!34";
         },
         port + "Meter serial number"},
        {"serial number of 33 characters",
         [](TProfileElement& p) {
             p.StartProtocol = 2;
             p.MeterSerNum = std::string(33, '7');
         },
         port + "Meter serial number"},
    };
    for (const Case& c : cases) {
        TProfileElement p;
        c.set(p);
        THDLC link(&p, nullptr);
        std::string error;
        try {
            link.BuildConfigText();
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
    // Blanks around the serial number are not part of it; 32 characters fit.
    TProfileElement p;
    p.StartProtocol = 2;
    p.MeterSerNum = "  " + std::string(32, '9') + " ";
    THDLC link(&p, nullptr);
    EXPECT_NO_THROW(link.BuildConfigText());
}
