/*
 * Runs the HDLC link layer over a TZPort. Open checks the profile, turns it into a port
 * configuration text, opens the port and, for a mode E start on a serial line, signs on first; the
 * sequence counters are reset there and by every SNRM that SendFrame sends. SendFrame numbers and
 * builds a frame and WritePort purges, traces, writes and waits for it to leave; Receive and
 * ReadFrame wait for a whole frame, which ParseFrame checks and leaves in the Rx, Info and Frame
 * fields. Watch records a lost connection, which turns write failures into time-outs and stops
 * Command's repeats.
 */
#include "Hdlc.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Dlms_text.h"
#include "Exception.h"
#include "Hdlc_frame.h"
#include "Host.h"
#include "Profile_settings.h"
#include "Repeat_attempts.h"
#include "Text_codec.h"
#include "Zport.h"

namespace {


// Setting names for RaiseInvalid, looked up like every other text, so the message names the
// refused setting in the active language.
constexpr TTextKey kSerialPortLabel{"ConnectionForm/SerialPortLabelCaption", "Serial Port"};
constexpr TTextKey kIPAddressLabel{"ConnectionForm/IPAddressLabelCaption", "IP-address"};
constexpr TTextKey kMeterSerNumLabel{"ConnectionForm/MeterSerNumLabelCaption", "Meter serial number"};
constexpr TTextKey kHDLCTxBufferLabel{"Frame/HDLCTXBufferSizeText", "HDLC TX buffer size"};
constexpr TTextKey kHDLCRxBufferLabel{"Frame/HDLCRXBufferSizeText", "HDLC RX buffer size"};

// The message reads "Port error: Invalid value - " and the setting's text, e.g. "... - IP-address"
// in the default language.
[[noreturn]] void RaiseInvalid(const TTextKey& setting) {
    throw Exception(JoinCommText(txt::PortError, txt::InvalidValue) + " - " + GetCommText(setting));
}

// A value that goes into a configuration text as one word: no blanks, no
// control characters and no "=" (it would start another key or change one).
bool IsConfigWord(const std::string& value) {
    // Bytes are read unsigned, so bytes above 127 of a UTF-8 name pass; an empty value passes too,
    // and the callers refuse it separately.
    for (unsigned char c : value)
        if (c <= 32 || c == 127 || c == '=') return false;
    return true;
}

// The device address of the mode E sign-on: printable, no "!" (it ends the
// request), at most 32 characters.
bool IsSerialNumber(std::string_view value) {
    // An empty value passes, which makes the request "/?!\r\n" in ModeESignOn.
    if (value.size() > 32) return false;
    for (unsigned char c : value)
        if (c < 32 || c > 126 || c == '!') return false;
    return true;
}

// Serial line number of a "COMn" name for the network serial server: 1..255,
// else 1.
int TibenLineNumber(const std::string& name) {
    // Only "COM" or "com" is accepted as the start: "COM12" gives 12, while "Com3", "COM", "COM0",
    // "COM1x" and "COM256" all give 1; the test inside the loop stops long digit runs before n can
    // overflow.
    if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "com") != 0)) return 1;
    int n = 0;
    for (size_t k = 3; k < name.size(); ++k) {
        if (name[k] < '0' || name[k] > '9') return 1;
        n = n * 10 + (name[k] - '0');
        if (n > 255) return 1;
    }
    return n >= 1 ? n : 1;
}

int BaudOfCharacter(uint8_t z) {
    static constexpr int rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200};
    // z must be '0'..'6', as ModeESignOn checks before calling: '0' gives 300, '5' gives 9600, '6'
    // gives 19200.
    return rates[z - '0'];
}

}  // namespace

THDLC::THDLC(const TProfileSettings* settings, TZPort* port) : Settings(settings), Port(port) {}

void THDLC::SetAbort(bool flag) {
    // The port gets the flag too, so its own waits see the abort as well as the loops here that
    // call ThrowIfAborted.
    AbortRequested.store(flag, std::memory_order_release);
    if (Port) Port->SetAbort(flag);
}

uint16_t THDLC::Fcs16(const uint8_t* data, int32_t count) {
    return hdlc::Fcs16(data, count > 0 ? static_cast<size_t>(count) : 0);
}

const uint8_t* THDLC::ReceivedBytes() const { return Port ? Port->ReceiveBuffer.load(std::memory_order_acquire) : nullptr; }

void THDLC::ThrowIfAborted() const {
    if (IsAborted()) throw Exception::Abort();
}

int32_t THDLC::Watch(int32_t portResult) {
    // The result passes through unchanged; a disconnect is only remembered, and the flag stays set
    // until Open succeeds, making later write failures time-outs, stopping Command's repeats and
    // making Open close the port first.
    if (portResult == kPortDisconnected) ConnectionLost.store(true, std::memory_order_release);
    return portResult;
}

void THDLC::Trace(const std::string& line) const { Host().ReportMessage(line, clWindow, kLogKindNormal); }

