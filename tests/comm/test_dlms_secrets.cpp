// Secrets never reach the log: passwords read from or written to the test
// meter (the IEC local port setup's P1, P2 and W5) travel unchanged on the
// wire while the "DLMS" and "HDLC" trace lines show their bytes, and the
// checksum of every frame that carries them, as "**".

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Dlms.h"
#include "Dlms_test_support.h"
#include "Hdlc.h"
#include "Meter_sim.h"
#include "TestHost.h"

using namespace dlms_test;

namespace {

const Ln kLocalPort{0, 0, 20, 0, 0, 255};

std::vector<std::string> Tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

std::string HexText(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        if (!s.empty()) s += ' ';
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

// What the traces of one direction show, joined: the APDU bytes of the "DLMS"
// lines, and the information of the I frames of the "HDLC" lines (one-byte
// addresses: flag, format (2), destination, source, control, HCS (2), then
// the information, the FCS (2) and the flag).
struct Traced {
    std::vector<std::string> dlms;
    std::vector<std::string> hdlc;
    int maskedFrames = 0;
};

Traced TracedDirection(const TestHost& host, const char* arrow) {
    Traced t;
    for (const TestHost::Line& line : host.Lines()) {
        std::vector<std::string> tokens = Tokens(line.text);
        if (tokens.size() < 2 || tokens[1] != arrow) continue;
        if (tokens[0] == "DLMS") {
            t.dlms.insert(t.dlms.end(), tokens.begin() + 2, tokens.end());
        } else if (tokens[0] == "HDLC" && tokens.size() > 2 + 11) {
            const std::vector<std::string> frame(tokens.begin() + 2, tokens.end());
            const bool iFrame = (std::stoi(frame[5], nullptr, 16) & 1) == 0;
            if (!iFrame) continue;
            const std::vector<std::string> info(frame.begin() + 8, frame.end() - 3);
            const bool masked = std::find(info.begin(), info.end(), "**") != info.end();
            // The checksum of a frame that carries a secret is hidden too; the others stay.
            EXPECT_EQ(frame[frame.size() - 3] == "**" && frame[frame.size() - 2] == "**", masked) << line.text;
            t.maskedFrames += masked;
            t.hdlc.insert(t.hdlc.end(), info.begin(), info.end());
        }
    }
    return t;
}

// Both directions: the HDLC lines hide exactly what the DLMS lines hide.
void ExpectSameMasks(const TestHost& host) {
    for (const char* arrow : {"->", "<-"}) {
        const Traced t = TracedDirection(host, arrow);
        EXPECT_FALSE(t.dlms.empty()) << arrow;
        EXPECT_EQ(t.hdlc, t.dlms) << arrow;
    }
}

// No trace line holds the secret's bytes.
void ExpectNotLogged(const TestHost& host, const Bytes& secret) {
    const std::string hex = HexText(secret);
    for (const TestHost::Line& line : host.Lines()) EXPECT_EQ(line.text.find(hex), std::string::npos) << line.text;
}

// The "DLMS" lines of one direction, as token lists behind the arrow.
std::vector<std::vector<std::string>> DlmsLines(const TestHost& host, const char* arrow) {
    std::vector<std::vector<std::string>> out;
    for (const TestHost::Line& line : host.Lines()) {
        std::vector<std::string> tokens = Tokens(line.text);
        if (tokens.size() > 2 && tokens[0] == "DLMS" && tokens[1] == arrow)
            out.emplace_back(tokens.begin() + 2, tokens.end());
    }
    return out;
}

size_t Masked(const std::vector<std::string>& tokens) {
    return static_cast<size_t>(std::count(tokens.begin(), tokens.end(), "**"));
}

struct Session : TcpSession {
    explicit Session(meter_sim::MeterConfig config = meter_sim::MeterConfig()) : TcpSession(std::move(config)) {
        host.traceDlms = true;
        host.traceHdlc = true;
        UseManagement("12345678");
    }
    Bytes Value(uint8_t attribute) { return meter.AttributeValue(19, ToObis(kLocalPort), attribute); }
};

}  // namespace

TEST(DlmsSecrets, PasswordsReadFromTheMeterAreMaskedInEveryTrace) {
    // Whole frames; frames so short that the reply's header is cut; frames
    // that cut the value.
    for (int frameSize : {128, 5, 9, 12}) {
        Session s;
        s.profile.HDLCRxBufSize = frameSize;
        s.profile.HDLCTxBufSize = frameSize;
        TDLMS& c = s.Client();
        std::vector<TDLMSReadWriteObject> items{Item(19, kLocalPort, 7), Item(19, kLocalPort, 6),
                                                Item(19, kLocalPort, 8), Item(19, kLocalPort, 9)};
        Bytes result;
        c.Get(items, result);
        EXPECT_EQ(result, WithCount({s.Value(7), s.Value(6), s.Value(8), s.Value(9)})) << frameSize;
        for (uint8_t attribute : {7, 8, 9}) ExpectNotLogged(s.host, s.Value(attribute));
        ExpectSameMasks(s.host);

        // Each value whole behind E6 E7 00 C4 01 id 00; the device address in clear.
        const auto replies = DlmsLines(s.host, "<-");
        ASSERT_EQ(replies.size(), 5u) << frameSize;  // the AARE and four GET replies
        for (size_t k : {1u, 3u, 4u}) {
            EXPECT_EQ(Masked(replies[k]), 10u) << frameSize;
            EXPECT_EQ(std::count(replies[k].begin() + 7, replies[k].end(), "**"), 10);
        }
        EXPECT_EQ(Masked(replies[2]), 0u);
        EXPECT_TRUE(s.host.Logged("E6 E7 00 C4 01 82 00 " + HexText(s.Value(6)))) << frameSize;
        EXPECT_EQ(c.HDLC->RepeatCount, 0);
    }
}

TEST(DlmsSecrets, PasswordReadInBlocksIsMaskedBlockByBlock) {
    Session s;
    s.profile.CosemRxBufSize = 50;  // the meter sends a 62-byte value in blocks of 40
    s.profile.HDLCRxBufSize = 16;
    TDLMS& c = s.Client();
    Bytes password = {0x09, 60};
    for (uint8_t k = 0; k < 60; ++k) password.push_back(static_cast<uint8_t>(0x80 + k));
    std::vector<TDLMSReadWriteObject> set{Item(19, kLocalPort, 9, {}, password)};
    Bytes result;
    c.Set(set, result);
    ASSERT_EQ(result, (Bytes{0x01, 0x00}));
    std::vector<TDLMSReadWriteObject> get{Item(19, kLocalPort, 9)};
    c.Get(get, result);
    EXPECT_EQ(result, WithCount({password}));
    for (size_t k = 2; k + 3 <= password.size(); ++k)
        ExpectNotLogged(s.host, Bytes(password.begin() + static_cast<std::ptrdiff_t>(k),
                                      password.begin() + static_cast<std::ptrdiff_t>(k + 3)));
    ExpectSameMasks(s.host);
    // E6 E7 00 C4 02 id last number (4) 00 length, then the raw data masked.
    size_t data = 0;
    int blocks = 0;
    for (const auto& reply : DlmsLines(s.host, "<-")) {
        if (reply.size() < 13 || reply[3] != "C4" || reply[4] != "02") continue;
        ++blocks;
        const size_t length = std::stoul(reply[12], nullptr, 16);
        ASSERT_EQ(reply.size(), 13 + length);
        EXPECT_EQ(Masked(reply), length);
        EXPECT_EQ(std::count(reply.begin() + 13, reply.end(), "**"), static_cast<std::ptrdiff_t>(length));
        data += length;
    }
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(data, password.size());
}

TEST(DlmsSecrets, PasswordsWrittenToTheMeterAreMaskedWholeAndInBlocks) {
    meter_sim::MeterConfig config;
    config.maxReceivePdu = 30;  // a 32-byte password goes in blocks
    Session s(config);
    s.profile.HDLCTxBufSize = 11;
    TDLMS& c = s.Client();
    const Bytes shortPassword = {0x09, 0x06, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};
    Bytes longPassword = {0x09, 0x20};
    for (uint8_t k = 0; k < 32; ++k) longPassword.push_back(static_cast<uint8_t>(0xD0 + k));
    // The association's own secret (its password, written unchanged) as well.
    const Bytes association = {0x09, 0x08, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38};
    std::vector<TDLMSReadWriteObject> items{Item(19, kLocalPort, 7, {}, shortPassword),
                                            Item(19, kLocalPort, 8, {}, longPassword),
                                            Item(15, kAssociation, 7, {}, association),
                                            Item(19, kLocalPort, 5, {}, Bytes{0x16, 0x01})};
    Bytes result;
    c.Set(items, result);
    EXPECT_EQ(result, (Bytes{0x04, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(s.Value(7), shortPassword);
    EXPECT_EQ(s.Value(8), longPassword);
    EXPECT_EQ(s.Value(5), (Bytes{0x16, 0x01}));
    ExpectNotLogged(s.host, Bytes(shortPassword.begin() + 2, shortPassword.end()));
    for (size_t k = 2; k + 3 <= longPassword.size(); ++k)
        ExpectNotLogged(s.host, Bytes(longPassword.begin() + static_cast<std::ptrdiff_t>(k),
                                      longPassword.begin() + static_cast<std::ptrdiff_t>(k + 3)));
    ExpectSameMasks(s.host);

    // The requests: the AARQ (its password), the whole values, the blocks of
    // the long one with their data masked, and the response time in clear.
    size_t masked = 0;
    int blocks = 0;
    const auto requests = DlmsLines(s.host, "->");
    for (const auto& r : requests) {
        masked += Masked(r);
        if (r.size() > 4 && r[3] == "C1" && (r[4] == "02" || r[4] == "03")) ++blocks;
    }
    EXPECT_GE(blocks, 2);
    EXPECT_EQ(masked, 8u + shortPassword.size() + longPassword.size() + association.size());
    EXPECT_EQ(Masked(requests.back()), 0u);
    EXPECT_EQ(c.RetryCount, 0);
}

TEST(DlmsSecrets, RefusedReadsAndOtherRepliesStayReadable) {
    TcpSession s;  // the public client may not read the passwords
    s.host.traceDlms = s.host.traceHdlc = true;
    TDLMS& c = s.Client();
    std::vector<TDLMSReadWriteObject> items{Item(19, kLocalPort, 7), Item(1, kU16, 2)};
    Bytes result;
    c.Get(items, result);
    const std::vector<Bytes> entries = SplitEntries(result, 2);
    EXPECT_EQ(ErrorText(entries[0]), "Access error: Read/Write denied");
    EXPECT_TRUE(s.host.Logged("DLMS <- E6 E7 00 C4 01 81 01 03"));
    EXPECT_TRUE(s.host.Logged("DLMS <- E6 E7 00 C4 01 82 00 12 03 E8"));
    for (const TestHost::Line& line : s.host.Lines()) EXPECT_EQ(line.text.find("**"), std::string::npos) << line.text;
}

TEST(DlmsSecrets, DamagedAndRepeatedFramesOfASecretAreMaskedToo) {
    Session s;
    s.profile.ResponseTimeout = 200;
    TDLMS& c = s.Client();
    c.Connect();
    s.host.Clear();
    // The reply frame comes with a wrong FCS, then again after the poll.
    s.meter.faults().CorruptFcs(1);
    std::vector<TDLMSReadWriteObject> items{Item(19, kLocalPort, 7)};
    Bytes result;
    c.Get(items, result);
    EXPECT_EQ(result, WithCount({s.Value(7)}));
    EXPECT_GE(c.HDLC->RepeatCount, 1);
    ExpectNotLogged(s.host, s.Value(7));
    // The damaged frame is hidden whole.
    bool sawWhole = false;
    for (const TestHost::Line& line : s.host.Lines()) {
        const std::vector<std::string> tokens = Tokens(line.text);
        if (tokens.size() > 2 && tokens[0] == "HDLC" && tokens[1] == "<-" &&
            Masked(tokens) == tokens.size() - 2)
            sawWhole = true;
    }
    EXPECT_TRUE(sawWhole);
}
