#include "Dlms.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Buffer_stream.h"
#include "Dlms_data_type.h"
#include "Dlms_release.h"
#include "Dlms_text.h"
#include "Dlmsobjectlist.h"
#include "Exception.h"
#include "Hdlc.h"
#include "Hdlc_frame.h"
#include "Host.h"
#include "Profile_settings.h"
#include "Read_write_object.h"
#include "Repeat_attempts.h"
#include "Zcomport.h"
#include "Ztcpport.h"
#include "Ztibenport.h"

namespace {

constexpr uint8_t kLlcRequest[] = {0xE6, 0xE6, 0x00};
constexpr uint8_t kLlcReply[] = {0xE6, 0xE7, 0x00};
constexpr int32_t kHeader = 4;  // LLC header and tag
// The maximum PDU sizes count the xDLMS APDU only, not the LLC header before it.
constexpr int32_t kLlcLength = 3;
// The data length of SET and ACTION is a 16-bit count.
constexpr size_t kMaxItemData = 65535;
// Room a result vector may keep beyond its entries after a failed item.
constexpr size_t kKeptRoom = size_t{1} << 20;

[[noreturn]] void Incorrect() { Raise(txt::ResponseError, txt::Incorrect); }

uint32_t TickCount() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

std::unique_ptr<TZPort> MakePort(const TProfileSettings& p) {
    if (p.CommunicationMedia == kMediaTcp) return std::make_unique<TZTcpPort>();
    if (p.UseTibenPorts) return std::make_unique<TZTibenPort>();
    return std::make_unique<TZComPort>();
}

// The A-XDR length form of a raw-data length (one byte below 128, 81 n, 82 n n:
// a block is never longer than 65535 bytes).
void PutAxdrLength(TBufferStream& b, uint32_t n) {
    std::vector<uint8_t> length;
    EncodeLength(length, n);
    b.PutVector(length);
}

// The meter profile frees its client through this: the link's stop request
// cleared, the link closed (DISC, the mode E break, the port), the client deleted.
void ReleaseClient(TDLMS* client) noexcept {
    try {
        client->HDLC->SetAbort(false);
        client->HDLC->Disconnect();
    } catch (...) {
    }
    delete client;
}

std::atomic<TDLMSReleaseFunction> gDLMSRelease{&ReleaseClient};

}  // namespace

// ------------------------------------------------------------------ release

TDLMSReleaseFunction SetDLMSRelease(TDLMSReleaseFunction release) {
    return gDLMSRelease.exchange(release, std::memory_order_acq_rel);
}

void TDLMSRelease::operator()(TDLMS* client) const noexcept {
    if (!client) return;
    if (TDLMSReleaseFunction release = gDLMSRelease.load(std::memory_order_acquire)) {
        release(client);
        return;
    }
    // Without the release function the client cannot be freed here.
    Host().ReportMessage("Meter client left open: no release function installed", clError, kLogKindNormal);
}

// ------------------------------------------------------------------ core

TDLMS::TDLMS(TProfileSettings* profile) : Profile(profile) {
    Stamp();
    Port = MakePort(*profile);
    HDLC = std::make_unique<THDLC>(profile, Port.get());
    // Room for the longest reply the client can propose (a 16-bit size).
    ReceiveBuffer = std::make_unique<TBufferStream>(std::clamp(profile->CosemRxBufSize, 0, 0xFFFF) + kLlcLength);
    SendBuffer = std::make_unique<TBufferStream>(profile->CosemTxBufSize);
    AarqInfo.Reset();
    AareInfo.Reset();
    PublishAssociation();
    AssociationState = kNotAssociated;
    ClientMaxReceivePdu = profile->CosemRxBufSize;
    MaxSendPdu = static_cast<uint16_t>(std::clamp(profile->CosemTxBufSize, 0, 0xFFFF));
}

TDLMS::~TDLMS() {
    SendBuffer.reset();
    ReceiveBuffer.reset();
    HDLC.reset();
    Port.reset();
    // Runs on the window thread too: the host posts it, never blocks.
    Host().SignalActivity(Activity::Clear);
}

void TDLMS::SetAbort(bool flag) {
    AbortRequested.store(flag, std::memory_order_release);
    if (HDLC) HDLC->SetAbort(flag);
}