// Masking applies only to a trace of the send buffer while a secret range and the sent information
// are known; information byte k sits at frame index sentInfoOffset_ + k and is masked when its
// source address lies in [secretBegin_, secretEnd_). In an n-byte frame, indices n-3 and n-2 hold
// the FCS and n-1 the closing flag.
std::string THDLC::FrameTrace(const char* prefix, const uint8_t* frame, int32_t n) const {
    std::string line = HexTraceLine(prefix, frame, static_cast<size_t>(n));
    if (!secretBegin_ || !sentInfo_ || frame != Port->SendBuffer.load(std::memory_order_relaxed)) return line;
    bool masked = false;
    const size_t prefixLength = std::strlen(prefix);
    for (int32_t k = 0; k < sentInfoLength_; ++k) {
        const uint8_t* source = sentInfo_ + k;
        if (source >= secretBegin_ && source < secretEnd_) {
            const size_t at = static_cast<size_t>(sentInfoOffset_ + k);
            MaskTraceBytes(line, prefixLength, at, at + 1);
            masked = true;
        }
    }
    // The FCS of a frame that carries the secret tells something about it.
    if (masked && n >= 3) MaskTraceBytes(line, prefixLength, static_cast<size_t>(n - 3), static_cast<size_t>(n - 1));
    return line;
}

int32_t THDLC::SendCapacity() const { return Port->SendSize(); }
int32_t THDLC::ReceiveCapacity() const { return Port->ReceiveSize(); }

void THDLC::WaitForPort(Clock::time_point deadline) {
    const auto now = Clock::now();
    if (now >= deadline) return;
    // Rounded up by 1 ms and capped at 100 ms, so the caller's loop rechecks abort and its limits
    // at least every 100 ms: 250.4 ms left waits 100, 0.4 ms left waits 1.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    // The port ends its wait when bytes arrive or the stop flag is set.
    Port->WaitReceive(Port->ReceiveLength.load(std::memory_order_acquire),
                      Port->FrameComplete.load(std::memory_order_acquire),
                      static_cast<int32_t>(std::min<long long>(left, 100)));
}

// An abort already set skips the pause; raiseOnAbort false lets Disconnect go on to close the port
// after an abort.
void THDLC::Sleep(int ms, bool raiseOnAbort) {
    if (!IsAborted() && Port) Port->SleepAbortable(ms);
    if (raiseOnAbort) ThrowIfAborted();
}

void THDLC::WritePort(int32_t n) {
    Host().SignalActivity(Activity::BeforeWrite);
    // The port is purged before every write, and a failed purge ends the write before anything is
    // sent.
    const int32_t purged = Watch(Port->Purge());
    // A lost connection answers nothing any more: that is a read time-out.
    if (purged == kPortDisconnected) Raise(txt::PortError, txt::ReadTimeout);
    if (purged < 0) Raise(txt::PortError, txt::FlushFailed);
    ThrowIfAborted();
    uint8_t* buffer = Port->SendBuffer.load(std::memory_order_acquire);
    if (Host().IsTraceHDLC() && buffer) Trace(FrameTrace("HDLC ->", buffer, n));
    if (Watch(Port->Write(n, nullptr)) != n) RaiseWriteFailed();
    // The bytes get the port's write time-out plus 500 ms to leave, e.g. 1500 ms for 1000; the
    // loop ends early once SendLength reaches 0, and after a time-out SendDone alone decides
    // whether the write failed.
    const auto deadline = Clock::now() + std::chrono::milliseconds(int64_t{Port->GetWriteTimeout()} + 500);
    while (Port->SendLength.load(std::memory_order_acquire) != 0) {
        ThrowIfAborted();
        const auto now = Clock::now();
        if (now > deadline) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        Watch(Port->WaitSent(static_cast<int32_t>(std::min<long long>(left, 100))));
    }
    ThrowIfAborted();
    if (!Port->SendDone.load(std::memory_order_acquire)) RaiseWriteFailed();
    Host().SignalActivity(Activity::AfterWrite);
}

void THDLC::RaiseWriteFailed() const {
    // A write the lost connection took answers nothing, as a silent meter
    // does: the client may try it again over a new connection (as when the
    // loss shows at the purge before the write).
    const bool lost = ConnectionLost.load(std::memory_order_acquire);
    throw Exception(lost ? TErrorKind::Timeout : TErrorKind::Failure, JoinCommText(txt::PortError, txt::WriteFailed));
}

