/*
 * Builds and checks the parts of type 3 HDLC frames that need no link state: the FCS and HCS, the
 * classification of control bytes, the address and SNRM parameter encodings, whole frames, and the
 * scans that find where a received frame starts and ends. BuildFrame leaves room for the format
 * field and HCS and fills them once the frame's length is known, then appends the FCS over
 * everything from the format field on. FrameEnd and FrameProgress both start from OpeningFlag and
 * read the 11-bit length in the format field, so a reader waits for exactly the bytes a frame
 * declares.
 */
#include "Hdlc_frame.h"

#include <array>
#include <cstring>

namespace hdlc {
namespace {

// Each entry is the register after shifting one byte value through eight bits, computed at compile
// time, so Fcs16 handles each byte with a single lookup.
constexpr std::array<uint16_t, 256> MakeFcsTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
        table[b] = static_cast<uint16_t>(v);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kFcsTable = MakeFcsTable();

// Values up to 127 take one byte, larger ones two, high byte first: 100 gives id 01 64, and 128
// gives id 02 00 80.
void PutSize(uint8_t*& p, uint8_t id, uint16_t value) {
    *p++ = id;
    if (value <= 127) {
        *p++ = 1;
        *p++ = static_cast<uint8_t>(value);
    } else {
        *p++ = 2;
        *p++ = static_cast<uint8_t>(value >> 8);
        *p++ = static_cast<uint8_t>(value);
    }
}

void PutWindow(uint8_t*& p, uint8_t id, uint8_t value) {
    *p++ = id;
    *p++ = 4;
    *p++ = 0;
    *p++ = 0;
    *p++ = 0;
    *p++ = value;
}

}  // namespace

uint16_t Fcs16(const uint8_t* data, size_t n) {
    uint16_t fcs = 0xFFFF;
    // The register's low byte, XORed with the data byte, picks the table entry, and the register
    // shifts right by eight for each byte.
    for (size_t k = 0; k < n; ++k) fcs = static_cast<uint16_t>((fcs >> 8) ^ kFcsTable[(fcs ^ data[k]) & 0xFF]);
    return static_cast<uint16_t>(fcs ^ 0xFFFF);
}

uint8_t ClassifyControl(uint8_t control) {
    struct Row {
        uint8_t type, mask;
    };
    static constexpr Row rows[] = {
        {kTypeI, 0x01},    {kTypeRR, 0x0F},   {kTypeRNR, 0x0F}, {kTypeSNRM, 0xEF}, {kTypeDISC, 0xEF},
        {kTypeUA, 0xEF},   {kTypeDM, 0xEF},   {kTypeFRMR, 0xEF}, {kTypeUI, 0xEF},
    };
    for (const Row& r : rows)
        if ((control & r.mask) == r.type) return r.type;
    return kTypeUnknown;
}

int EncodeServerAddress(uint8_t* out, uint16_t upper, uint16_t lower, int scheme) {
    // Four bytes are used whenever scheme 4 is asked for or a value does not fit seven bits. Each
    // address is split into a high and a low seven-bit part, shifted left, with bit 0 set only in
    // the last byte: upper 1 and lower 145 give 00 02 02 23.
    if (scheme == 4 || upper > 127 || (scheme == 2 && lower > 127)) {
        out[0] = static_cast<uint8_t>((upper >> 7) << 1);
        out[1] = static_cast<uint8_t>((upper & 0x7F) << 1);
        out[2] = static_cast<uint8_t>((lower >> 7) << 1);
        out[3] = static_cast<uint8_t>(((lower & 0x7F) << 1) | 1);
        return 4;
    }
    if (scheme == 2) {
        out[0] = static_cast<uint8_t>(upper << 1);
        out[1] = static_cast<uint8_t>((lower << 1) | 1);
        return 2;
    }
    // The one-byte form carries only upper; lower is not sent.
    out[0] = static_cast<uint8_t>((upper << 1) | 1);
    return 1;
}

int EncodeSnrmParameters(uint8_t* out, uint16_t txSize, uint16_t rxSize, uint8_t txWindow, uint8_t rxWindow) {
    uint8_t* p = out;
    *p++ = 0x81;  // format identifier
    *p++ = 0x80;  // group identifier
    // The group length is filled in last with the bytes after it. Two sizes up to 127 (3 bytes
    // each) and two windows (6 each) give 18, and the function returns 21.
    uint8_t* groupLength = p++;
    PutSize(p, 0x05, txSize);
    PutSize(p, 0x06, rxSize);
    PutWindow(p, 0x07, txWindow);
    PutWindow(p, 0x08, rxWindow);
    *groupLength = static_cast<uint8_t>(p - groupLength - 1);
    return static_cast<int>(p - out);
}

int BuildFrame(uint8_t* out, const uint8_t* address, int addressLength, uint8_t control, const uint8_t* info,
               int infoLength, bool segmented) {
    uint8_t* p = out;
    *p++ = kFlag;
    uint8_t* format = p;
    p += 2;
    for (int k = 0; k < addressLength; ++k) *p++ = address[k];
    *p++ = control;
    uint8_t* hcs = nullptr;
    if (infoLength > 0) {
        hcs = p;
        p += 2;
        std::memcpy(p, info, static_cast<size_t>(infoLength));
        p += infoLength;
    }
    // One-byte addresses and no information give 2 + 2 + 1 + 2 = 7, the smallest length FrameEnd
    // accepts.
    const int length = static_cast<int>(p - format) + 2;  // format field through FCS
    // Bits 8 to 10 of the length go into the low three bits of the first format byte, beside the
    // type and the segmentation bit.
    format[0] = static_cast<uint8_t>(kFormatType3 | (segmented ? kFormatSegmented : 0) | ((length & 0x7FF) >> 8));
    format[1] = static_cast<uint8_t>(length);
    if (hcs) {
        // The HCS covers the format field, addresses and control, so it can only be computed once
        // the format field holds the length.
        const uint16_t v = Fcs16(format, static_cast<size_t>(hcs - format));
        hcs[0] = static_cast<uint8_t>(v);
        hcs[1] = static_cast<uint8_t>(v >> 8);
    }
    const uint16_t fcs = Fcs16(format, static_cast<size_t>(p - format));
    *p++ = static_cast<uint8_t>(fcs);
    *p++ = static_cast<uint8_t>(fcs >> 8);
    *p++ = kFlag;
    return static_cast<int>(p - out);
}

int OpeningFlag(const uint8_t* b, int n) {
    int s = 0;
    while (s < n && b[s] != kFlag) ++s;
    if (s >= n) return -1;
    // Flags in a row are fill (or the closing flag of a frame whose start
    // was lost): the last of them opens the frame.
    while (s + 1 < n && b[s + 1] == kFlag) ++s;
    return s;
}

int FrameEnd(const uint8_t* b, int n, int capacity) {
    int s = OpeningFlag(b, n);
    if (s < 0) s = n;
    // The format field has not come yet: keep waiting, unless the buffer is already full and no
    // frame can come.
    if (s + 2 >= n) return n >= capacity ? -1 : 0;
    const uint8_t format = b[s + 1];
    if ((format & 0xF0) != kFormatType3) return -1;
    const int length = ((format & 0x07) << 8) | b[s + 2];
    if (length < 7) return -1;
    // The index of the closing flag: an opening flag at 0 with length 7 puts it at 8, and a
    // complete frame then returns 9.
    const int closing = s + 1 + length;
    // A frame whose closing flag would fall at or beyond capacity can never fit.
    if (closing >= capacity) return -1;
    return n > closing ? closing + 1 : 0;
}

TFrameProgress FrameProgress(const uint8_t* b, int n) {
    TFrameProgress p;
    const int s = OpeningFlag(b, n);
    if (s < 0) return p;
    p.Start = s;
    p.Bytes = n - s;
    if (s + 2 < n && (b[s + 1] & 0xF0) == kFormatType3) {
        // Adds both flags to the declared length. Bytes never drops below what has already come
        // from the flag on.
        const int whole = 2 + (((b[s + 1] & 0x07) << 8) | b[s + 2]);
        if (whole > p.Bytes) p.Bytes = whole;
    }
    return p;
}

}  // namespace hdlc
