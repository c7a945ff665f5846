#pragma once
// The link's own state, for tests and fuzz targets only: they put a link
// into the state a frame is checked in (V(S), V(R), a closing poll) and read
// what it made of it, and send single frames. The program never includes
// this header; it changes the link only through its operations.

#include <cstdint>

#include "Hdlc.h"

struct THDLCTestAccess {
    // V(S): the N(S) of the next I frame sent (0..7).
    static uint8_t SendSequence(const THDLC& link) { return link.sendSequence_; }
    static void SetSendSequence(THDLC& link, uint8_t value) { link.sendSequence_ = value & 7; }
    // V(R): the N(S) expected of the next I frame received (0..7).
    static uint8_t ReceiveSequence(const THDLC& link) { return link.receiveSequence_; }
    static void SetReceiveSequence(THDLC& link, uint8_t value) { link.receiveSequence_ = value & 7; }
    // The frame parsed next answers the poll that closes a complete reply.
    static void SetClosingPoll(THDLC& link, bool on) { link.closingPoll_ = on; }
    // The N(R) with which the meter acknowledges every I frame sent so far.
    static uint8_t AcknowledgingNR(const THDLC& link) { return link.AcknowledgingNR(); }
    // One frame built and written as the link sends it.
    static void SendFrame(THDLC& link, uint8_t control, const uint8_t* info, bool segmented, int32_t n) {
        link.SendFrame(control, info, segmented, n);
    }
};