// With parse true an HDLC frame is read and parsed; with parse false a raw mode E message is read
// and left in the port's buffer. The wait ends when the frame is whole (parse) or Poll returns 0
// (raw), when the bytes stop growing for two byte times, or by raising a read time-out.
void THDLC::ReadFrame(bool parse) {
    const auto begin = Clock::now();
    auto grown = begin;
    Host().SignalActivity(Activity::BeforeRead);
    // last is the number of counted bytes seen so far and grown the moment it last changed; 0
    // means nothing has arrived yet.
    int32_t last = 0;
    const int32_t capacity = ReceiveCapacity();
    // One frame may take the response time-out and the time its bytes need on
    // the line at the configured rate (nothing more on TCP and UDP): however
    // slowly a meter drips bytes, the wait ends within that.
    const auto responseTime = std::chrono::milliseconds(int64_t{Port->GetReadTimeout()} + 500);
    for (;;) {
        ThrowIfAborted();
        const int32_t r = Watch(Port->Poll(nullptr));
        const int32_t length = Port->ReceiveLength.load(std::memory_order_acquire);
        const uint8_t* buffer = Port->ReceiveBuffer.load(std::memory_order_acquire);
        // A frame is whole when its format field's length has arrived, on
        // every port kind; the port's own rule decides only for the raw
        // messages of the mode E start.
        if (parse) {
            if (buffer && hdlc::FrameEnd(buffer, length, capacity) != 0) break;
        } else if (r == 0) {
            break;
        }
        // The bytes that count: of a frame, those from its opening flag on
        // (bytes that start no frame count toward nothing); of a raw message,
        // every byte.
        int32_t counted = length;
        int32_t lineBytes = length;
        if (parse) {
            const hdlc::TFrameProgress frame = buffer ? hdlc::FrameProgress(buffer, length) : hdlc::TFrameProgress();
            // counted is length minus frame.Start, and 0 while no frame has started.
            counted = frame.Start < 0 ? 0 : length - frame.Start;
            lineBytes = frame.Bytes;
        }
        const auto now = Clock::now();
        // Only a changed, non-zero count restarts the silence timer, so polls that bring nothing
        // do not extend it.
        if (counted != 0 && counted != last) {
            last = counted;
            grown = now;
        }
        // The limit grows with the bytes on the line: the read time-out plus 500 ms plus the line
        // time of lineBytes, all measured from the start of the read.
        const auto bound = begin + responseTime + std::chrono::milliseconds(Port->GetLineTime(lineBytes));
        const bool waiting = r == kPortNoFrame || (parse && r == 0);
        // With no bytes yet, any port result other than "still waiting" fails at once instead of
        // waiting out the limit.
        if (now > bound || (last == 0 && !waiting)) Raise(txt::PortError, txt::ReadTimeout);
        Clock::time_point deadline = bound;
        if (last != 0) {
            // Silence after the bytes of a frame ends it.
            const auto silence = grown + std::chrono::milliseconds(2 * int64_t{Port->GetByteTime()});
            // With bytes in hand, a result other than waiting ends the loop and leaves the bytes
            // for the parse to judge; with a byte time of 5 ms, 10 ms without growth also ends it.
            if (!waiting || now > silence) break;
            deadline = std::min(deadline, silence);
        }
        WaitForPort(deadline);
    }
    Host().SignalActivity(Activity::BlockReceived);
    const int32_t length = Port->ReceiveLength.load(std::memory_order_acquire);
    const uint8_t* buffer = Port->ReceiveBuffer.load(std::memory_order_acquire);
    const bool trace = Host().IsTraceHDLC() && buffer;
    // With a reply secret to watch, the frame is parsed first so that the trace can hide it;
    // otherwise the bytes are traced before parsing, so a rejected frame still shows in the log.
    if (parse && receiveSecret_ && buffer) {
        ParseSecretReplyFrame(buffer, length, trace);
    } else {
        if (trace) Trace(HexTraceLine("HDLC <-", buffer, static_cast<size_t>(length)));
        // Raw messages stop here; ModeESignOn reads them from the port's buffer.
        if (!parse) return;
        if (!buffer) Raise(txt::PortError, txt::ReadTimeout);
        ParseFrame(buffer, length);
    }
    if (pollCounted_ && Host().IsTraceHDLC())
        Trace("HDLC -- the meter counted the closing poll: N(R)=" + std::to_string(RxNR) + ", V(S)=" +
              std::to_string(sendSequence_) + ", polls counted " + std::to_string(pollsCounted_));
}

void THDLC::ParseSecretReplyFrame(const uint8_t* b, int32_t r, bool trace) {
    // Parsed before it is traced, so that the trace knows which bytes to hide.
    constexpr size_t kPrefix = 7;  // "HDLC <-"
    const size_t n = static_cast<size_t>(std::max(r, 0));
    try {
        ParseFrame(b, r);
    } catch (...) {
        if (trace) {
            std::string line = HexTraceLine("HDLC <-", b, n);
            MaskTraceBytes(line, kPrefix, 0, n);
            Trace(line);
        }
        throw;
    }
    // Index in the frame's information from which on it is secret.
    size_t from = 0;
    const size_t info = InfoLength > 0 && InfoStart != 0 ? static_cast<size_t>(InfoLength) : 0;
    if (info > 0 && FrameType == hdlc::kTypeI) {
        // The next segment of the reply: judged with the reply's first bytes.
        const uint8_t* data = b + InfoStart;
        const size_t copy = std::min(info, sizeof replyHead_ - replyHeadLength_);
        std::memcpy(replyHead_ + replyHeadLength_, data, copy);
        replyHeadLength_ += copy;
        const size_t start = receiveSecret_(replyHead_, replyHeadLength_);
        // A start beyond this segment makes from equal to info, so nothing is masked.
        from = start <= replyOffset_ ? 0 : std::min(start - replyOffset_, info);
        replyOffset_ += info;
    }
    if (!trace) return;
    std::string line = HexTraceLine("HDLC <-", b, n);
    if (from < info) {
        MaskTraceBytes(line, kPrefix, InfoStart + from, InfoStart + info);
        // FrameStart is the format byte and FrameLength counts from there to the end of the FCS,
        // so the FCS sits at FrameStart + FrameLength - 2 and - 1.
        const size_t fcs = static_cast<size_t>(FrameStart) + FrameLength - 2;
        MaskTraceBytes(line, kPrefix, fcs, fcs + 2);
    }
    Trace(line);
}