void TDLMS::ThrowIfAborted() const {
    if (IsAborted() || HDLC->IsAborted()) throw Exception::Abort();
}

void TDLMS::PublishAssociation() {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    shownAarq_ = AarqInfo;
    shownAare_ = AareInfo;
}

void TDLMS::AssociationRecords(TAssociationParams& request, TAssociationParams& response) const {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    request = shownAarq_;
    response = shownAare_;
}

void TDLMS::Stamp() { LastActivity.store(TickCount(), std::memory_order_release); }

void TDLMS::Trace(const std::string& line) const { Host().ReportMessage(line, clWindow, kLogKindNormal); }

void TDLMS::Delay(uint32_t ms) {
    if (ms == 0) return;
    if (!IsAborted()) Port->SleepAbortable(static_cast<int32_t>(std::min<uint32_t>(ms, INT32_MAX)));
    ThrowIfAborted();
}

int TDLMS::IsAlive() const {
    if (!Port || !Port->IsOpen() || (HDLC && HDLC->ConnectionLost.load(std::memory_order_acquire))) return -1;
    const uint32_t idle = TickCount() - LastActivity.load(std::memory_order_acquire);
    const int32_t limit = Profile->InactivityTimeout;
    return limit >= 0 && idle <= static_cast<uint32_t>(limit) ? 1 : 0;
}

int TDLMS::Random(int bound) {
    uint16_t value = 0;
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
    return static_cast<int>((static_cast<uint32_t>(value) * static_cast<uint32_t>(std::max(bound, 0))) >> 16);
}

void TDLMS::Connect() {
    const TProfileSettings& p = *Profile;
    // Only no authentication and the password are carried out; anything else
    // is refused before a byte goes out.
    if (p.Authentication != kAuthNone && p.Authentication != kAuthLow) Raise(txt::RequestError, txt::UnsupportedAuthentication);
    if (p.WithCipher) Raise(txt::RequestError, txt::UnsupportedCiphering);
    // A link left in the middle of an exchange is taken down first: only a
    // new SNRM brings the meter's sequence numbers back in step.
    if (linkOutOfStep_.exchange(false, std::memory_order_acq_rel)) HDLC->Disconnect();
    Delay(static_cast<uint32_t>(std::max(p.DiscToNDMTimeout, 0)));
    Stamp();
    HDLC->Open();
    HDLC->Command(hdlc::kCtrlSNRM, hdlc::kExpectUA);
    Exchange(apdu::kAARQ, 0);
}

void TDLMS::Disconnect() {
    bool aborted = false;
    if (IsAlive() > 0 && !LinkOutOfStep()) {
        try {
            Exchange(apdu::kRLRQ, 0);
        } catch (const Exception& e) {
            aborted = e.IsAbort();
        }
    }
    HDLC->Disconnect();
    linkOutOfStep_.store(false, std::memory_order_release);
    if (aborted) throw Exception::Abort();
}

// ------------------------------------------------------------------ exchange

namespace {
// Clears the trace secrets of the client and its link when the exchange ends.
struct SecretGuard {
    THDLC& link;
    const uint8_t*& begin;
    const uint8_t*& end;
    bool& reply;
    ~SecretGuard() {
        link.SetTraceSecret(nullptr, nullptr);
        link.SetReceiveSecret(nullptr);
        begin = end = nullptr;
        reply = false;
    }
};
}  // namespace

