/*
 * Implements HDLC framing for the meter link: a table-driven 16-bit frame check sequence, building
 * reply frames, checking and decoding client frames, and cutting a raw byte stream into frame
 * bodies. FrameSplitter::Next yields bodies without their flags, which is the form
 * ParseClientFrame expects, so received data goes Feed, Next, then ParseClientFrame. BuildFrame
 * and ParseClientFrame use the same Fcs16 for both the header check and the frame check.
 */
#include "Sim_hdlc.h"

#include <array>

namespace meter_sim {

namespace {

// Each entry is byte i run through eight steps of the reflected polynomial 0x8408, so Fcs16 can
// process one byte per lookup.
std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t v = static_cast<uint16_t>(i);
        for (int b = 0; b < 8; ++b) v = (v & 1) ? static_cast<uint16_t>((v >> 1) ^ 0x8408) : static_cast<uint16_t>(v >> 1);
        t[i] = v;
    }
    return t;
}

// Built once during static initialisation, before any Fcs16 call made after startup.
const std::array<uint16_t, 256> kFcsTable = MakeTable();

// Each address byte carries 7 bits shifted left by one, and bit 0 is set only on the last byte to
// end the address. For size 4, upper 1 and lower 0x11 give 0x00 0x02 0x00 0x23. Any size other
// than 2 or 4 writes only the upper address, as one byte.
void PutAddress(Bytes& out, uint16_t upper, uint16_t lower, int size) {
    switch (size) {
    case 4:
        out.push_back(static_cast<uint8_t>((upper >> 7) << 1));
        out.push_back(static_cast<uint8_t>((upper & 0x7F) << 1));
        out.push_back(static_cast<uint8_t>((lower >> 7) << 1));
        out.push_back(static_cast<uint8_t>(((lower & 0x7F) << 1) | 1));
        break;
    case 2:
        out.push_back(static_cast<uint8_t>((upper & 0x7F) << 1));
        out.push_back(static_cast<uint8_t>(((lower & 0x7F) << 1) | 1));
        break;
    default:
        out.push_back(static_cast<uint8_t>(((upper & 0x7F) << 1) | 1));
        break;
    }
}

}  // namespace

// Starts at 0xFFFF and complements the result. Callers store it low byte first.
uint16_t Fcs16(const uint8_t* data, size_t size) {
    uint16_t fcs = 0xFFFF;
    for (size_t i = 0; i < size; ++i) fcs = static_cast<uint16_t>((fcs >> 8) ^ kFcsTable[(fcs ^ data[i]) & 0xFF]);
    return static_cast<uint16_t>(fcs ^ 0xFFFF);
}

Bytes BuildFrame(const ReplyAddress& a, uint8_t control, const uint8_t* info, size_t infoSize,
                 bool segmented) {
    Bytes f;
    f.reserve(infoSize + 16);
    f.push_back(0x7E);
    f.push_back(0xA0);
    // Length placeholder, filled in once the frame is assembled.
    f.push_back(0);
    // In a reply, the destination is the client: one byte with the end bit set.
    f.push_back(static_cast<uint8_t>((a.client << 1) | 1));
    PutAddress(f, a.serverUpper, a.serverLower, a.serverSize);
    f.push_back(control);
    if (infoSize > 0) {
        // Placeholder for the header check, written further down.
        f.push_back(0);
        f.push_back(0);
        f.insert(f.end(), info, info + infoSize);
    }
    // The length counts from the format field through the FCS, without either flag. f.size() - 1
    // leaves out the opening flag, and + 2 adds the FCS not yet appended. Its top three bits go
    // into the format byte, next to the segmentation bit 0x08.
    size_t length = f.size() - 1 + 2;  // format .. FCS
    f[1] = static_cast<uint8_t>(0xA0 | (segmented ? 0x08 : 0) | ((length >> 8) & 0x07));
    f[2] = static_cast<uint8_t>(length);
    if (infoSize > 0) {
        // Offset past the flag, the two format bytes, the client byte, the server address and the
        // control byte. The HCS covers the format field through the control byte.
        size_t headerEnd = 1 + 2 + 1 + static_cast<size_t>(a.serverSize) + 1;  // index of the HCS
        uint16_t hcs = Fcs16(f.data() + 1, headerEnd - 1);
        f[headerEnd] = static_cast<uint8_t>(hcs);
        f[headerEnd + 1] = static_cast<uint8_t>(hcs >> 8);
    }
    // Covers everything after the opening flag, including the HCS and the information field.
    uint16_t fcs = Fcs16(f.data() + 1, f.size() - 1);
    f.push_back(static_cast<uint8_t>(fcs));
    f.push_back(static_cast<uint8_t>(fcs >> 8));
    f.push_back(0x7E);
    return f;
}