// The outputs are cleared first, so a raised error leaves no information field from an earlier
// frame. 9 bytes is the smallest frame: flag, format 2, one address byte each way, control, FCS 2,
// flag.
void THDLC::ParseFrame(const uint8_t* b, int32_t r) {
    parsedBuffer_ = b;
    pollCounted_ = false;
    InfoStart = 0;
    InfoLength = 0;
    Segmented = false;
    if (r < 9) Raise(txt::PortError, txt::WrongAnswer);
    const int32_t s = hdlc::OpeningFlag(b, r);
    if (s < 0) Raise(txt::PortError, txt::WrongAnswer);
    const int32_t start = s + 1;
    if (start + 1 >= r) Raise(txt::PortError, txt::WrongAnswer);
    FrameStart = static_cast<uint16_t>(start);
    RxFormat = b[start];
    if ((RxFormat & 0xF0) != hdlc::kFormatType3) Raise(txt::PortError, txt::WrongAnswer);
    Segmented = (RxFormat & hdlc::kFormatSegmented) != 0;
    // The low three format bits and the next byte give the 11-bit length from the format byte to
    // the FCS: 0x01 and 0x02 give 258. The least is 7: format 2, two address bytes, control, FCS
    // 2.
    const int32_t length = ((RxFormat & 0x07) << 8) | b[start + 1];
    FrameLength = static_cast<uint16_t>(length);
    if (length < 7) Raise(txt::PortError, txt::WrongAnswer);
    const int32_t end = start + length;  // closing flag
    if (end >= r || b[end] != hdlc::kFlag) Raise(txt::PortError, txt::WrongAnswer);
    const int32_t fcsAt = end - 2;

    // Destination: the client address, one byte.
    int32_t i = start + 2;
    // Bit 0 set marks the last address byte, and the value is the byte shifted right: 0x21 is
    // client 16.
    if ((b[i] & 1) == 0) Raise(txt::PortError, txt::WrongAnswer);
    RxClient = static_cast<uint16_t>(b[i] >> 1);
    ++i;
    // Source: the server address, 1, 2 or 4 bytes.
    const uint8_t b1 = b[i];
    // For a one-byte server address the lower address is taken from the settings, so only the
    // upper one is really compared below. In four bytes each half spans two 7-bit bytes: 0x00 0x02
    // 0x00 0x23 give upper 1 and lower 17.
    if (b1 & 1) {
        RxServerAddressSize = 1;
        RxServerUpper = static_cast<uint16_t>(b1 >> 1);
        RxServerLower = Settings->ServerPhysicalAddress;
        i += 1;
    } else {
        if (i + 1 >= fcsAt) Raise(txt::PortError, txt::WrongAnswer);
        const uint8_t b2 = b[i + 1];
        if (b2 & 1) {
            RxServerAddressSize = 2;
            RxServerUpper = static_cast<uint16_t>(b1 >> 1);
            RxServerLower = static_cast<uint16_t>(b2 >> 1);
            i += 2;
        } else {
            if (i + 3 >= fcsAt) Raise(txt::PortError, txt::WrongAnswer);
            const uint8_t b3 = b[i + 2], b4 = b[i + 3];
            if ((b3 & 1) != 0 || (b4 & 1) == 0) Raise(txt::PortError, txt::WrongAnswer);
            RxServerAddressSize = 4;
            RxServerUpper = static_cast<uint16_t>((b1 >> 1) * 128 + (b2 >> 1));
            RxServerLower = static_cast<uint16_t>((b3 >> 1) * 128 + (b4 >> 1));
            i += 4;
        }
    }
    // Kept before the address check, so after a wrong answer the caller can still see who replied.
    LastServerLower = RxServerLower;
    LastServerUpper = RxServerUpper;
    LastClient = RxClient;
    if (RxServerLower != Settings->ServerPhysicalAddress || RxServerUpper != Settings->ServerLogicalAddress ||
        RxClient != Settings->ClientAddress)
        Raise(txt::PortError, txt::WrongAnswer);

    const int32_t c = i;
    if (c >= fcsAt) Raise(txt::PortError, txt::WrongAnswer);
    RxControl = b[c];
    // More than the control byte before the FCS means an HCS over format, addresses and control,
    // followed by the information from c + 3.
    if (c + 1 < fcsAt) {
        // An information field follows: the HCS protects the header.
        if (c + 2 >= fcsAt) Raise(txt::PortError, txt::WrongAnswer);
        InfoStart = static_cast<uint16_t>(c + 3);
        CheckValue = hdlc::Fcs16(b + start, static_cast<size_t>(c + 1 - start));
        if (b[c + 1] != (CheckValue & 0xFF) || b[c + 2] != (CheckValue >> 8)) Raise(txt::PortError, txt::WrongAnswer);
    } else {
        InfoStart = 0;
    }
    CheckValue = hdlc::Fcs16(b + start, static_cast<size_t>(fcsAt - start));
    if (b[fcsAt] != (CheckValue & 0xFF) || b[fcsAt + 1] != (CheckValue >> 8)) Raise(txt::PortError, txt::WrongAnswer);

    FrameType = hdlc::ClassifyControl(RxControl);
    // Without an information field this is -2, which is why the tests below use < 1 and > 0.
    InfoLength = fcsAt - (c + 3);
    switch (FrameType) {
    case hdlc::kTypeI:
        // N(R) is bits 5-7 and N(S) bits 1-3 of the control byte, the same layout that SendFrame
        // writes.
        RxNR = (RxControl >> 5) & 7;
        RxNS = (RxControl >> 1) & 7;
        if (closingPoll_ && InfoLength < 1 && RxNS == receiveSequence_ && RxNR == ((AcknowledgingNR() + 1) & 7)) {
            // The closing poll answered by an empty I frame that counts it.
            receiveSequence_ = (receiveSequence_ + 1) & 7;
            CountPoll();
            return;
        }
        CheckSequenceNumbers();
        if (RxNS != receiveSequence_) {
            // A frame seen before (our acknowledgement was lost): not taken again.
            FrameType = hdlc::kTypeRR;
            return;
        }
        // With kPollFinal clear, the meter has more to send.
        if ((RxControl & hdlc::kPollFinal) == 0) Segmented = true;
        if (InfoLength < 1) {
            FrameType = hdlc::kTypeRR;
            return;
        }
        // For example, N(S) 7 makes the next expected N(S) 0.
        receiveSequence_ = (RxNS + 1) & 7;
        break;
    case hdlc::kTypeRR:
    case hdlc::kTypeRNR: {
        RxNR = (RxControl >> 5) & 7;
        // The closing poll answered by an RR that counts it.
        const bool counted =
            FrameType == hdlc::kTypeRR && closingPoll_ && InfoLength < 1 && RxNR == ((AcknowledgingNR() + 1) & 7);
        if (counted) {
            CountPoll();
            break;
        }
        CheckSequenceNumbers();
        if (InfoLength > 0) Raise(txt::ResponseError, txt::Incorrect);
        break;
    }
    case hdlc::kTypeUA:
        ParseUA(b, c);
        break;
    default:
        break;  // the caller judges DM, FRMR, UI, DISC, SNRM and unknown frames
    }
}