void TDLMS::Exchange(uint8_t tag, int32_t end) {
    SecretGuard guard{*HDLC, secretBegin_, secretEnd_, replySecret_};
    // An association or release changes the records: they are published
    // when it is asked and again when it ends, whatever the outcome.
    struct Publisher {
        TDLMS* client;
        ~Publisher() {
            if (client) client->PublishAssociation();
        }
    } publisher{tag == apdu::kAARQ || tag == apdu::kRLRQ ? this : nullptr};
    if (!Port->IsOpen()) Raise(txt::PortError, txt::NotOpen);
    TBufferStream& out = *SendBuffer;
    out.Position = 0;
    out.PutBytes(kLlcRequest, sizeof kLlcRequest);
    out.PutByte(tag);
    const bool associated = AssociationState == kAssociated && AareInfo.Result == 0;

    switch (tag) {
    case apdu::kAARQ: {
        const TProfileSettings& p = *Profile;
        AssociationState = kNotAssociated;
        AarqInfo.Result = 1;
        AareInfo.Result = 1;
        MaxSendPdu = static_cast<uint16_t>(std::clamp(p.CosemTxBufSize, 0, 0xFFFF));
        AareInfo.MaxPDU = MaxSendPdu;
        ClientMaxReceivePdu = p.CosemRxBufSize;
        uint8_t challenge[16] = {};
        if (p.Authentication >= kAuthHigh && p.Authentication <= kAuthHighECDSA)
            for (uint8_t& b : challenge) b = static_cast<uint8_t>(Random(256));
        apdu::TAarqInput in;
        in.Mechanism = p.Authentication;
        in.Ciphering = p.WithCipher;
        in.ManufacturerID = p.ManufacturerID;
        in.Password = p.AssociationPassword;
        in.MaxSendPdu = MaxSendPdu;
        in.MaxReceivePdu = static_cast<uint16_t>(std::clamp(p.CosemRxBufSize, 0, 0xFFFF));
        in.Challenge = challenge;
        std::vector<uint8_t> body;
        apdu::TSecretRange secret;
        apdu::BuildAarq(body, in, AarqInfo, secret);
        const int32_t at = out.Position;
        out.PutVector(body);
        if (secret.Length) {
            secretBegin_ = out.Buffer + at + secret.Offset;
            secretEnd_ = secretBegin_ + secret.Length;
        }
        break;
    }
    case apdu::kRLRQ:
        if (AareInfo.Result != 0) Raise(txt::AccessError, txt::NoActiveAssociation);
        out.PutByte(0x00);
        // The client counts itself released as soon as it asks.
        AssociationState = kNotAssociated;
        AarqInfo.Result = 1;
        AareInfo.Result = 1;
        break;
    case apdu::kReadRequest:
    case apdu::kWriteRequest:
        if (!associated) Raise(txt::AccessError, txt::NoActiveAssociation);
        Raise(txt::RequestError, txt::UnsupportedDLMSCommand);
    case apdu::kGetRequest:
    case apdu::kSetRequest:
    case apdu::kActionRequest:
        if (!associated) Raise(txt::AccessError, txt::NoActiveAssociation);
        if (end > 0) out.Position = end;
        break;
    default:
        Raise(txt::RequestError, txt::UnknownDLMSCommand);
    }

    if (publisher.client) PublishAssociation();
    const int32_t length = out.Position;
    constexpr size_t kPrefix = 7;  // "DLMS ->", "DLMS <-"
    if (secretBegin_) HDLC->SetTraceSecret(secretBegin_, secretEnd_);
    if (replySecret_) HDLC->SetReceiveSecret(&apdu::GetReplyValueStart);
    if (Host().IsTraceDLMS()) {
        std::string line = HexTraceLine("DLMS ->", out.Buffer, static_cast<size_t>(length));
        if (secretBegin_)
            MaskTraceBytes(line, kPrefix, static_cast<size_t>(secretBegin_ - out.Buffer),
                           static_cast<size_t>(secretEnd_ - out.Buffer));
        Trace(line);
    }
    if (!IsHdlcStart(Profile->StartProtocol)) Raise(txt::HDLCError, txt::WrongStartProtocol);

    try {
        SendApdu(length);
        CollectReply();
    } catch (const Exception& e) {
        // Stopped in the middle of the exchange: the meter may still be
        // sending the reply, and its sequence numbers no longer match ours.
        if (e.IsAbort()) linkOutOfStep_.store(true, std::memory_order_release);
        throw;
    }

    TBufferStream& in = *ReceiveBuffer;
    if (in.Length < 3 || std::memcmp(in.Buffer, kLlcReply, 3) != 0) Incorrect();
    in.Position = 3;
    if (Host().IsTraceDLMS()) {
        const size_t n = static_cast<size_t>(in.Length);
        std::string line = HexTraceLine("DLMS <-", in.Buffer, n);
        if (replySecret_) MaskTraceBytes(line, kPrefix, apdu::GetReplyValueStart(in.Buffer, n), n);
        Trace(line);
    }
    const uint8_t reply = in.GetByte();
    if (reply == apdu::kConfirmedServiceError) RaiseConfirmedServiceError();
    if (reply == apdu::kExceptionResponse) RaiseExceptionResponse();
    switch (tag) {
    case apdu::kAARQ:
        if (reply != apdu::kAARE) Incorrect();
        ParseAare();
        break;
    case apdu::kRLRQ:
        if (reply != apdu::kRLRE) Incorrect();
        break;
    default:
        if (reply != tag + 4) Incorrect();
        break;
    }
}

