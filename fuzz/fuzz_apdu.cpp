// libFuzzer target of the reply APDUs: the association response (AARE) parsed
// against requests of every mechanism, where a GET reply's value begins, the
// texts of a meter's error replies, and the client's GET, SET and ACTION with
// block transfer reading replies from the input. A small meter in the test
// frames each reply correctly (segments, sequence numbers, RR), so that the
// input reaches the APDU decoders whole. Only the program's Exception may come
// out; SET and ACTION must give exactly one entry per item.
//
// Input: a mode byte, settings, then the replies, each a flag byte (bit 0:
// the meter counts the poll that closes it), a 16-bit length and the APDU.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Dlms.h"
#include "Dlms_apdu.h"
#include "Dlms_data_type.h"
#include "Exception.h"
#include "Fuzz_support.h"
#include "Hdlc.h"
#include "Hdlc_frame.h"
#include "Hdlc_test_access.h"
#include "Profile.h"
#include "Read_write_object.h"

namespace {

using fuzz::Bytes;
using fuzz::Input;
using Access = THDLCTestAccess;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// ---------------------------------------------------------------- pure parsers

void Parsers(Input& in, uint8_t) {
    const uint8_t which = in.Byte();
    const Bytes b = in.Rest();
    // The request the response answers: each mechanism the client may name.
    apdu::TAarqInput request;
    request.Mechanism = which % 8;
    request.Ciphering = (which & 0x08) != 0;
    request.Password = "12345678";
    uint8_t challenge[16] = {};
    request.Challenge = challenge;
    TAssociationParams sent, answered;
    Bytes aarq;
    apdu::TSecretRange secret;
    apdu::BuildAarq(aarq, request, sent, secret);
    Check(secret.Offset + secret.Length <= aarq.size());
    apdu::TAareExtras extras;
    const apdu::TAareOutcome outcome = apdu::ParseAare(b.data(), b.size(), sent, answered, extras);
    Check(extras.ServerChallengeLength <= sizeof extras.ServerChallenge);
    if (outcome == apdu::TAareOutcome::Accepted) Check(answered.Result == 0 && extras.SendLimit <= sent.MaxPDU);

    // Where a value begins, for every prefix of the bytes as they come in.
    for (size_t n = 0; n <= b.size() && n <= 64; ++n) {
        const size_t at = apdu::GetReplyValueStart(b.data(), n);
        Check(at == apdu::kNoValue || at >= 3);
    }
    if (b.size() >= 3) {
        (void)apdu::ConfirmedServiceErrorText(b[0], b[1], apdu::ServiceErrorChoiceHasEnum(b[1]) ? b[2] : -1);
        (void)apdu::ExceptionResponseText(b[0], b[1]);
        (void)apdu::DataAccessResultText(b[2]);
    }
}

// ---------------------------------------------------------------- the client

// Answers the link's frames: UA to SNRM and DISC, RR to a request segment,
// the next reply of the input to a request, segmented by the negotiated size.
class Meter {
public:
    Meter(Input& in, const TProfileElement& profile) : in_(in), profile_(profile) {}
    THDLC* link = nullptr;

    Bytes operator()(const uint8_t* f, int32_t n) {
        uint8_t server[5];
        const int serverBytes =
            hdlc::EncodeServerAddress(server, profile_.ServerLogicalAddress, profile_.ServerPhysicalAddress, 1);
        const int at = 3 + serverBytes + 1;  // flag, format, server, client
        if (n <= at) return {};
        const uint8_t control = f[at];
        const bool segment = (f[1] & hdlc::kFormatSegmented) != 0;
        if ((control & 0xEF) == hdlc::kTypeSNRM || (control & 0xEF) == hdlc::kTypeDISC) return Frame(0x73, {}, false);
        if ((control & 0x01) == 0) {  // I
            if (segment) return Rr(Access::AcknowledgingNR(*link));
            queue_.clear();
            if (in_.Empty()) return {};
            const uint8_t mode = in_.Byte();
            countPoll_ = (mode & 1) != 0;
            emptyIFrame_ = (mode & 2) != 0;
            Bytes apdu = {0xE6, 0xE7, 0x00};
            const Bytes body = in_.Take(in_.Word());
            apdu.insert(apdu.end(), body.begin(), body.end());
            const size_t m = std::max<size_t>(link->MaxInfoRx.load(), 1);
            for (size_t k = 0; k < apdu.size(); k += m)
                queue_.emplace_back(apdu.begin() + static_cast<std::ptrdiff_t>(k),
                                    apdu.begin() + static_cast<std::ptrdiff_t>(std::min(apdu.size(), k + m)));
            return Next();
        }
        if ((control & 0x0F) == hdlc::kTypeRR) {
            if (!queue_.empty()) return Next();
            // The closing poll: a meter that counts it answers one above what
            // it acknowledged, with an RR or with an I frame without information.
            const int ack = Access::AcknowledgingNR(*link);
            const int nr = countPoll_ ? (ack + 1) & 7 : ack;
            if (emptyIFrame_)
                return Frame(static_cast<uint8_t>(nr << 5 | 0x10 | Access::ReceiveSequence(*link) << 1), {}, false);
            return Rr(nr);
        }
        return {};
    }

private:
    Bytes Next() {
        Bytes info = std::move(queue_.front());
        queue_.pop_front();
        const uint8_t control =
            static_cast<uint8_t>(Access::AcknowledgingNR(*link) << 5 | 0x10 | Access::ReceiveSequence(*link) << 1);
        return Frame(control, info, !queue_.empty());
    }
    Bytes Rr(int nr) { return Frame(static_cast<uint8_t>(nr << 5 | 0x11), {}, false); }
    Bytes Frame(uint8_t control, const Bytes& info, bool segmented) {
        const uint8_t address[2] = {hdlc::EncodeClientAddress(profile_.ClientAddress),
                                    static_cast<uint8_t>(profile_.ServerLogicalAddress << 1 | 1)};
        Bytes out(info.size() + 16);
        out.resize(static_cast<size_t>(hdlc::BuildFrame(out.data(), address, 2, control, info.data(),
                                                        static_cast<int>(info.size()), segmented)));
        return out;
    }