// f holds the body without flags, so the length field must equal size exactly.
ParseStatus ParseClientFrame(const uint8_t* f, size_t size, ClientFrame& out) {
    // format (2), destination (1..4), source (1), control, FCS (2)
    if (size < 7 || (f[0] & 0xF0) != 0xA0) return ParseStatus::BadFormat;
    size_t length = static_cast<size_t>(f[0] & 0x07) << 8 | f[1];
    if (length != size) return ParseStatus::BadFormat;
    uint16_t fcs = static_cast<uint16_t>(f[size - 2] | f[size - 1] << 8);
    if (Fcs16(f, size - 2) != fcs) return ParseStatus::BadFcs;
    out = ClientFrame();
    out.segmented = (f[0] & 0x08) != 0;
    size_t i = 2;
    // Destination: the server address ends with the byte whose bit 0 is set.
    int n = 0;
    while (i + n < size - 2 && n < 4 && (f[i + n] & 1) == 0) ++n;
    if (i + n >= size - 2 || n >= 4) return ParseStatus::BadAddress;
    int serverSize = n + 1;
    if (serverSize == 3) return ParseStatus::BadAddress;
    const uint8_t* s = f + i;
    if (serverSize == 1) {
        out.serverUpper = s[0] >> 1;
    } else if (serverSize == 2) {
        out.serverUpper = s[0] >> 1;
        out.serverLower = s[1] >> 1;
    } else {
        // Four bytes join two 7-bit halves into 14-bit upper and lower addresses.
        out.serverUpper = static_cast<uint16_t>((s[0] >> 1) << 7 | (s[1] >> 1));
        out.serverLower = static_cast<uint16_t>((s[2] >> 1) << 7 | (s[3] >> 1));
    }
    out.serverSize = serverSize;
    i += static_cast<size_t>(serverSize);
    if (i >= size - 2 || (f[i] & 1) == 0) return ParseStatus::BadAddress;  // client: one byte
    out.client = f[i] >> 1;
    ++i;
    if (i >= size - 2) return ParseStatus::BadFormat;
    out.control = f[i];
    ++i;
    // Bytes left before the FCS mean the first two are the HCS. hasInfo stays false if nothing
    // follows the HCS.
    if (i < size - 2) {
        // An information field follows: HCS over format .. control.
        if (i + 2 > size - 2) return ParseStatus::BadFormat;
        uint16_t hcs = static_cast<uint16_t>(f[i] | f[i + 1] << 8);
        if (Fcs16(f, i) != hcs) return ParseStatus::BadHcs;
        i += 2;
        out.hasInfo = i < size - 2;
        out.info.assign(f + i, f + size - 2);
    }
    return ParseStatus::Ok;
}

void FrameSplitter::Feed(const uint8_t* data, size_t size) { buf_.insert(buf_.end(), data, data + size); }

// A lone flag kept as a possible opener does not count as partial data.
bool FrameSplitter::Partial() const { return buf_.size() > 1; }

void FrameSplitter::Clear() { buf_.clear(); }

// On a bad format, a bad length, or no closing flag where the length says, only the opening flag
// is dropped and counted, and the scan restarts. Returns nullopt while a frame is still
// incomplete.
std::optional<Bytes> FrameSplitter::Next() {
    for (;;) {
        // Skip to the opening flag.
        size_t start = 0;
        while (start < buf_.size() && buf_[start] != 0x7E) ++start;
        if (start > 0) {
            dropped_ += start;
            buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start));
        }
        // Runs of flags: keep only the last one.
        size_t flags = 0;
        while (flags + 1 < buf_.size() && buf_[flags + 1] == 0x7E) ++flags;
        if (flags > 0) buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(flags));
        if (buf_.size() < 3) return std::nullopt;
        uint8_t format = buf_[1];
        size_t length = static_cast<size_t>(format & 0x07) << 8 | buf_[2];
        if ((format & 0xF0) != 0xA0 || length < 7 || length > maxFrame_) {
            // Not a frame start: drop this flag and look for the next one.
            dropped_ += 1;
            buf_.erase(buf_.begin());
            continue;
        }
        // Needs the opening flag, length bytes and the closing flag.
        if (buf_.size() < length + 2) return std::nullopt;
        if (buf_[length + 1] != 0x7E) {
            dropped_ += 1;
            buf_.erase(buf_.begin());
            continue;
        }
        Bytes body(buf_.begin() + 1, buf_.begin() + static_cast<std::ptrdiff_t>(length + 1));
        // The closing flag stays: it may open the next frame.
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(length + 1));
        return body;
    }
}

}  // namespace meter_sim