void TDLMS::SendApdu(int32_t length) {
    THDLC& link = *HDLC;
    const uint8_t* apdu = SendBuffer->Buffer;
    RequestSent = false;
    int32_t position = 0;
    while (position < length) {
        const int budget = AttemptCount(Profile->RepeateAttempts);
        int unacknowledged = 0;
        RepeatAttempts(
            budget,
            [&] {
                for (;;) {
                    Stamp();
                    const int32_t m = link.MaxInfoTx.load();
                    if (m < 1) Incorrect();
                    const int32_t rest = length - position;
                    const bool segment = rest > m;
                    const int32_t n = segment ? m : rest;
                    if (!segment) RequestSent = true;
                    link.SendFrame(hdlc::kCtrlI, apdu + position, segment, n);
                    link.Receive();
                    const uint8_t type = link.FrameType;
                    if (segment ? type != hdlc::kTypeRR : (type != hdlc::kTypeI && type != hdlc::kTypeRR))
                        Incorrect();
                    if (link.RxNR == link.AcknowledgingNR()) {
                        position += n;
                        return;
                    }
                    // Not acknowledged yet: the same segment again with the same
                    // N(S). A meter that never acknowledges is a wrong answer.
                    link.SendSequence = (link.SendSequence - 1) & 7;
                    if (++unacknowledged >= budget) Incorrect();
                }
            },
            [&](const Exception& e) {
                // A meter that refused the frame (FRMR, DM) answers the same again.
                const bool refused = link.FrameType == hdlc::kTypeFRMR || link.FrameType == hdlc::kTypeDM;
                return !link.ConnectionLost.load(std::memory_order_acquire) &&
                       !(refused && e.Kind() == TErrorKind::IncorrectReply);
            },
            [&](const Exception& e, int next, int attempts) {
                link.SendSequence = (link.SendSequence - 1) & 7;
                NoteLinkRepeat(e, next, attempts);
            });
    }
}

void TDLMS::NoteLinkRepeat(const Exception& e, int next, int attempts) {
    HDLC->RepeatCount.fetch_add(1);
    if (Host().IsTraceDLMS() || Host().IsTraceHDLC())
        Trace(FailureTraceLine(txt::HDLCError, e.Message(), txt::Repeate, next, attempts));
}

void TDLMS::CollectReply() {
    THDLC& link = *HDLC;
    TBufferStream& in = *ReceiveBuffer;
    in.Length = 0;
    in.Position = 0;
    const int32_t limit = std::min(std::clamp(ClientMaxReceivePdu, 0, 0xFFFF) + kLlcLength, in.Capacity);
    bool last = false;
    for (;;) {
        if (link.FrameType == hdlc::kTypeI) {
            // A reply longer than the client's maximum PDU is refused, not cut.
            if (link.InfoLength > limit - in.Length) Incorrect();
            std::memcpy(in.Buffer + in.Length, link.ReceivedBytes() + link.InfoStart, static_cast<size_t>(link.InfoLength));
            in.Length += link.InfoLength;
            if (!link.Segmented) last = true;
        }
        bool complete = false;
        RepeatAttempts(
            Profile->RepeateAttempts,
            [&] {
                Stamp();
                link.SendFrame(hdlc::kCtrlRR, nullptr, false, 0);
                link.Receive(last);
                if (last && link.FrameType == hdlc::kTypeRR) {
                    complete = true;
                    return;
                }
                if (!last && link.FrameType == hdlc::kTypeI) return;
                Incorrect();
            },
            [&](const Exception&) { return !link.ConnectionLost.load(std::memory_order_acquire); },
            [&](const Exception& e, int next, int attempts) { NoteLinkRepeat(e, next, attempts); });
        if (complete) return;
    }
}

