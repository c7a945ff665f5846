// libFuzzer target of the HDLC link: received bytes into the frame parser at
// any state of the link, and into the receive path of the link and the client
// (an SNRM, then GET and SET requests whose reply frames come from the input),
// with every trace on, secret values masked. Only the program's Exception may
// come out; a crash, an overrun, another exception or a sanitizer report is a
// fault, and so is a link left with a sequence number beyond 7 or a frame's
// information outside the bytes received.
//
// The first byte chooses the kind and the link's settings; the rest is the
// input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Dlms.h"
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

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

using Access = THDLCTestAccess;

void CheckLink(const THDLC& link, int32_t received) {
    Check(Access::SendSequence(link) < 8 && Access::ReceiveSequence(link) < 8);
    if (link.InfoLength > 0 && link.InfoStart != 0) Check(link.InfoStart + link.InfoLength <= received);
    Check(link.MaxInfoTx <= link.ProposedMaxInfoTx && link.MaxInfoRx <= link.ProposedMaxInfoRx);
}

void Addresses(Input& in, TProfileElement& p) {
    static const uint8_t schemes[] = {1, 2, 4};
    const uint8_t a = in.Byte();
    p.ServerScheme = schemes[a % 3];
    if (a & 0x04) p.ServerLogicalAddress = in.Word() & 0x3FFF;
    if (a & 0x08) p.ServerPhysicalAddress = in.Word() & 0x3FFF;
    if (a & 0x10) p.ClientAddress = in.Byte() & 0x7F;
}

// One received block parsed as a frame, the link in any state.
void ParseOnly(Input& in, uint8_t) {
    TProfileElement profile;
    Addresses(in, profile);
    THDLC link(&profile, nullptr);
    const uint8_t state = in.Byte();
    Access::SetSendSequence(link, state & 7);
    Access::SetReceiveSequence(link, (state >> 3) & 7);
    Access::SetClosingPoll(link, (state & 0x40) != 0);
    link.ProposedMaxInfoTx = in.Word() & 0x7FF;
    link.ProposedMaxInfoRx = in.Word() & 0x7FF;
    const Bytes b = in.Rest();
    const int n = static_cast<int>(b.size());

    const int end = hdlc::FrameEnd(b.data(), n, n);
    const hdlc::TFrameProgress progress = hdlc::FrameProgress(b.data(), n);
    Check(end <= n && progress.Start < n && progress.Bytes >= 0);
    if (end > 0) Check(progress.Start >= 0 && progress.Bytes >= end - progress.Start);
    try {
        link.ParseFrame(b.data(), n);
    } catch (const Exception& e) {
        Check(!e.IsAbort());
        Check(Access::SendSequence(link) < 8 && Access::ReceiveSequence(link) < 8);
        return;
    }
    CheckLink(link, n);
}

// The link and the client receiving the input as the meter's answers: each
// frame the link writes is answered by the next chunk of the input.
void ReceivePath(Input& in, uint8_t mode) {
    TProfileElement profile;
    Addresses(in, profile);
    profile.CommunicationMedia = kMediaTcp;
    profile.IPAddress = "127.0.0.1";
    profile.DiscToNDMTimeout = 0;
    profile.InactivityTimeout = 600000;
    profile.RepeateAttempts = 1 + (mode >> 1) % 3;
    profile.HDLCRxBufSize = 16 + in.Word() % 2015;
    profile.HDLCTxBufSize = 16 + in.Word() % 2015;
    profile.CosemRxBufSize = 64 + in.Word() % 4096;
    profile.CosemTxBufSize = 64 + in.Word() % 1024;

    TDLMS client(&profile);
    auto port = std::make_unique<fuzz::MemoryPort>(profile.HDLCRxBufSize + 32, profile.HDLCTxBufSize + 32);
    port->meter = [&in](const uint8_t*, int32_t) { return in.Take(in.Word() & 0x0FFF); };
    THDLC& link = *client.HDLC;
    link.Port = port.get();
    client.Port = std::move(port);
    const int32_t capacity = profile.HDLCRxBufSize + 32;

    try {
        link.Command(0x93, 0x63);  // SNRM, UA expected
    } catch (const Exception& e) {
        Check(!e.IsAbort());
    }
    CheckLink(link, capacity);
    if (link.MaxInfoTx == 0 || link.MaxInfoRx == 0) {
        link.ProposedMaxInfoTx = link.ProposedMaxInfoRx = 128;
        link.MaxInfoTx = link.MaxInfoRx = 128;
    }
    client.AssociationState = 2;
    client.AareInfo.Result = 0;
    client.MaxSendPdu = static_cast<uint16_t>(profile.CosemTxBufSize);

    static const uint8_t kAssociation[6] = {0, 0, 40, 0, 0, 255};
    static const uint8_t kClock[6] = {0, 0, 1, 0, 0, 255};
    Bytes result;
    try {
        if (mode & 0x08) {
            // The association's secret written: its bytes are masked in the "HDLC ->" lines.
            std::vector<TDLMSReadWriteObject> items{TDLMSReadWriteObject(15, kAssociation, 7)};
            items[0].Data = {0x09, 0x08, '1', '2', '3', '4', '5', '6', '7', '8'};
            client.Set(items, result);
        } else {
            // A secret attribute read (its reply masked in the "HDLC <-" lines) and a clock.
            std::vector<TDLMSReadWriteObject> items{TDLMSReadWriteObject(15, kAssociation, 7),
                                                    TDLMSReadWriteObject(8, kClock, 2)};
            client.Get(items, result);
        }
    } catch (const Exception&) {
        // A failed reconnect ends the call; the abort never comes here.
    }
    CheckLink(link, capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    return fuzz::RunTraced(bytes, size, ReceivePath, ParseOnly);
}
