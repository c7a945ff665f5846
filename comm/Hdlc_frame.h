#pragma once
// HDLC frame format type 3 (IEC 62056-46 over ISO/IEC 13239): the pieces of a
// frame that do not depend on a link's state. No byte stuffing: the length in
// the format field delimits the frame.

#include <cstddef>
#include <cstdint>

namespace hdlc {

constexpr uint8_t kFlag = 0x7E;
// Frame length field: 11 bits.
constexpr int kMaxFrameLength = 2047;
// Largest information field the client accepts in a UA: a frame of it with a
// four-byte server address still fits the 11-bit length.
constexpr int kMaxInfoLength = 2030;

// Frame types, as the classification of a received control byte gives them.
constexpr uint8_t kTypeI = 0x00;
constexpr uint8_t kTypeRR = 0x01;
constexpr uint8_t kTypeRNR = 0x05;
constexpr uint8_t kTypeSNRM = 0x83;
constexpr uint8_t kTypeDISC = 0x43;
constexpr uint8_t kTypeUA = 0x63;
constexpr uint8_t kTypeDM = 0x0F;
constexpr uint8_t kTypeFRMR = 0x87;
constexpr uint8_t kTypeUI = 0x03;
constexpr uint8_t kTypeUnknown = 0xFF;

// Control bytes the client sends (poll bit set).
constexpr uint8_t kPollFinal = 0x10;
constexpr uint8_t kCtrlI = 0x10;
constexpr uint8_t kCtrlRR = 0x11;
constexpr uint8_t kCtrlSNRM = 0x93;
constexpr uint8_t kCtrlDISC = 0x53;
constexpr uint8_t kExpectUA = 0x63;
constexpr uint8_t kNoReply = 0xFF;

// Format field: type 3 and the segmentation bit.
constexpr uint8_t kFormatType3 = 0xA0;
constexpr uint8_t kFormatSegmented = 0x08;

// FCS-16 of RFC 1662 (polynomial x^16 + x^12 + x^5 + 1, reflected, start
// 0xFFFF, result complemented). Sent low byte first; the HCS uses the same.
uint16_t Fcs16(const uint8_t* data, size_t n);

// Frame type of a received control byte (kTypeUnknown when no type matches).
uint8_t ClassifyControl(uint8_t control);

// The server address of a frame the client sends: 1, 2 or 4 bytes, the last
// with bit 0 set. Returns the number of bytes written to out (room for 4).
int EncodeServerAddress(uint8_t* out, uint16_t upper, uint16_t lower, int scheme);
// The one-byte client address.
inline uint8_t EncodeClientAddress(uint16_t client) { return static_cast<uint8_t>((client << 1) | 1); }

// The SNRM parameter field: 81 80, group length, then the maximum information
// lengths (05 transmit, 06 receive: one byte up to 127, else two) and the
// window sizes (07, 08: four bytes). Returns the bytes written (at most 22).
int EncodeSnrmParameters(uint8_t* out, uint16_t txSize, uint16_t rxSize, uint8_t txWindow, uint8_t rxWindow);

// Builds one frame into out: flag, format field, the address bytes
// (destination then source), control, then, when infoLength > 0, the HCS and
// the information, the FCS and the closing flag. The caller guarantees room
// for infoLength + addressLength + 10 bytes. Returns the frame's total size.
int BuildFrame(uint8_t* out, const uint8_t* address, int addressLength, uint8_t control, const uint8_t* info,
               int infoLength, bool segmented);

// Whether b[0..n) holds a whole frame: the first flag, the format field and
// as many bytes as its length says, then the closing flag position.
//   > 0: the frame is complete; the value is the index one past its closing flag.
//     0: not yet; more bytes may complete it.
//    -1: these bytes can never become a frame (bad format field, or the frame
//        would not fit a buffer of the given capacity): stop waiting.
int FrameEnd(const uint8_t* b, int n, int capacity);

// The index of the flag that opens the frame begun in b[0..n): the first flag,
// or the last of several flags in a row; -1 when none has come.
int OpeningFlag(const uint8_t* b, int n);

// Where the frame begun in b[0..n) stands: the index of its opening flag (-1:
// none has come; bytes before it start no frame), and the bytes the frame
// needs on the line: those from the flag on and, once its format field has
// come, at least the whole frame with both flags.
struct TFrameProgress {
    int Start = -1;
    int Bytes = 0;
};
TFrameProgress FrameProgress(const uint8_t* b, int n);

}  // namespace hdlc