void TDLMS::ParseAare() {
    TBufferStream& in = *ReceiveBuffer;
    apdu::TAareExtras extras;
    const apdu::TAareOutcome outcome =
        apdu::ParseAare(in.Buffer + in.Position, static_cast<size_t>(in.Length - in.Position), AarqInfo, AareInfo, extras);
    std::memcpy(ServerChallenge, extras.ServerChallenge, sizeof ServerChallenge);
    ServerChallengeLength = extras.ServerChallengeLength;
    if (outcome == apdu::TAareOutcome::Malformed) {
        AssociationState = kNotAssociated;
        AarqInfo.Result = 1;
        AareInfo.Result = 1;
        Incorrect();
    }
    if (outcome == apdu::TAareOutcome::Rejected) {
        AssociationState = kNotAssociated;
        AarqInfo.Result = 1;
        Raise(txt::AccessError, txt::NoActiveAssociation);
    }
    MaxSendPdu = extras.SendLimit;
    AssociationState = kAssociated;
}

void TDLMS::DecodeObjectList(const std::vector<uint8_t>& bytes, size_t& pos, TDLMSObjectList& list) {
    ::DecodeObjectList(TByteView(bytes), pos, list);
}

// ------------------------------------------------------------------ error texts

void TDLMS::RaiseConfirmedServiceError() {
    TBufferStream& in = *ReceiveBuffer;
    const uint8_t service = in.GetByte();
    const uint8_t choice = in.GetByte();
    const int enumeration = apdu::ServiceErrorChoiceHasEnum(choice) ? in.GetByte() : -1;
    throw Exception(apdu::ConfirmedServiceErrorText(service, choice, enumeration));
}

void TDLMS::RaiseExceptionResponse() {
    TBufferStream& in = *ReceiveBuffer;
    const uint8_t state = in.GetByte();
    const uint8_t service = in.GetByte();
    throw Exception(apdu::ExceptionResponseText(state, service));
}

void TDLMS::CheckDataAccessResult(uint8_t choice, uint8_t code) {
    if (choice != 1) Incorrect();
    if (code != 0) throw Exception(apdu::DataAccessResultText(code));
}

// ------------------------------------------------------------------ services

uint8_t TDLMS::NextInvokeId() {
    InvokeId = static_cast<uint8_t>(((InvokeId + 1) & 0x0F) | 0x80);
    return InvokeId;
}

uint32_t TDLMS::GetRawLength() {
    TBufferStream& in = *ReceiveBuffer;
    const uint8_t b = in.GetByte();
    if (b <= 0x80) return b;
    const int count = b - 0x80;
    if (count > 4) Incorrect();
    uint32_t n = 0;
    for (int k = 0; k < count; ++k) n = (n << 8) | in.GetByte();
    return n;
}

void TDLMS::TakeBytes(std::vector<uint8_t>& out, uint32_t n) {
    TBufferStream& in = *ReceiveBuffer;
    if (n > static_cast<uint32_t>(in.Length - in.Position)) Incorrect();
    out.insert(out.end(), in.Buffer + in.Position, in.Buffer + in.Position + n);
    in.Position += static_cast<int32_t>(n);
}

bool TDLMS::CallsForReconnect(const Exception& e) {
    return e.Kind() == TErrorKind::Timeout || e.Kind() == TErrorKind::NoAssociation ||
           e.Kind() == TErrorKind::IncorrectReply;
}

void TDLMS::Reconnect(const std::string& message) {
    RetryCount.fetch_add(1);
    if (Host().IsTraceDLMS())
        Trace(FailureTraceLine(txt::DLMSError, message, txt::Reconnect));
    try {
        Disconnect();
    } catch (const Exception& e) {
        if (e.IsAbort()) throw Exception::Abort();
    }
    Connect();
}

template <class Attempt, class MayRepeat>
void TDLMS::RunItem(std::vector<uint8_t>& result, Attempt attempt, MayRepeat mayRepeat) {
    const size_t mark = result.size();
    int retries = 2;
    for (;;) {
        try {
            attempt();
            return;
        } catch (const Exception& e) {
            // What a failed attempt appended never stays: later items keep their
            // places, and the room a long transfer took is given back.
            result.resize(mark);
            if (result.capacity() - mark > kKeptRoom) result.shrink_to_fit();
            if (e.IsAbort()) throw Exception::Abort();
            if (retries == 2 && CallsForReconnect(e) && mayRepeat()) {
                retries = 1;
                Reconnect(e.Message());
                continue;
            }
            apdu::AppendErrorRecord(result, e.Message());
            return;
        }
    }
}

