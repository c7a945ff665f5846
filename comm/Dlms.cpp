/*
 * Drives a DLMS client association over an HDLC link. The constructor picks a TCP, Tiben or serial
 * port from the profile. Connect sends SNRM and then an AARQ. Get, Set and Action pass each list
 * item through RunItem, which repeats a failed item at most once, after a reconnect. Every request
 * goes through Exchange: it frames the APDU behind the LLC bytes in SendBuffer, sends it, receives
 * the reply into ReceiveBuffer and checks the reply tag. Association records are copied under a
 * mutex for other readers, while counters, the activity time and the abort flag are atomics.
 */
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
constexpr int32_t kHeader = apdu::kRequestHeader;  // LLC header and tag
// The maximum PDU sizes count the xDLMS APDU only, not the LLC header before it.
constexpr int32_t kLlcLength = 3;
// Room a result vector may keep beyond its entries after a failed item.
constexpr size_t kKeptRoom = size_t{1} << 20;

[[noreturn]] void Incorrect() { Raise(txt::ResponseError, txt::Incorrect); }

// The millisecond tick is cut to 32 bits and wraps after about 49.7 days; IsAlive subtracts in
// unsigned arithmetic, so an idle time that spans the wrap still comes out right.
uint32_t TickCount() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// TCP media wins over UseTibenPorts; only when neither applies is a serial port made.
std::unique_ptr<TZPort> MakePort(const TProfileSettings& p) {
    if (p.CommunicationMedia == kMediaTcp) return std::make_unique<TZTcpPort>();
    if (p.UseTibenPorts) return std::make_unique<TZTibenPort>();
    return std::make_unique<TZComPort>();
}

// The meter profile frees its client through this: the link's stop request
// cleared, the link closed (DISC, the mode E break, the port), the client deleted.
void ReleaseClient(TDLMS* client) noexcept {
    // Link errors are swallowed so that the delete below always runs; the function is noexcept.
    try {
        client->HDLC->SetAbort(false);
        client->HDLC->Disconnect();
    } catch (...) {
    }
    delete client;
}

// Atomic so SetDLMSRelease can swap the function while TDLMSRelease reads it; it starts as
// ReleaseClient.
std::atomic<TDLMSReleaseFunction> gDLMSRelease{&ReleaseClient};

}  // namespace

// ------------------------------------------------------------------ release

TDLMSReleaseFunction SetDLMSRelease(TDLMSReleaseFunction release) {
    // Returns the previous function so a caller can put it back; installing null makes
    // TDLMSRelease report instead of freeing.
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
    // Stamped first so that LastActivity holds a real tick before any exchange.
    Stamp();
    Port = MakePort(*profile);
    HDLC = std::make_unique<THDLC>(profile, Port.get());
    // The hook refreshes LastActivity each time the link invokes it, so traffic within one long
    // exchange keeps IsAlive from reading it as idle.
    HDLC->SetFrameHook([this] { Stamp(); });
    // Room for the longest reply the client can propose (a 16-bit size).
    ReceiveBuffer = std::make_unique<TBufferStream>(std::clamp(profile->CosemRxBufSize, 0, 0xFFFF) + kLlcLength);
    // A negative CosemTxBufSize yields a buffer of capacity 0, and any write to it overflows.
    SendBuffer = std::make_unique<TBufferStream>(profile->CosemTxBufSize);
    AarqInfo.Reset();
    AareInfo.Reset();
    // Publishes the reset records so readers see empty records before the first association.
    PublishAssociation();
    AssociationState = kNotAssociated;
    ClientMaxReceivePdu = profile->CosemRxBufSize;
    MaxSendPdu = static_cast<uint16_t>(std::clamp(profile->CosemTxBufSize, 0, 0xFFFF));
}

TDLMS::~TDLMS() {
    // The link was built with a raw pointer to Port, so the link is torn down before the port.
    SendBuffer.reset();
    ReceiveBuffer.reset();
    HDLC.reset();
    Port.reset();
    // Runs on the window thread too: the host posts it, never blocks.
    Host().SignalActivity(Activity::Clear);
}