// Reads a length byte k (0..4) and then k big-endian value bytes, moving index past them: 02 01 00
// gives 256, and k = 0 gives 0. Returns -1 when no frame was parsed, the bytes run into the FCS, k
// exceeds 4, or the value exceeds INT32_MAX.
int32_t THDLC::GetParameterValue(int32_t& index) {
    const uint8_t* b = parsedBuffer_;
    const int32_t fcsAt = FrameStart + FrameLength - 2;
    if (!b || index >= fcsAt) return -1;
    const int32_t k = b[index++];
    if (k > 4 || index + k > fcsAt) return -1;
    int64_t value = 0;
    for (int32_t n = 0; n < k; ++n) value = (value << 8) | b[index++];
    return value > INT32_MAX ? -1 : static_cast<int32_t>(value);
}

// Without a parameter group the meter's sizes count as 128 and its windows as 1. The group's
// stated length must end exactly at the FCS, and any parameter other than 0x05 to 0x08 is refused.
void THDLC::ParseUA(const uint8_t* b, int32_t c) {
    int32_t peerTx = 128, peerRx = 128;
    PeerWindowTx = PeerWindowRx = 1;
    const int32_t fcsAt = FrameStart + FrameLength - 2;
    if (InfoLength >= 2 && b[c + 3] == 0x81 && b[c + 4] == 0x80) {
        if (InfoLength < 3) Raise(txt::PortError, txt::WrongAnswer);
        ParamGroupLength = b[c + 5];
        int32_t i = c + 6;
        if (i + ParamGroupLength != fcsAt) Raise(txt::PortError, txt::WrongAnswer);
        while (i < fcsAt) {
            const uint8_t id = b[i++];
            int32_t value;
            switch (id) {
            case 0x05:
            case 0x06:
                value = GetParameterValue(i);
                // A size of 0, or one that no frame could carry, is no answer.
                if (value < 1 || value > hdlc::kMaxInfoLength) Raise(txt::PortError, txt::WrongAnswer);
                (id == 0x05 ? peerTx : peerRx) = value;
                break;
            case 0x07:
            case 0x08:
                // Window values must come with a length byte of 4.
                if (i >= fcsAt || b[i] != 4) Raise(txt::PortError, txt::WrongAnswer);
                value = GetParameterValue(i);
                if (value < 1 || value > 7) Raise(txt::PortError, txt::WrongAnswer);
                (id == 0x07 ? PeerWindowTx : PeerWindowRx) = static_cast<uint8_t>(value);
                break;
            default:
                Raise(txt::PortError, txt::WrongAnswer);
            }
        }
    }
    PeerMaxInfoTx = static_cast<uint16_t>(peerTx);
    PeerMaxInfoRx = static_cast<uint16_t>(peerRx);
    // Never more than proposed: the meter may only lower the sizes.
    const int32_t tx = std::min<int32_t>(ProposedMaxInfoTx.load(), peerRx);
    const int32_t rx = std::min<int32_t>(ProposedMaxInfoRx.load(), peerTx);
    if (tx < 1 || rx < 1) Raise(txt::PortError, txt::WrongAnswer);
    // For example, a proposed TX size of 512 and a meter RX size of 128 give MaxInfoTx 128.
    MaxInfoTx = static_cast<uint16_t>(tx);
    MaxInfoRx = static_cast<uint16_t>(rx);
}