    Input& in_;
    const TProfileElement& profile_;
    std::deque<Bytes> queue_;
    bool countPoll_ = false;
    bool emptyIFrame_ = false;
};

// Exactly one entry per item: 00 or an error record.
void CheckSetEntries(const Bytes& result, size_t items) {
    size_t pos = 0;
    Check(DecodeLength(result, pos) == items);
    for (size_t k = 0; k < items; ++k) {
        Check(pos < result.size());
        if (result[pos] == 0x00) {
            ++pos;
            continue;
        }
        Check(result[pos] == apdu::kErrorRecordTag && pos + 1 < result.size());
        pos += 2 + 2 * size_t{result[pos + 1]};
    }
    Check(pos == result.size());
}

void Client(Input& in, uint8_t mode) {
    TProfileElement profile;
    profile.CommunicationMedia = kMediaTcp;
    profile.IPAddress = "127.0.0.1";
    profile.DiscToNDMTimeout = 0;
    profile.InactivityTimeout = 600000;
    profile.RepeateAttempts = 1 + in.Byte() % 3;
    profile.CosemRxBufSize = 32 + in.Word() % 4096;
    profile.CosemTxBufSize = 32 + in.Word() % 1024;
    const uint16_t frame = 16 + in.Word() % 2015;
    if (mode & 0x10) {
        profile.ClientAddress = 1;
        profile.Authentication = kAuthLow;
        profile.AssociationPassword = "12345678";
    }
    TDLMS client(&profile);
    client.MaxTransferSize = 1 << 20;
    auto port = std::make_unique<fuzz::MemoryPort>(2100, 2100);
    Meter meter(in, profile);
    THDLC& link = *client.HDLC;
    meter.link = &link;
    port->meter = [&meter](const uint8_t* f, int32_t n) { return meter(f, n); };
    link.Port = port.get();
    client.Port = std::move(port);
    link.ProposedMaxInfoTx = link.ProposedMaxInfoRx = frame;
    link.MaxInfoTx = link.MaxInfoRx = frame;

    // The association: the first reply is the AARE.
    try {
        client.Exchange(apdu::kAARQ, 0);
        Check(client.AssociationState == 2 && client.AareInfo.Result == 0);
        Check(client.MaxSendPdu <= profile.CosemTxBufSize);
    } catch (const Exception& e) {
        Check(!e.IsAbort() && client.AssociationState == 1);
        client.AssociationState = 2;  // the services are read all the same
        client.AareInfo.Result = 0;
        client.MaxSendPdu = static_cast<uint16_t>(profile.CosemTxBufSize);
    }

    static const uint8_t kAssociation[6] = {0, 0, 40, 0, 0, 255};
    static const uint8_t kProfile[6] = {1, 0, 99, 1, 0, 255};
    static const uint8_t kCalendar[6] = {0, 0, 13, 0, 0, 255};
    Bytes result;
    try {
        switch ((mode >> 1) % 3) {
        case 0: {
            std::vector<TDLMSReadWriteObject> items{TDLMSReadWriteObject(15, kAssociation, 2),
                                                    TDLMSReadWriteObject(15, kAssociation, 7),
                                                    TDLMSReadWriteObject(7, kProfile, 2, {0x02, 0x02, 0x04})};
            client.Get(items, result);
            size_t pos = 0;
            Check(DecodeLength(result, pos) == items.size());
            break;
        }
        case 1: {
            std::vector<TDLMSReadWriteObject> items{TDLMSReadWriteObject(15, kAssociation, 7),
                                                    TDLMSReadWriteObject(20, kCalendar, 6)};
            items[0].Data = {0x09, 0x08, '1', '2', '3', '4', '5', '6', '7', '8'};
            items[1].Data.assign(300, 0x11);  // in blocks
            items[1].Data[0] = 0x09;
            client.Set(items, result);
            CheckSetEntries(result, items.size());
            break;
        }
        default: {
            std::vector<TDLMSReadWriteObject> items{TDLMSReadWriteObject(20, kCalendar, 1),
                                                    TDLMSReadWriteObject(20, kCalendar, 1)};
            items[0].Data = {0x01, 0x0F, 0x00};
            items[1].Data.assign(300, 0x11);
            items[1].Data[0] = 0x01;
            client.Action(items, result);
            size_t pos = 0;
            Check(DecodeLength(result, pos) == items.size());
            break;
        }
        }
    } catch (const Exception& e) {
        Check(!e.IsAbort());  // a failed reconnect ends the call
    }
    Check(Access::SendSequence(link) < 8 && Access::ReceiveSequence(link) < 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    return fuzz::RunTraced(bytes, size, Client, Parsers);
}