void TDLMS::SetAbort(bool flag) {
    // Both flags are set so that a wait inside the link sees the stop as well as this client does.
    AbortRequested.store(flag, std::memory_order_release);
    if (HDLC) HDLC->SetAbort(flag);
}

void TDLMS::ThrowIfAborted() const {
    if (IsAborted() || HDLC->IsAborted()) throw Exception::Abort();
}

void TDLMS::PublishAssociation() {
    // Readers on other threads get these copies, never AarqInfo or AareInfo while Exchange is
    // editing them.
    std::lock_guard<std::mutex> lock(recordsMutex_);
    shownAarq_ = AarqInfo;
    shownAare_ = AareInfo;
}

void TDLMS::AssociationRecords(TAssociationParams& request, TAssociationParams& response) const {
    std::lock_guard<std::mutex> lock(recordsMutex_);
    request = shownAarq_;
    response = shownAare_;
}

TAssociationSnapshot TDLMS::AssociationSnapshot() const {
    // Each field is loaded on its own, not under one lock, so the values may come from slightly
    // different moments.
    TAssociationSnapshot s;
    s.Alive = IsAlive();
    AssociationRecords(s.Request, s.Response);
    if (const THDLC* link = HDLC.get()) {
        s.SentClient = link->SentClient.load(std::memory_order_acquire);
        s.SentServerUpper = link->SentServerUpper.load(std::memory_order_acquire);
        s.SentServerLower = link->SentServerLower.load(std::memory_order_acquire);
        s.ReceivedClient = link->LastClient.load(std::memory_order_acquire);
        s.ReceivedServerUpper = link->LastServerUpper.load(std::memory_order_acquire);
        s.ReceivedServerLower = link->LastServerLower.load(std::memory_order_acquire);
        s.ProposedMaxInfoTx = link->ProposedMaxInfoTx.load(std::memory_order_acquire);
        s.ProposedMaxInfoRx = link->ProposedMaxInfoRx.load(std::memory_order_acquire);
        s.PeerMaxInfoTx = link->PeerMaxInfoTx.load(std::memory_order_acquire);
        s.PeerMaxInfoRx = link->PeerMaxInfoRx.load(std::memory_order_acquire);
    }
    return s;
}

TClientCounters TDLMS::Counters() const {
    TClientCounters c;
    c.RetryCount = RetryCount.load(std::memory_order_acquire);
    if (HDLC) {
        c.HasLink = true;
        c.RepeatCount = HDLC->RepeatCount.load(std::memory_order_acquire);
    }
    return c;
}

void TDLMS::ResetCounters() {
    RetryCount.store(0, std::memory_order_release);
    if (HDLC) HDLC->RepeatCount.store(0, std::memory_order_release);
}

void TDLMS::RebindSettings(TProfileSettings* profile) {
    Profile = profile;
    if (HDLC) HDLC->SetSettings(profile);
}

void TDLMS::Stamp() { LastActivity.store(TickCount(), std::memory_order_release); }

void TDLMS::Trace(const std::string& line) const { Host().ReportMessage(line, clWindow, kLogKindNormal); }

void TDLMS::Delay(uint32_t ms) {
    // Zero returns without any abort check; otherwise the sleep is skipped when already stopped,
    // yet the abort is still thrown.
    if (ms == 0) return;
    if (!IsAborted()) Port->SleepAbortable(static_cast<int32_t>(std::min<uint32_t>(ms, INT32_MAX)));
    ThrowIfAborted();
}

int TDLMS::IsAlive() const {
    // -1 means no usable link; 1 means the idle time is within InactivityTimeout, and 0 means it
    // is past it. Example: limit 120000 with 5000 idle gives 1. A negative limit always gives 0,
    // never 1.
    if (!Port || !Port->IsOpen() || (HDLC && HDLC->ConnectionLost.load(std::memory_order_acquire))) return -1;
    const uint32_t idle = TickCount() - LastActivity.load(std::memory_order_acquire);
    const int32_t limit = Profile->InactivityTimeout;
    return limit >= 0 && idle <= static_cast<uint32_t>(limit) ? 1 : 0;
}