void THDLC::CheckSequenceNumbers() {
    // Accepts an N(R) equal to AcknowledgingNR() or one below it modulo 8: for 0, both 0 and 7
    // pass.
    const uint8_t all = AcknowledgingNR();
    if (RxNR != all && RxNR != ((all - 1) & 7)) Raise(txt::ResponseError, txt::Incorrect);
}

void THDLC::CountPoll() {
    FrameType = hdlc::kTypeRR;
    Segmented = false;
    pollsCounted_ = (pollsCounted_ + 1) & 7;
    pollCounted_ = true;
}

void THDLC::SendFrame(uint8_t control, const uint8_t* info, bool segmented, int32_t n) {
    if (!Port->IsOpen()) Raise(txt::PortError, txt::NotOpenForSend);
    // Clearing bit 4 lets a control byte match the type constants whether or not that bit is set.
    const uint8_t type = control & 0xEF;
    const bool hasInfo = info != nullptr && n > 0;
    if (type != hdlc::kTypeI && hasInfo) Raise(txt::PortError, txt::InfoBufferNotProvided);

    uint8_t address[5];
    const int serverBytes = hdlc::EncodeServerAddress(address, Settings->ServerLogicalAddress,
                                                      Settings->ServerPhysicalAddress, Settings->ServerScheme);
    address[serverBytes] = hdlc::EncodeClientAddress(Settings->ClientAddress);
    const int addressLength = serverBytes + 1;

    uint8_t parameters[24];
    const uint8_t* field = nullptr;
    int32_t fieldLength = 0;
    if (type == hdlc::kTypeI && hasInfo) {
        field = info;
        fieldLength = n;
    } else if (type == hdlc::kTypeSNRM) {
        const uint16_t tx = static_cast<uint16_t>(Settings->HDLCTxBufSize);
        const uint16_t rx = static_cast<uint16_t>(Settings->HDLCRxBufSize);
        fieldLength = hdlc::EncodeSnrmParameters(parameters, tx, rx, Settings->HDLCTxWindow, Settings->HDLCRxWindow);
        field = parameters;
    }
    // The frame must fit the port's send buffer and the 11-bit length.
    const int32_t frameSize = 1 + 2 + addressLength + 1 + (fieldLength > 0 ? 2 + fieldLength : 0) + 2 + 1;
    uint8_t* buffer = Port->SendBuffer.load(std::memory_order_acquire);
    if (!buffer || frameSize > SendCapacity() || frameSize - 2 > hdlc::kMaxFrameLength)
        Raise(txt::PortError, txt::WriteFailed);

    SentServerLower = Settings->ServerPhysicalAddress;
    SentServerUpper = Settings->ServerLogicalAddress;
    SentClient = Settings->ClientAddress;
    uint8_t c = control;
    if (type == hdlc::kTypeI) {
        // N(R) goes to bits 5-7 and N(S) to bits 1-3, then V(S) advances modulo 8: with V(R) 3 and
        // V(S) 5 the control gains 96 + 10, and V(S) becomes 6.
        c = static_cast<uint8_t>(control + receiveSequence_ * 32 + sendSequence_ * 2);
        sendSequence_ = (sendSequence_ + 1) & 7;
    } else if (type == hdlc::kTypeRR || type == hdlc::kTypeRNR) {
        c = static_cast<uint8_t>(control + receiveSequence_ * 32);
    } else if (type == hdlc::kTypeSNRM) {
        // SNRM starts the link afresh: the counters return to 0, and the proposed sizes are kept
        // so that ParseUA can bound the meter's answer.
        receiveSequence_ = 0;
        sendSequence_ = 0;
        pollsCounted_ = 0;
        ProposedMaxInfoTx = static_cast<uint16_t>(Settings->HDLCTxBufSize);
        ProposedMaxInfoRx = static_cast<uint16_t>(Settings->HDLCRxBufSize);
    }
    const int32_t total = hdlc::BuildFrame(buffer, address, addressLength, c, field, fieldLength, segmented && type == hdlc::kTypeI);
    // Recorded for FrameTrace; the offset counts the flag, format, address, control and HCS bytes
    // before the information.
    sentInfo_ = type == hdlc::kTypeI ? field : nullptr;
    sentInfoOffset_ = 1 + 2 + addressLength + 1 + 2;
    sentInfoLength_ = fieldLength;
    WritePort(total);
}

