#pragma once
// HDLC frame format type 3 (IEC 62056-46) as the meter sees it: the FCS-16,
// building the meter's frames and cutting the client's frames out of a byte
// stream.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Sim_axdr.h"

namespace meter_sim {

// CRC-16/X.25 (the HDLC FCS of ISO/IEC 13239): polynomial 0x1021 reflected,
// initial 0xFFFF, final XOR 0xFFFF; sent low byte first.
uint16_t Fcs16(const uint8_t* data, size_t size);

// Control field values (with the P/F bit 0x10 cleared).
enum : uint8_t {
    kCtrlRR = 0x01,
    kCtrlRNR = 0x05,
    kCtrlSNRM = 0x83,
    kCtrlDISC = 0x43,
    kCtrlUA = 0x63,
    kCtrlDM = 0x0F,
    kCtrlFRMR = 0x87,
    kCtrlUI = 0x03,
    kPF = 0x10,
};

// A frame as received from the client (destination: the server address of 1,
// 2 or 4 bytes; source: the one-byte client address).
struct ClientFrame {
    bool segmented = false;
    uint16_t serverUpper = 0;
    uint16_t serverLower = 0;  // 0 when the address had one byte
    int serverSize = 1;
    uint8_t client = 0;
    uint8_t control = 0;
    bool hasInfo = false;
    Bytes info;
};

// Addressing of the meter's frames: destination client, source server in
// the size the client used.
struct ReplyAddress {
    uint8_t client = 0;
    uint16_t serverUpper = 0;
    uint16_t serverLower = 0;
    int serverSize = 1;
};

// Builds one complete frame, flags included. The HCS is present when there
// is an information field.
Bytes BuildFrame(const ReplyAddress& a, uint8_t control, const uint8_t* info, size_t infoSize,
                 bool segmented);

enum class ParseStatus { Ok, BadFormat, BadHcs, BadFcs, BadAddress };
// Parses the bytes between the flags (format field .. FCS).
ParseStatus ParseClientFrame(const uint8_t* f, size_t size, ClientFrame& out);

// Cuts frames out of a byte stream: a 7E, a format field 0xAx, the length,
// the closing 7E. Garbage between frames is skipped and counted; a closing
// flag may also open the next frame.
class FrameSplitter {
public:
    explicit FrameSplitter(size_t maxFrame = 2048) : maxFrame_(maxFrame) {}
    void Feed(const uint8_t* data, size_t size);
    // The next complete frame body (format .. FCS), or nullopt.
    std::optional<Bytes> Next();
    bool Partial() const;           // bytes of an unfinished frame are held
    size_t DroppedBytes() const { return dropped_; }
    void Clear();
    // Raw bytes waiting (for the serial line's own messages).
    const Bytes& Pending() const { return buf_; }

private:
    Bytes buf_;
    size_t maxFrame_;
    size_t dropped_ = 0;
};

}  // namespace meter_sim