namespace {
// An entry must be one value: never empty, never the program's error record.
void CheckEntry(const std::vector<uint8_t>& result, size_t start) {
    if (result.size() == start || result[start] == apdu::kErrorRecordTag) Incorrect();
}
}  // namespace

void TDLMS::Get(std::vector<TDLMSReadWriteObject>& list, std::vector<uint8_t>& result) {
    if (IsAlive() < 1 || LinkOutOfStep()) Connect();
    if (list.empty()) Raise(txt::GetError, txt::NullRequest);
    result.clear();
    EncodeLength(result, static_cast<uint32_t>(list.size()));
    for (TDLMSReadWriteObject& item : list) {
        item.Data.clear();
        RunItem(result, [&] { GetItem(item, result); }, [] { return true; });
    }
}

void TDLMS::GetItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result) {
    TBufferStream& out = *SendBuffer;
    TBufferStream& in = *ReceiveBuffer;
    const size_t start = result.size();
    uint32_t block = 0;
    uint64_t transferred = 0;
    // A password or key read from the meter never shows in a trace.
    const bool secret = item.Secret;
    out.Position = kHeader;
    out.PutByte(0x01);  // get-request-normal
    const uint8_t id = NextInvokeId();
    out.PutByte(id);
    out.PutWord(item.ClassId);
    out.PutBytes(item.LogicalName.data(), 6);
    out.PutByte(item.Index);
    if (item.AccessSelection.empty()) {
        out.PutByte(0x00);
    } else {
        out.PutByte(0x01);
        out.PutVector(item.AccessSelection);
    }
    replySecret_ = secret;
    Exchange(apdu::kGetRequest, out.Position);
    for (;;) {
        transferred += static_cast<uint64_t>(in.Length);
        if (transferred > MaxTransferSize) Raise(txt::BufferError, txt::Overflow);
        bool lastBlock = true;
        const uint8_t choice = in.GetByte();
        if (choice == 0x01) {  // get-response-normal
            if (in.GetByte() != id) Incorrect();
            const uint8_t r = in.GetByte();
            if (r != 0) CheckDataAccessResult(r, in.GetByte());
            if (block != 0) Incorrect();  // a block transfer ends with its last block
            TakeBytes(result, static_cast<uint32_t>(in.Length - in.Position));
        } else if (choice == 0x02) {  // get-response-with-datablock
            if (in.GetByte() != id) Incorrect();
            lastBlock = in.GetByte() != 0;
            ++block;
            if (in.GetDWord() != block) Incorrect();
            const uint8_t r = in.GetByte();
            if (r != 0) CheckDataAccessResult(r, in.GetByte());
            TakeBytes(result, GetRawLength());
            if (block == 1 && !lastBlock) ReserveAnnounced(result, start);
        } else {
            Incorrect();
        }
        if (lastBlock) break;
        out.Position = kHeader;
        out.PutByte(0x02);  // get-request-next
        out.PutByte(id);
        out.PutDWord(block);
        replySecret_ = secret;
        Exchange(apdu::kGetRequest, out.Position);
    }
    CheckEntry(result, start);
    // A value is one A-XDR value: bytes a meter sends after it are no part of
    // it, and would shift every later entry and go back with a write.
    size_t end = 0;
    const TByteView value(result.data() + start, result.size() - start);
    if (SkipValue(value, end) && end < value.size()) {
        const size_t dropped = value.size() - end;
        result.resize(start + end);
        if (Host().IsTraceDLMS()) Trace("DLMS -- " + std::to_string(dropped) + " bytes after the value dropped");
    }
}

void TDLMS::ReserveAnnounced(std::vector<uint8_t>& result, size_t start) const {
    // The head of a value in blocks often tells its whole size (a string's
    // length, a profile's rows of one size): room for it at once spares the
    // copies, and the second buffer, of a result that grows block by block.
    const uint64_t announced =
        AnnouncedValueSize(TByteView(result.data() + start, result.size() - start));
    const uint64_t room = std::min(announced, MaxTransferSize);
    if (start + room > result.capacity()) result.reserve(start + static_cast<size_t>(room));
}

