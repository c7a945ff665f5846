#include <gtest/gtest.h>

#include <vector>

#include "Hdlc_frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const Bytes& address, uint8_t control, const Bytes& info = {}, bool segmented = false) {
    Bytes out(info.size() + address.size() + 16);
    const int n = hdlc::BuildFrame(out.data(), address.data(), static_cast<int>(address.size()), control,
                                   info.data(), static_cast<int>(info.size()), segmented);
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes SnrmParameters(uint16_t tx, uint16_t rx, uint8_t txw = 1, uint8_t rxw = 1) {
    Bytes out(32);
    out.resize(static_cast<size_t>(hdlc::EncodeSnrmParameters(out.data(), tx, rx, txw, rxw)));
    return out;
}

}  // namespace

TEST(HdlcFrame, DefaultSnrmAndDiscAreByteExact) {
    const Bytes address = {0x03, hdlc::EncodeClientAddress(16)};
    EXPECT_EQ(Frame(address, hdlc::kCtrlSNRM, SnrmParameters(128, 128)),
              (Bytes{0x7E, 0xA0, 0x20, 0x03, 0x21, 0x93, 0x7D, 0xD9, 0x81, 0x80, 0x14, 0x05, 0x02,
                     0x00, 0x80, 0x06, 0x02, 0x00, 0x80, 0x07, 0x04, 0x00, 0x00, 0x00, 0x01, 0x08,
                     0x04, 0x00, 0x00, 0x00, 0x01, 0xCE, 0x6A, 0x7E}));
    EXPECT_EQ(Frame(address, hdlc::kCtrlDISC), (Bytes{0x7E, 0xA0, 0x07, 0x03, 0x21, 0x53, 0x03, 0xC7, 0x7E}));
}

TEST(HdlcFrame, SnrmSizesOf127TakeOneByteAnd128Two) {
    EXPECT_EQ(SnrmParameters(127, 127),
              (Bytes{0x81, 0x80, 0x12, 0x05, 0x01, 0x7F, 0x06, 0x01, 0x7F, 0x07, 0x04, 0x00, 0x00, 0x00, 0x01,
                     0x08, 0x04, 0x00, 0x00, 0x00, 0x01}));
    const Bytes big = SnrmParameters(2030, 128, 7, 2);
    EXPECT_EQ(Bytes(big.begin() + 3, big.begin() + 11), (Bytes{0x05, 0x02, 0x07, 0xEE, 0x06, 0x02, 0x00, 0x80}));
    EXPECT_EQ(big[2], big.size() - 3);
    EXPECT_EQ(big[16], 7);
    EXPECT_EQ(big[22], 2);
}

TEST(HdlcFrame, ServerAddressSchemes) {
    struct Case {
        uint16_t upper, lower;
        int scheme;
        Bytes expected;
    };
    const Case cases[] = {
        {1, 1, 1, {0x03}},
        {1, 17, 1, {0x03}},               // one byte: the physical address is not sent
        {1, 17, 2, {0x02, 0x23}},
        {1, 0x3FFF, 4, {0x00, 0x02, 0xFE, 0xFF}},
        {128, 1, 1, {0x02, 0x00, 0x00, 0x03}},  // logical address above 127 forces four bytes
        {1, 200, 2, {0x00, 0x02, 0x02, 0x91}},  // physical above 127 with scheme 2 too
        {5, 9, 3, {0x0B}},                // an unknown scheme counts as 1
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        const int n = hdlc::EncodeServerAddress(out, c.upper, c.lower, c.scheme);
        EXPECT_EQ(Bytes(out, out + n), c.expected) << c.upper << "/" << c.lower << " scheme " << c.scheme;
    }
}

