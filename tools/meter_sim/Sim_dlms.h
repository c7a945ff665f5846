#pragma once
// The meter's application layer (IEC 62056-53, logical-name referencing):
// AARQ/AARE and RLRQ/RLRE in BER, GET, SET and ACTION in A-XDR with block
// transfer and lists, the exception response and the confirmed service error.
// One server per link; the objects are shared through the meter core.

#include <cstdint>

#include "Sim_core.h"

namespace meter_sim {

// Conformance block bits as a 24-bit number (bit 0 of the standard is the
// most significant).
enum : uint32_t {
    kConfBlockTransferGet = 1u << 12,
    kConfBlockTransferSet = 1u << 11,
    kConfBlockTransferAction = 1u << 10,
    kConfMultipleReferences = 1u << 9,
    kConfGet = 1u << 4,
    kConfSet = 1u << 3,
    kConfSelectiveAccess = 1u << 2,
    kConfAction = 1u << 0,
};

class DlmsServer {
public:
    explicit DlmsServer(MeterCore& core) : core_(core) {}

    // One complete request APDU (the LLC header already removed) from the
    // client with HDLC address `client`. Returns the answer APDU without the
    // LLC header; empty when the meter answers nothing.
    Bytes Handle(const Bytes& apdu, uint8_t client);
    // The link went down: the association and any transfer end.
    void Release();
    // True once after a "cut at block" fault fired while handling.
    bool TakeCut() {
        bool c = cut_;
        cut_ = false;
        return c;
    }
    bool Associated() const { return assoc_.established; }

private:
    struct Descriptor {
        uint16_t classId = 0;
        Obis ln{};
        int attribute = 0;  // or method
        bool hasSelection = false;
        Selection selection;
    };
    // Outgoing data too long for one APDU, sent block by block.
    struct LongReply {
        bool active = false;
        uint8_t service = 0;  // 0xC4 GET, 0xC7 ACTION
        uint8_t invoke = 0;
        Source source;
        size_t offset = 0;
        uint32_t block = 0;   // number of the last block sent
        Bytes lastApdu;       // resent when the client asks again for it
    };
    // Incoming data collected from blocks (SET, ACTION).
    struct LongRequest {
        bool active = false;
        uint8_t service = 0;  // 0xC1 SET, 0xC3 ACTION
        uint8_t invoke = 0;
        bool withList = false;
        std::vector<Descriptor> descriptors;
        uint32_t block = 0;  // number of the last block received
        Bytes data;
    };

    Bytes Aarq(Reader& r, uint8_t client);
    Bytes Rlrq();
    Bytes Get(Reader& r);
    Bytes Set(Reader& r);
    Bytes Action(Reader& r);

    Descriptor ReadDescriptor(Reader& r, bool withSelection);
    CallContext Context();
    uint8_t Lookup(const Descriptor& d, CosemObject*& o);
    uint8_t GetAttribute(const Descriptor& d, Source& out);
    uint8_t CheckWrite(const Descriptor& d, CosemObject*& o);
    uint8_t SetAttribute(const Descriptor& d, const Value& v);
    uint8_t CheckMethod(const Descriptor& d, CosemObject*& o);
    uint8_t InvokeMethod(const Descriptor& d, const Value& param, std::optional<Value>& result);

    Bytes StartLongReply(uint8_t service, uint8_t invoke, Source source);
    Bytes NextReplyBlock();
    Bytes ReplyBlockRequested(uint8_t service, uint8_t invoke, uint32_t block);
    Bytes FinishSet();
    Bytes FinishAction();
    Bytes ActionReply(uint8_t invoke, uint8_t result, const std::optional<Value>& value);
    bool Has(uint32_t conformanceBit) const { return (assoc_.conformance & conformanceBit) != 0; }

    MeterCore& core_;
    AssociationInfo assoc_;
    LongReply reply_;
    LongRequest request_;
    bool cut_ = false;
};

}  // namespace meter_sim