// The request side of SET and ACTION: the whole value in one request when it
// fits the negotiated PDU size, else in blocks numbered from 1.
struct TDLMS::TBlockState {
    uint8_t NormalType, FirstBlockType, BlockType;
    uint32_t Block = 1;
    bool BlockTransfer = false;
    bool LastSent = false;
    size_t Sent = 0;
    uint8_t Id = 0;
};

void TDLMS::SendNextBlock(uint8_t tag, const TDLMSReadWriteObject& item, TBlockState& s) {
    TBufferStream& out = *SendBuffer;
    const size_t d = item.Data.size();
    const int32_t m = MaxSendPdu;
    const TTextKey& head = tag == apdu::kSetRequest ? txt::SetError : txt::ActionError;
    if (d > kMaxItemData) Raise(head, txt::Overflow);
    out.Position = kHeader;
    int32_t p;
    // Where this request carries the item's data.
    int32_t dataAt = 0;
    size_t dataLength = 0;
    if (!s.BlockTransfer) {
        s.Id = NextInvokeId();
        out.PutByte(s.NormalType);
        out.PutByte(s.Id);
        out.PutWord(item.ClassId);
        out.PutBytes(item.LogicalName.data(), 6);
        out.PutByte(item.Index);
        if (tag == apdu::kSetRequest) {
            if (item.AccessSelection.empty()) {
                out.PutByte(0x00);
            } else {
                out.PutByte(0x01);
                out.PutVector(item.AccessSelection);
            }
        }
        p = out.Position;
        if (p + static_cast<int64_t>(d) <= m) {
            s.LastSent = true;
            dataAt = out.Position;
            dataLength = d;
            out.PutBytes(item.Data.data(), static_cast<int32_t>(d));
            s.Sent = d;
        } else {
            s.BlockTransfer = true;
            out.Buffer[kHeader] = s.FirstBlockType;
        }
    } else {
        out.PutByte(s.BlockType);
        out.PutByte(s.Id);
        p = out.Position;
    }
    if (s.BlockTransfer) {
        const int64_t rest = static_cast<int64_t>(d - s.Sent);
        int64_t c;
        if (p + rest + 8 <= m) {
            out.PutByte(0x01);
            c = rest;
            s.LastSent = true;
        } else {
            out.PutByte(0x00);
            c = static_cast<int64_t>(m) - p - 8;
        }
        // A block must carry data; nothing is ever sent cut to a wrapped size.
        if (c < 1) Raise(head, txt::PDUSizeTooShort);
        out.PutDWord(s.Block);
        PutAxdrLength(out, static_cast<uint32_t>(c));
        dataAt = out.Position;
        dataLength = static_cast<size_t>(c);
        out.PutBytes(item.Data.data() + s.Sent, static_cast<int32_t>(c));
        s.Sent += static_cast<size_t>(c);
    }
    // A password or key written to the meter never shows in a trace.
    if (tag == apdu::kSetRequest && dataLength > 0 && item.Secret) {
        secretBegin_ = out.Buffer + dataAt;
        secretEnd_ = secretBegin_ + dataLength;
    }
    Exchange(tag, out.Position);
}

void TDLMS::Set(const std::vector<TDLMSReadWriteObject>& list, std::vector<uint8_t>& result) {
    if (IsAlive() < 1 || LinkOutOfStep()) Connect();
    if (list.empty()) Raise(txt::SetError, txt::NullRequest);
    result.clear();
    EncodeLength(result, static_cast<uint32_t>(list.size()));
    for (const TDLMSReadWriteObject& item : list)
        RunItem(result, [&] { SetItem(item, result); }, [] { return true; });
}

void TDLMS::SetItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result) {
    TBufferStream& in = *ReceiveBuffer;
    TBlockState s{0x01, 0x02, 0x03};
    for (;;) {
        SendNextBlock(apdu::kSetRequest, item, s);
        const uint8_t choice = in.GetByte();
        if (choice == 0x01) {  // set-response-normal
            if (s.BlockTransfer) Incorrect();
            if (in.GetByte() != s.Id) Incorrect();
            const uint8_t r = in.GetByte();
            if (r != 0) CheckDataAccessResult(1, r);
            if (in.Position != in.Length) Incorrect();
            result.push_back(0x00);
        } else if (choice == 0x02) {  // set-response-datablock
            if (!s.BlockTransfer || s.LastSent) Incorrect();
            if (in.GetByte() != s.Id) Incorrect();
            if (in.GetDWord() != s.Block) Incorrect();
            ++s.Block;
        } else if (choice == 0x03) {  // set-response-last-datablock
            if (in.GetByte() != s.Id) Incorrect();
            const uint8_t r = in.GetByte();
            if (r != 0) CheckDataAccessResult(1, r);
            if (in.GetDWord() != s.Block) Incorrect();
            if (!s.BlockTransfer || !s.LastSent) Incorrect();
            result.push_back(0x00);
        } else {
            Incorrect();
        }
        if (s.LastSent) return;
    }
}