void THDLC::Receive(bool closingPoll) {
    if (!Port->IsOpen()) Raise(txt::PortError, txt::NotOpenForRecv);
    // Reset clears closingPoll_ on every way out, thrown errors included, so no later receive
    // takes a frame as a poll count.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{closingPoll_};
    closingPoll_ = closingPoll;
    ReadFrame(true);
}

void THDLC::Command(uint8_t control, uint8_t expected) {
    // Each attempt sends a frame without information and reads the answer; with kNoReply, any read
    // error except an abort is ignored. The second callable stops the repeats once the connection
    // is lost, and the third counts and traces each repeat.
    RepeatAttempts(
        Settings->RepeateAttempts,
        [&] {
            SendFrame(control, nullptr, false, 0);
            if (expected == hdlc::kNoReply) {
                try {
                    Receive();
                } catch (const Exception& e) {
                    if (e.IsAbort()) throw;
                }
                return;
            }
            Receive();
            // The type is compared without bit 4; the kPollFinal bit is required only when
            // expected carries it.
            if (FrameType != (expected & 0xEF)) Raise(txt::ResponseError, txt::Incorrect);
            if ((expected & hdlc::kPollFinal) && !(RxControl & hdlc::kPollFinal))
                Raise(txt::HDLCError, txt::FinalBitIsNot1);
        },
        [&](const Exception&) { return !ConnectionLost.load(std::memory_order_acquire); },
        [&](const Exception& e, int next, int attempts) {
            RepeatCount.fetch_add(1);
            if (Host().IsTraceHDLC()) Trace(FailureTraceLine(txt::HDLCError, e.Message(), txt::Repeate, next, attempts));
        });
}

void THDLC::Disconnect() {
    // Errors while sending are swallowed and the pauses ignore an abort, so an abort or a failed
    // send still leads to Close.
    if (!Port || !Port->IsOpen()) return;
    const int sp = Settings->StartProtocol;
    const int pause = Settings->DiscToNDMTimeout;
    if (IsHdlcStart(sp)) {
        try {
            SendFrame(hdlc::kCtrlDISC, nullptr, false, 0);
        } catch (...) {
        }
        Sleep(pause, false);
    }
    if (IsModeEStart(sp)) {
        // IEC 62056-21 break: SOH B0 ETX, then CR LF.
        static const uint8_t kBreak[] = {0x01, 0x42, 0x30, 0x03, 0x0D, 0x0A};
        try {
            uint8_t* buffer = Port->SendBuffer.load(std::memory_order_acquire);
            if (buffer && SendCapacity() >= static_cast<int32_t>(sizeof kBreak)) {
                std::memcpy(buffer, kBreak, sizeof kBreak);
                WritePort(sizeof kBreak);
            }
        } catch (...) {
        }
        Sleep(pause, false);
    }
    Port->Close();
}

// The sizes must leave 32 bytes of overhead in the port buffers, which get size + 32 (rbsz=160 for
// an RX size of 128). A mode E start opens at fixed settings and 300 baud for the sign-on, and
// ModeESignOn reconfigures afterwards. The response time-out serves for both wtime and rtime.
std::string THDLC::BuildConfigText() const {
    const TProfileSettings& p = *Settings;
    const bool modeE = IsModeEStart(p.StartProtocol);
    // The port's buffers hold a frame of the size and its overhead.
    constexpr int32_t kLargestSize = kPortMaxBufferSize - 32;
    if (p.HDLCTxBufSize < 1 || p.HDLCTxBufSize > kLargestSize) RaiseInvalid(kHDLCTxBufferLabel);
    if (p.HDLCRxBufSize < 1 || p.HDLCRxBufSize > kLargestSize) RaiseInvalid(kHDLCRxBufferLabel);
    std::string text;
    if (p.CommunicationMedia == kMediaTcp) {
        if (p.IPAddress.empty() || !IsConfigWord(p.IPAddress)) RaiseInvalid(kIPAddressLabel);
        text = "tcp addr=" + p.IPAddress + " port=" + std::to_string(p.IPPort);
    } else {
        if (p.ComPort.empty() || !IsConfigWord(p.ComPort)) RaiseInvalid(kSerialPortLabel);
        if (modeE && !IsSerialNumber(textcodec::Trim(p.MeterSerNum))) RaiseInvalid(kMeterSerNumLabel);
        if (p.UseTibenPorts) {
            const int n = TibenLineNumber(p.ComPort);
            // Port numbers up to 32 use server 1, and higher ones use server 2.
            const TibenEndpoint server = Host().TibenServer(n <= 32 ? 1 : 2);
            if (server.ServerIpAdr.empty() || !IsConfigWord(server.ServerIpAdr)) RaiseInvalid(kIPAddressLabel);
            text = "tiben addr=" + server.ServerIpAdr + " sport=" + std::to_string(server.ServerPort) +
                   " bport=" + std::to_string(server.BindPort) + " name=COM" + std::to_string(n);
        } else {
            text = "com name=" + p.ComPort;
        }
        if (modeE)
            text += " data=7 parity=2 stop=0 baud=300 btime=300";
        else
            text += " data=" + std::to_string(p.ComData) + " parity=" + std::to_string(p.ComParity) +
                    " stop=" + std::to_string(p.ComStop) + " baud=" + std::to_string(p.ComBaud) +
                    " btime=" + std::to_string(p.InterframeTimeout);
    }
    text += " rbsz=" + std::to_string(p.HDLCRxBufSize + 32) + " wbsz=" + std::to_string(p.HDLCTxBufSize + 32) +
            " wtime=" + std::to_string(p.ResponseTimeout) + " rtime=" + std::to_string(p.ResponseTimeout);
    return text;
}