int TDLMS::Random(int bound) {
    uint16_t value = 0;
    // Loops until getrandom fills both bytes.
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
    // Scales a 16-bit value into 0..bound-1 without division: for bound 256, 0xFFFF gives
    // (65535*256)>>16 = 255. A negative bound gives 0.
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
    // Waits DiscToNDMTimeout before opening; a negative setting means no wait.
    Delay(static_cast<uint32_t>(std::max(p.DiscToNDMTimeout, 0)));
    Stamp();
    HDLC->Open();
    HDLC->Command(hdlc::kCtrlSNRM, hdlc::kExpectUA);
    // ParseAare, reached through Exchange, is what finally marks the client associated.
    Exchange(apdu::kAARQ, 0);
}

void TDLMS::Disconnect() {
    bool aborted = false;
    // The RLRQ is sent only over a live link that is in step. Any failure other than an abort is
    // dropped, so the link is always closed below.
    if (IsAlive() > 0 && !LinkOutOfStep()) {
        try {
            Exchange(apdu::kRLRQ, 0);
        } catch (const Exception& e) {
            aborted = e.IsAbort();
        }
    }
    HDLC->Disconnect();
    linkOutOfStep_.store(false, std::memory_order_release);
    // The abort is raised only after the link has been closed and the step flag cleared.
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

// Builds the request in SendBuffer from offset 0, sends it, waits for the reply in ReceiveBuffer
// and checks it. For Get, Set and Action the body is already in place past kHeader, and end marks
// where it stops.
void TDLMS::Exchange(uint8_t tag, int32_t end) {
    // The guard clears every secret pointer on each way out of Exchange, including throws, so no
    // mask leaks into the next exchange.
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
    // Taken before the switch, because the AARQ and RLRQ cases reset the state that it reads.
    const bool associated = AssociationState == kAssociated && AareInfo.Result == 0;

    switch (tag) {
    case apdu::kAARQ: {
        const TProfileSettings& p = *Profile;
        // The results are set to 1 before sending, so a failed exchange leaves no association
        // behind.
        AssociationState = kNotAssociated;
        AarqInfo.Result = 1;
        AareInfo.Result = 1;
        MaxSendPdu = static_cast<uint16_t>(std::clamp(p.CosemTxBufSize, 0, 0xFFFF));
        AareInfo.MaxPDU = MaxSendPdu;
        ClientMaxReceivePdu = p.CosemRxBufSize;
        uint8_t challenge[16] = {};
        // The challenge stays all zero unless a high mechanism is configured.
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
        // The offset of the body lets the secret range found inside it be turned into addresses
        // inside SendBuffer.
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
        // Read and Write requests are always refused, after the association check.
        if (!associated) Raise(txt::AccessError, txt::NoActiveAssociation);
        Raise(txt::RequestError, txt::UnsupportedDLMSCommand);
    case apdu::kGetRequest:
    case apdu::kSetRequest:
    case apdu::kActionRequest:
        if (!associated) Raise(txt::AccessError, txt::NoActiveAssociation);
        // PutRequest wrote the body starting at kHeader, past the bytes written above, so Position
        // jumps to its end instead of writing again.
        if (end > 0) out.Position = end;
        break;
    default:
        Raise(txt::RequestError, txt::UnknownDLMSCommand);
    }

    // Publishes the reset records while the exchange runs; Publisher publishes again once it ends.
    if (publisher.client) PublishAssociation();
    const int32_t length = out.Position;
    constexpr size_t kPrefix = 7;  // "DLMS ->", "DLMS <-"
    if (secretBegin_) HDLC->SetTraceSecret(secretBegin_, secretEnd_);
    if (replySecret_) HDLC->SetReceiveSecret(&apdu::GetReplyValueStart);
    if (Host().IsTraceDLMS()) {
        std::string line = HexTraceLine("DLMS ->", out.Buffer, static_cast<size_t>(length));
        // The mask covers trace columns that match the secret bytes' offsets from the start of the
        // buffer.
        if (secretBegin_)
            MaskTraceBytes(line, kPrefix, static_cast<size_t>(secretBegin_ - out.Buffer),
                           static_cast<size_t>(secretEnd_ - out.Buffer));
        Trace(line);
    }
    // Checked after the request is built but before anything is sent.
    if (!IsHdlcStart(Profile->StartProtocol)) Raise(txt::HDLCError, txt::WrongStartProtocol);

    TBufferStream& in = *ReceiveBuffer;
    try {
        HDLC->SendApdu(out.Buffer, length);
        // Length and Position are reset so that nothing from the last reply is read as part of
        // this one.
        in.Length = 0;
        in.Position = 0;
        // A reply longer than the client's maximum PDU is refused, not cut.
        const int32_t limit = std::min(std::clamp(ClientMaxReceivePdu, 0, 0xFFFF) + kLlcLength, in.Capacity);
        HDLC->ReceiveApdu(in.Buffer, limit, in.Length);
    } catch (const Exception& e) {
        // Stopped in the middle of the exchange: the meter may still be
        // sending the reply, and its sequence numbers no longer match ours.
        if (e.IsAbort()) linkOutOfStep_.store(true, std::memory_order_release);
        throw;
    }

    // A reply shorter than the LLC bytes, or one that begins differently, is refused before its
    // tag is read.
    if (in.Length < 3 || std::memcmp(in.Buffer, kLlcReply, 3) != 0) Incorrect();
    in.Position = 3;
    if (Host().IsTraceDLMS()) {
        const size_t n = static_cast<size_t>(in.Length);
        std::string line = HexTraceLine("DLMS <-", in.Buffer, n);
        if (replySecret_) MaskTraceBytes(line, kPrefix, apdu::GetReplyValueStart(in.Buffer, n), n);
        Trace(line);
    }
    // A reply made only of the LLC bytes fails here, since GetByte is bounded by Length.
    const uint8_t reply = in.GetByte();
    // Error replies raise their own texts, whatever request was sent.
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
        // For Get, Set and Action the reply tag must equal the request tag plus 4.
        if (reply != tag + 4) Incorrect();
        break;
    }
}

void TDLMS::ParseAare() {
    TBufferStream& in = *ReceiveBuffer;
    apdu::TAareExtras extras;
    const apdu::TAareOutcome outcome =
        apdu::ParseAare(in.Buffer + in.Position, static_cast<size_t>(in.Length - in.Position), AarqInfo, AareInfo, extras);
    // The challenge is copied before the outcome is checked, so it is kept even for a reply that
    // is refused.
    std::memcpy(ServerChallenge, extras.ServerChallenge, sizeof ServerChallenge);
    ServerChallengeLength = extras.ServerChallengeLength;
    if (outcome == apdu::TAareOutcome::Malformed) {
        AssociationState = kNotAssociated;
        AarqInfo.Result = 1;
        AareInfo.Result = 1;
        Incorrect();
    }
    // A rejection clears AarqInfo but keeps AareInfo as it was parsed, so the published response
    // still shows the meter's answer.
    if (outcome == apdu::TAareOutcome::Rejected) {
        AssociationState = kNotAssociated;
        AarqInfo.Result = 1;
        Raise(txt::AccessError, txt::NoActiveAssociation);
    }
    // From here on, requests are sized by the limit taken from the meter's answer.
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
    // The enumeration byte is read only for choices that carry one; bounded reads turn a cut-short
    // error reply into Incorrect.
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
    // Only choice 1 is accepted; any other choice makes the reply Incorrect.
    if (choice != 1) Incorrect();
    if (code != 0) throw Exception(apdu::DataAccessResultText(code));
}

// ------------------------------------------------------------------ services

uint8_t TDLMS::NextInvokeId() {
    // Each new request gets the next id, and replies are matched against it.
    InvokeId = apdu::NextInvokeId(InvokeId);
    return InvokeId;
}

int32_t TDLMS::PutRequest(const std::vector<uint8_t>& body) {
    TBufferStream& out = *SendBuffer;
    // The body goes in just past the header that Exchange writes, and the returned end is
    // Exchange's end argument.
    out.Position = kHeader;
    out.PutVector(body);
    return out.Position;
}

bool TDLMS::CallsForReconnect(const Exception& e) {
    // Only these three kinds lead to a reconnect and a second attempt.
    return e.Kind() == TErrorKind::Timeout || e.Kind() == TErrorKind::NoAssociation ||
           e.Kind() == TErrorKind::IncorrectReply;
}

void TDLMS::Reconnect(const std::string& message) {
    // Counted before the attempt, so a reconnect that fails still shows in Counters.
    RetryCount.fetch_add(1);
    if (Host().IsTraceDLMS())
        Trace(FailureTraceLine(txt::DLMSError, message, txt::Reconnect));
    try {
        Disconnect();
    } catch (const Exception& e) {
        // Any failure of the release other than an abort is ignored, so Connect still runs.
        if (e.IsAbort()) throw Exception::Abort();
    }
    Connect();
}

template <class Attempt, class MayRepeat>
void TDLMS::RunItem(std::vector<uint8_t>& result, Attempt attempt, MayRepeat mayRepeat) {
    // The mark is where this item's entry begins; everything after it belongs to the current
    // attempt.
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
            // Example: a failed transfer that grew capacity to 5 MiB past the mark is shrunk,
            // while 512 KiB is kept.
            if (result.capacity() - mark > kKeptRoom) result.shrink_to_fit();
            if (e.IsAbort()) throw Exception::Abort();
            // Only the first failure may reconnect and retry; a second failure, or one where
            // mayRepeat says no, ends in an error record at this item's place.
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
    // Connect runs before the list is checked, so even an empty list can open an association.
    if (IsAlive() < 1 || LinkOutOfStep()) Connect();
    if (list.empty()) Raise(txt::GetError, txt::NullRequest);
    result.clear();
    // The result starts with the item count, then holds one entry for each item in list order.
    EncodeLength(result, static_cast<uint32_t>(list.size()));
    for (TDLMSReadWriteObject& item : list) {
        item.Data.clear();
        RunItem(result, [&] { GetItem(item, result); }, [] { return true; });
    }
}

namespace {
apdu::TItemRef RefOf(const TDLMSReadWriteObject& item) { return {item.ClassId, item.LogicalName.data(), item.Index}; }
void Append(std::vector<uint8_t>& out, apdu::TBytesView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
}  // namespace

apdu::TBytesView TDLMS::Reply() const {
    const TBufferStream& in = *ReceiveBuffer;
    const int32_t end = std::min(in.Length, in.Capacity);
    // Empty once the parser has read past the received bytes, or when nothing was received.
    if (in.Position >= end) return {};
    return apdu::TBytesView(in.Buffer + in.Position, static_cast<size_t>(end - in.Position));
}

void TDLMS::GetItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result) {
    TBufferStream& in = *ReceiveBuffer;
    const size_t start = result.size();
    uint32_t block = 0;
    uint64_t transferred = 0;
    // A password or key read from the meter never shows in a trace.
    const bool secret = item.Secret;
    const uint8_t id = NextInvokeId();
    request_.clear();
    apdu::BuildGetRequest(request_, id, RefOf(item), item.AccessSelection);
    replySecret_ = secret;
    Exchange(apdu::kGetRequest, PutRequest(request_));
    for (;;) {
        // Whole reply lengths, headers included, are counted against MaxTransferSize over all
        // blocks.
        transferred += static_cast<uint64_t>(in.Length);
        if (transferred > MaxTransferSize) Raise(txt::BufferError, txt::Overflow);
        const apdu::TGetResponse r = apdu::ParseGetResponse(Reply());
        if (r.InvokeId != id) Incorrect();
        bool lastBlock = true;
        if (r.Choice == 0x01) {  // get-response-normal
            if (r.Result != 0) CheckDataAccessResult(r.Result, r.Code);
            // A normal reply after blocks have started breaks the transfer, since the transfer
            // must end with its last block.
            if (block != 0) Incorrect();  // a block transfer ends with its last block
            Append(result, r.Data);
        } else {  // get-response-with-datablock
            lastBlock = r.LastBlock;
            ++block;
            // Blocks must arrive numbered 1, 2, 3 and so on, with no gap or repeat.
            if (r.Block != block) Incorrect();
            if (r.Result != 0) CheckDataAccessResult(r.Result, r.Code);
            Append(result, r.Data);
            // Reserved once, after the first block of a transfer that goes on.
            if (block == 1 && !lastBlock) ReserveAnnounced(result, start);
        }
        if (lastBlock) break;
        request_.clear();
        apdu::BuildGetRequestNext(request_, id, block);
        replySecret_ = secret;
        Exchange(apdu::kGetRequest, PutRequest(request_));
    }
    CheckEntry(result, start);
    // A value is one A-XDR value: bytes a meter sends after it are no part of
    // it, and would shift every later entry and go back with a write.
    size_t end = 0;
    const TByteView value(result.data() + start, result.size() - start);
    // Example: if the first value ends after 5 of 7 bytes, the last 2 bytes are dropped. A value
    // SkipValue cannot parse is kept whole.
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
    // Capped so that an announced size from the meter never reserves more than a transfer may
    // carry.
    const uint64_t room = std::min(announced, MaxTransferSize);
    if (start + room > result.capacity()) result.reserve(start + static_cast<size_t>(room));
}

void TDLMS::SendNextBlock(uint8_t tag, const TDLMSReadWriteObject& item, apdu::TDataTransfer& s) {
    // The room left after the header; a buffer smaller than the header gives 0.
    const size_t room = static_cast<size_t>(std::max(SendBuffer->Capacity - kHeader, 0));
    apdu::TSecretRange data;
    apdu::BuildDataRequest(request_, tag, InvokeId, s, RefOf(item), item.AccessSelection, item.Data, MaxSendPdu, room,
                           data);
    const int32_t end = PutRequest(request_);
    // A password or key written to the meter never shows in a trace.
    if (tag == apdu::kSetRequest && data.Length > 0 && item.Secret) {
        secretBegin_ = SendBuffer->Buffer + kHeader + data.Offset;
        secretEnd_ = secretBegin_ + data.Length;
    }
    Exchange(tag, end);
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
    // The transfer state carries the invoke id, the block number and whether the last part went
    // out, from one reply to the next.
    apdu::TDataTransfer s;
    for (;;) {
        SendNextBlock(apdu::kSetRequest, item, s);
        const apdu::TSetResponse r = apdu::ParseSetResponse(Reply());
        if (r.Choice == 0x01) {  // set-response-normal
            if (s.BlockTransfer) Incorrect();
            if (r.InvokeId != s.InvokeId) Incorrect();
            if (r.Result != 0) CheckDataAccessResult(1, r.Result);
            if (r.Trailing != 0) Incorrect();
            result.push_back(0x00);
        } else if (r.Choice == 0x02) {  // set-response-datablock
            // A mid-transfer acknowledgement is refused once the last block has gone out.
            if (!s.BlockTransfer || s.LastSent) Incorrect();
            if (r.InvokeId != s.InvokeId) Incorrect();
            if (r.Block != s.Block) Incorrect();
            ++s.Block;
        } else {  // set-response-last-datablock
            if (r.InvokeId != s.InvokeId) Incorrect();
            if (r.Result != 0) CheckDataAccessResult(1, r.Result);
            if (r.Block != s.Block) Incorrect();
            if (!s.BlockTransfer || !s.LastSent) Incorrect();
            result.push_back(0x00);
        }
        // The loop ends only once the last part has been sent; each earlier acknowledgement leads
        // to the next block.
        if (s.LastSent) return;
    }
}

void TDLMS::Action(const std::vector<TDLMSReadWriteObject>& list, std::vector<uint8_t>& result) {
    if (IsAlive() < 1 || LinkOutOfStep()) Connect();
    if (list.empty()) Raise(txt::ActionError, txt::NullRequest);
    result.clear();
    EncodeLength(result, static_cast<uint32_t>(list.size()));
    for (const TDLMSReadWriteObject& item : list) {
        // Starts false for each item, so a fresh item may still be retried.
        bool mayHaveRun = false;
        // A method must never run twice: once its whole request went out, a
        // failure is not repeated.
        RunItem(result, [&] { ActionItem(item, result, mayHaveRun); }, [&] { return !mayHaveRun; });
    }
}

void TDLMS::ActionItem(const TDLMSReadWriteObject& item, std::vector<uint8_t>& result, bool& mayHaveRun) {
    TBufferStream& in = *ReceiveBuffer;
    const size_t start = result.size();
    apdu::TDataTransfer s;
    uint32_t replyBlock = 0;
    uint64_t transferred = 0;
    bool requestDone = false;
    for (;;) {
        if (!s.LastSent) {
            try {
                SendNextBlock(apdu::kActionRequest, item, s);
            } catch (...) {
                // A failure while sending the last block counts as a possible run only if the link
                // reports the request as sent.
                mayHaveRun = s.LastSent && HDLC->RequestSent();
                throw;
            }
            if (s.LastSent) requestDone = mayHaveRun = true;
        } else {
            // With the request complete, the remaining parameter blocks of the reply are fetched
            // by replyBlock.
            request_.clear();
            apdu::BuildActionRequestNext(request_, s.InvokeId, replyBlock);
            Exchange(apdu::kActionRequest, PutRequest(request_));
        }
        transferred += static_cast<uint64_t>(in.Length);
        if (transferred > MaxTransferSize) Raise(txt::BufferError, txt::Overflow);
        bool replyComplete = true;
        const apdu::TActionResponse r = apdu::ParseActionResponse(Reply());
        if (r.Choice == 0x01) {  // action-response-normal
            if (s.BlockTransfer || replyBlock != 0) Incorrect();
            if (r.InvokeId != s.InvokeId) Incorrect();
            if (r.Result != 0) CheckDataAccessResult(1, r.Result);
            if (r.Return == apdu::TActionResponse::TReturn::Data) {
                Append(result, r.Data);
                // Data with no bytes still leaves a one-byte entry, so later entries keep their
                // places.
                if (r.Data.empty()) result.push_back(0x00);
            } else {
                if (r.Return == apdu::TActionResponse::TReturn::AccessResult && r.Code != 0)
                    CheckDataAccessResult(1, r.Code);
                result.push_back(0x00);
            }
        } else if (r.Choice == 0x02) {  // action-response-with-pblock
            // Reply blocks before the whole request was sent are refused.
            if (!requestDone) Incorrect();
            if (r.InvokeId != s.InvokeId) Incorrect();
            replyComplete = r.LastBlock;
            ++replyBlock;
            if (r.Block != replyBlock) Incorrect();
            Append(result, r.Data);
        } else {  // action-response-next-pblock
            if (!s.BlockTransfer || s.LastSent) Incorrect();
            if (r.InvokeId != s.InvokeId) Incorrect();
            if (r.Block != s.Block) Incorrect();
            ++s.Block;
        }
        // Stops only when the request is fully sent and the reply's last block is in.
        if (requestDone && replyComplete) break;
    }
    // A method that returns nothing in parameter blocks reads as one that
    // returns nothing: the entry 00, so that later entries keep their places.
    if (result.size() == start) result.push_back(0x00);
    CheckEntry(result, start);
}