void TDLMS::Action(const std::vector<TDLMSReadWriteObject>& list, std::vector<uint8_t>& result) {
    if (IsAlive() < 1 || LinkOutOfStep()) Connect();
    if (list.empty()) Raise(txt::ActionError, txt::NullRequest);
    result.clear();
    EncodeLength(result, static_cast<uint32_t>(list.size()));
    for (const TDLMSReadWriteObject& item : list) {
        bool mayHaveRun = false;
        // A method must never run twice: once its whole request went out, a
        // failure is not repeated.
        RunItem(result, [&] { ActionItem(item, result, mayHaveRun); }, [&] { return !mayHaveRun; });
    }
}

void TDLMS::ActionItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result, bool& mayHaveRun) {
    TBufferStream& out = *SendBuffer;
    TBufferStream& in = *ReceiveBuffer;
    const size_t start = result.size();
    TBlockState s{0x01, 0x04, 0x06};
    uint32_t replyBlock = 0;
    uint64_t transferred = 0;
    bool requestDone = false;
    for (;;) {
        if (!s.LastSent) {
            try {
                SendNextBlock(apdu::kActionRequest, item, s);
            } catch (...) {
                mayHaveRun = s.LastSent && RequestSent;
                throw;
            }
            if (s.LastSent) requestDone = mayHaveRun = true;
        } else {
            out.Position = kHeader;
            out.PutByte(0x02);  // action-request-next-pblock
            out.PutByte(s.Id);
            out.PutDWord(replyBlock);
            Exchange(apdu::kActionRequest, out.Position);
        }
        transferred += static_cast<uint64_t>(in.Length);
        if (transferred > MaxTransferSize) Raise(txt::BufferError, txt::Overflow);
        bool replyComplete = true;
        const uint8_t choice = in.GetByte();
        if (choice == 0x01) {  // action-response-normal
            if (s.BlockTransfer || replyBlock != 0) Incorrect();
            if (in.GetByte() != s.Id) Incorrect();
            const uint8_t r = in.GetByte();
            if (r != 0) CheckDataAccessResult(1, r);
            const uint8_t present = in.GetByte();
            if (present == 0x01) {
                const uint8_t returnChoice = in.GetByte();
                if (returnChoice == 0x00) {
                    const size_t at = result.size();
                    TakeBytes(result, static_cast<uint32_t>(in.Length - in.Position));
                    if (result.size() == at) result.push_back(0x00);
                } else if (returnChoice == 0x01) {
                    const uint8_t code = in.GetByte();
                    if (code != 0) CheckDataAccessResult(1, code);
                    result.push_back(0x00);
                } else {
                    Incorrect();
                }
            } else if (present == 0x00) {
                result.push_back(0x00);
            } else {
                Incorrect();
            }
        } else if (choice == 0x02) {  // action-response-with-pblock
            if (!requestDone) Incorrect();
            if (in.GetByte() != s.Id) Incorrect();
            replyComplete = in.GetByte() != 0;
            ++replyBlock;
            if (in.GetDWord() != replyBlock) Incorrect();
            TakeBytes(result, GetRawLength());
        } else if (choice == 0x04) {  // action-response-next-pblock
            if (!s.BlockTransfer || s.LastSent) Incorrect();
            if (in.GetByte() != s.Id) Incorrect();
            if (in.GetDWord() != s.Block) Incorrect();
            ++s.Block;
        } else {
            Incorrect();
        }
        if (requestDone && replyComplete) break;
    }
    // A method that returns nothing in parameter blocks reads as one that
    // returns nothing: the entry 00, so that later entries keep their places.
    if (result.size() == start) result.push_back(0x00);
    CheckEntry(result, start);
}
