// The link's APDU exchange: a request cut into I frames, the reply collected
// from its segments (see Hdlc.h).

#include <cstring>

#include "Dlms_text.h"
#include "Exception.h"
#include "Hdlc.h"
#include "Hdlc_frame.h"
#include "Host.h"
#include "Profile_settings.h"
#include "Repeat_attempts.h"

namespace {
[[noreturn]] void Incorrect() { Raise(txt::ResponseError, txt::Incorrect); }
}  // namespace

void THDLC::NoteApduRepeat(const std::string& message, int next, int attempts) {
    RepeatCount.fetch_add(1);
    if (Host().IsTraceDLMS() || Host().IsTraceHDLC())
        Trace(FailureTraceLine(txt::HDLCError, message, txt::Repeate, next, attempts));
}

// Each pass of the outer loop sends one segment under its own repeat budget, and position moves on
// only once the meter's N(R) acknowledges it. For 300 bytes with MaxInfoTx 128, the segments are
// 128, 128 and 44 bytes, and the first two carry the segmentation bit.
void THDLC::SendApdu(const uint8_t* apdu, int32_t length) {
    requestSent_ = false;
    int32_t position = 0;
    while (position < length) {
        const int budget = AttemptCount(Settings->RepeateAttempts);
        // Counts answers whose N(R) did not yet acknowledge this segment, across all its attempts.
        // It shares the budget, so a meter that keeps answering with an old N(R) ends in a
        // response error.
        int unacknowledged = 0;
        RepeatAttempts(
            budget,
            [&] {
                for (;;) {
                    if (frameHook_) frameHook_();
                    const int32_t m = MaxInfoTx.load();
                    // Without a negotiated transmit size, no segment can be cut.
                    if (m < 1) Incorrect();
                    const int32_t rest = length - position;
                    const bool segment = rest > m;
                    const int32_t n = segment ? m : rest;
                    // Set before sending, so it stays set even when the answer to the last segment
                    // then fails.
                    if (!segment) requestSent_ = true;
                    SendFrame(hdlc::kCtrlI, apdu + position, segment, n);
                    Receive();
                    if (segment ? FrameType != hdlc::kTypeRR : (FrameType != hdlc::kTypeI && FrameType != hdlc::kTypeRR))
                        Incorrect();
                    // AcknowledgingNR uses V(S) after SendFrame moved it on, plus the closing
                    // polls counted. With V(S) now 3 and one poll counted, the meter must answer
                    // N(R) 4.
                    if (RxNR == AcknowledgingNR()) {
                        position += n;
                        return;
                    }
                    // Not acknowledged yet: the same segment again with the same
                    // N(S). A meter that never acknowledges is a wrong answer.
                    ResendLastSegment();
                    if (++unacknowledged >= budget) Incorrect();
                }
            },
            [&](const Exception& e) {
                // A meter that refused the frame (FRMR, DM) answers the same again.
                const bool refused = FrameType == hdlc::kTypeFRMR || FrameType == hdlc::kTypeDM;
                // No repeat on a lost connection. There is also none for a response error that
                // came with FRMR or DM, since the meter would refuse the frame again.
                return !ConnectionLost.load(std::memory_order_acquire) &&
                       !(refused && e.Kind() == TErrorKind::IncorrectReply);
            },
            [&](const Exception& e, int next, int attempts) {
                // SendFrame of the failed attempt moved V(S) on; stepping it back makes the repeat
                // carry the same N(S).
                ResendLastSegment();
                NoteApduRepeat(e.Message(), next, attempts);
            });
    }
}

// Starts from the frame that answered SendApdu's last segment, so that frame's information is
// taken before any poll.
void THDLC::ReceiveApdu(uint8_t* out, int32_t limit, int32_t& length) {
    length = 0;
    bool last = false;
    for (;;) {
        if (FrameType == hdlc::kTypeI) {
            // A reply longer than the limit is refused, not cut.
            if (InfoLength > limit - length) Incorrect();
            std::memcpy(out + length, ReceivedBytes() + InfoStart, static_cast<size_t>(InfoLength));
            length += InfoLength;
            // A frame without the segmentation bit ends the data. Receive is told that the next RR
            // is the closing poll, so a meter that counts it is handled.
            if (!Segmented) last = true;
        }
        bool complete = false;
        RepeatAttempts(
            Settings->RepeateAttempts,
            [&] {
                if (frameHook_) frameHook_();
                SendFrame(hdlc::kCtrlRR, nullptr, false, 0);
                Receive(last);
                if (last && FrameType == hdlc::kTypeRR) {
                    complete = true;
                    return;
                }
                if (!last && FrameType == hdlc::kTypeI) return;
                Incorrect();
            },
            [&](const Exception&) { return !ConnectionLost.load(std::memory_order_acquire); },
            [&](const Exception& e, int next, int attempts) { NoteApduRepeat(e.Message(), next, attempts); });
        if (complete) return;
    }
}