// Everything is checked and the configuration is built before the port is touched. After the open,
// ConnectionLost is cleared, the line gets 200 ms, the mode E sign-on runs only on a serial line,
// and the sequence counters start from 0.
void THDLC::Open() {
    const TProfileSettings& p = *Settings;
    if (p.CommunicationMedia != kMediaSerial && p.CommunicationMedia != kMediaTcp)
        Raise(txt::HDLCError, txt::UnknownCommunicationMedia);
    if (!IsHdlcStart(p.StartProtocol)) Raise(txt::HDLCError, txt::WrongStartProtocol);
    const std::string text = BuildConfigText();
    if (Host().IsTraceHDLC()) Trace("HDLC -- " + text);
    // A port whose connection was lost is closed before it opens again.
    if (ConnectionLost.load(std::memory_order_acquire) && Port->IsOpen()) Port->Close();
    if (Port->Configure(text) < 0) Raise(txt::PortError, txt::ConfigFailed);
    ThrowIfAborted();
    if (Port->Open() < 0) Raise(txt::PortError, txt::OpenFailed);
    ConnectionLost.store(false, std::memory_order_release);
    Sleep(200, true);
    if (p.CommunicationMedia == kMediaSerial && IsModeEStart(p.StartProtocol)) ModeESignOn();
    receiveSequence_ = 0;
    sendSequence_ = 0;
    pollsCounted_ = 0;
}

void THDLC::ModeESignOn() {
    const TProfileSettings& p = *Settings;
    if (p.StartProtocol == kStartWakeUpModeE) {
        // Wake-up: a run of NUL bytes, then three seconds for the meter to wake.
        const int32_t count = std::min({66, p.HDLCTxBufSize + 32, SendCapacity()});
        std::memset(Port->SendBuffer.load(std::memory_order_acquire), 0, static_cast<size_t>(count));
        WritePort(count);
        Sleep(3000, true);
    }

    const std::string request = textcodec::Concat("/?", textcodec::Trim(p.MeterSerNum), "!\r\n");
    // Checked once, so every attempt below can copy the request without a further check.
    if (static_cast<int32_t>(request.size()) > SendCapacity()) RaiseInvalid(kMeterSerNumLabel);
    uint8_t z = 0;
    RepeatAttempts(
        p.RepeateAttempts,
        [&] {
            std::memcpy(Port->SendBuffer.load(std::memory_order_acquire), request.data(), request.size());
            WritePort(static_cast<int32_t>(request.size()));
            ReadFrame(false);
            // Identification: "/XXXZ\" and the meter's identifier, then CR LF.
            const uint8_t* b = Port->ReceiveBuffer.load(std::memory_order_acquire);
            const int32_t r = Port->ReceiveLength.load(std::memory_order_acquire);
            // b[4] is checked to be '0'..'6' because BaudOfCharacter indexes its table with it.
            if (!b || r < 9 || b[0] != '/' || b[4] < '0' || b[4] > '6' || b[5] != '\\' || b[r - 2] != '\r' ||
                b[r - 1] != '\n')
                Raise(txt::PortError, txt::WrongAnswer);
            z = b[4];
        },
        [](const Exception&) { return true; },
        [&](const Exception&, int next, int attempts) {
            if (!Host().IsTraceHDLC()) return;
            std::string line = "HDLC -- ";
            line += UpperCommText(GetCommText(txt::Repeate));
            line += ' ' + std::to_string(next) + '/' + std::to_string(attempts);
            Trace(line);
        });

    // Acknowledgement: ACK, protocol 2 (HDLC), the offered baud rate, mode 2.
    const uint8_t ack[] = {0x06, '2', z, '2', '\r', '\n'};
    std::memcpy(Port->SendBuffer.load(std::memory_order_acquire), ack, sizeof ack);
    WritePort(sizeof ack);
    // After the acknowledgement, the line switches to the offered rate with 8 data bits.
    Sleep(300, true);
    const std::string second = std::string(p.UseTibenPorts ? "tiben" : "com") + " baud=" +
                               std::to_string(BaudOfCharacter(z)) +
                               " data=8 parity=0 stop=0 btime=" + std::to_string(p.InterframeTimeout);
    if (Host().IsTraceHDLC()) Trace("HDLC -- " + second);
    if (Port->Configure(second) < 0) Raise(txt::PortError, txt::ConfigFailed);
    // Lines that echo return the acknowledgement: drop it. Nothing here is an error.
    try {
        ReadFrame(false);
    } catch (...) {
    }
}