TEST(HdlcFrame, ControlClassification) {
    struct Case {
        uint8_t control, type;
    };
    const Case cases[] = {
        {0x10, hdlc::kTypeI},    {0xFE, hdlc::kTypeI},    {0x31, hdlc::kTypeRR},   {0xF1, hdlc::kTypeRR},
        {0x35, hdlc::kTypeRNR},  {0x93, hdlc::kTypeSNRM}, {0x53, hdlc::kTypeDISC}, {0x73, hdlc::kTypeUA},
        {0x63, hdlc::kTypeUA},   {0x1F, hdlc::kTypeDM},   {0x97, hdlc::kTypeFRMR}, {0x13, hdlc::kTypeUI},
        {0x0B, hdlc::kTypeUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(hdlc::ClassifyControl(c.control), c.type) << int(c.control);
}

TEST(HdlcFrame, Fcs16MatchesTheRfc1662CheckValue) {
    // Over data followed by its own FCS (low byte first) the register ends at
    // the "good FCS" constant 0xF0B8, i.e. 0x0F47 after the final complement.
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(hdlc::Fcs16(text, sizeof text), 0x906E);
    Bytes withFcs(text, text + sizeof text);
    withFcs.push_back(0x6E);
    withFcs.push_back(0x90);
    EXPECT_EQ(hdlc::Fcs16(withFcs.data(), withFcs.size()), 0x0F47);
}

TEST(HdlcFrame, InformationFramesCarryHcsAndTheSegmentationBit) {
    const Bytes info = {0xE6, 0xE6, 0x00, 0x60};
    const Bytes f = Frame({0x03, 0x21}, 0x10, info, true);
    ASSERT_EQ(f.size(), 1 + 2 + 2 + 1 + 2 + info.size() + 2 + 1);
    EXPECT_EQ(f[1], 0xA8);
    EXPECT_EQ(f[2], f.size() - 2);
    const uint16_t hcs = hdlc::Fcs16(&f[1], 5);
    EXPECT_EQ(f[6], hcs & 0xFF);
    EXPECT_EQ(f[7], hcs >> 8);
    const uint16_t fcs = hdlc::Fcs16(&f[1], f.size() - 4);
    EXPECT_EQ(f[f.size() - 3], fcs & 0xFF);
    EXPECT_EQ(f[f.size() - 2], fcs >> 8);

    // A long frame puts bits 10..8 of its length into the first format byte.
    const Bytes longInfo(2030, 0x55);
    const Bytes g = Frame({0x02, 0x00, 0x00, 0x03, 0x21}, 0x10, longInfo);
    EXPECT_EQ(((g[1] & 0x07) << 8) | g[2], static_cast<int>(g.size()) - 2);
    EXPECT_LE(static_cast<int>(g.size()) - 2, hdlc::kMaxFrameLength);
}

TEST(HdlcFrame, FrameEndWaitsForTheWholeLength) {
    const Bytes f = Frame({0x21}, 0x10, Bytes(100, 0x11));
    const int cap = 512;
    for (size_t n = 0; n < f.size(); ++n) EXPECT_EQ(hdlc::FrameEnd(f.data(), static_cast<int>(n), cap), 0) << n;
    EXPECT_EQ(hdlc::FrameEnd(f.data(), static_cast<int>(f.size()), cap), static_cast<int>(f.size()));

    // Noise before the flag is skipped; bytes after the frame are ignored.
    Bytes noisy(f.size() + 3, 0x7E);
    noisy[0] = 0x00;
    noisy[1] = 0x0D;
    std::copy(f.begin(), f.end(), noisy.begin() + 2);
    EXPECT_EQ(hdlc::FrameEnd(noisy.data(), static_cast<int>(noisy.size()), cap), static_cast<int>(f.size()) + 2);

    // Flags in a row (fill, or the tail of a frame whose start the purge
    // took): the last opens the frame.
    for (const Bytes& before : {Bytes{0x7E}, Bytes{0x7E, 0x7E, 0x7E}, Bytes{0x13, 0x57, 0x7E}}) {
        Bytes filled = before;
        filled.insert(filled.end(), f.begin(), f.end());
        const int n = static_cast<int>(filled.size());
        EXPECT_EQ(hdlc::FrameEnd(filled.data(), n, cap), n);
        EXPECT_EQ(hdlc::OpeningFlag(filled.data(), n), static_cast<int>(before.size()));
        EXPECT_EQ(hdlc::FrameEnd(filled.data(), static_cast<int>(before.size()) + 1, cap), 0) << "wait for more";
        EXPECT_EQ(hdlc::FrameProgress(filled.data(), n).Start, static_cast<int>(before.size()));
    }

    // A format field of another type, a length below 7 or a frame larger than
    // the buffer can never complete: stop waiting at once.
    const Bytes badFormat = {0x7E, 0x10, 0x20};
    EXPECT_EQ(hdlc::FrameEnd(badFormat.data(), 3, cap), -1);
    const Bytes tooShort = {0x7E, 0xA0, 0x05};
    EXPECT_EQ(hdlc::FrameEnd(tooShort.data(), 3, cap), -1);
    EXPECT_EQ(hdlc::FrameEnd(f.data(), 10, 64), -1);
    // A full buffer without a flag is garbage.
    const Bytes noFlag(64, 0x00);
    EXPECT_EQ(hdlc::FrameEnd(noFlag.data(), 63, 64), 0);
    EXPECT_EQ(hdlc::FrameEnd(noFlag.data(), 64, 64), -1);
}
