#pragma once
// The HDLC link layer (IEC 62056-46, frame format type 3) between one meter's
// DLMS client and that client's port. It carries one APDU at a time in two
// calls: SendApdu cuts a request into I frames of at most the negotiated
// size and sends them one by one, each answered before the next goes out (a
// segment the meter did not acknowledge goes again with the same N(S));
// ReceiveApdu collects the reply's segments with RR polls and closes the
// reply with one more poll. Around that it negotiates the frame sizes with
// SNRM/UA, repeats unnumbered commands and closes the link. Opening the port,
// with the IEC 62056-21 mode E sign-on where the profile asks for it, is
// THDLC::Open.
//
// No frame queue, never more than one frame outstanding. The sequence
// numbers V(S) and V(R) and the count of closing polls a meter counted are
// the link's own: SNRM and Open set them to 0, the frames move them, and
// nothing outside changes them (tests and fuzz targets reach them through
// THDLCTestAccess, Hdlc_test_access.h). Every operation runs on the calling
// thread and raises Exception on failure; an empty message is the user's stop.
//
// Settings are read from the meter's settings at every use, so a changed
// setting takes effect with the next frame. Frames are built in the port's
// send buffer and parsed in place in its receive buffer.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Profile_settings.h"

class TZPort;

class THDLC {
public:
    // settings: the meter's settings record, which must outlive the link.
    THDLC(const TProfileSettings* settings, TZPort* port);
    ~THDLC() = default;
    THDLC(const THDLC&) = delete;
    THDLC& operator=(const THDLC&) = delete;

    // Set from any thread; every wait of the layer, and of its port, tests it.
    void SetAbort(bool flag);
    bool IsAborted() const { return AbortRequested.load(std::memory_order_acquire); }
    // Reads the settings from another record from now on (which must outlive
    // the link). Only while no operation runs.
    void SetSettings(const TProfileSettings* settings) { Settings = settings; }
    // Runs before every frame of an APDU exchange goes out (the client keeps
    // its time of last activity by it). Set before the link is used.
    void SetFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }

    static uint16_t Fcs16(const uint8_t* data, int32_t count);

    // Configures and opens the port, with the mode E sign-on for start
    // protocols 2 and 3; ends with both sequence numbers at 0.
    void Open();
    // An unnumbered command and its reply (0xFF: none), with repeats.
    void Command(uint8_t control, uint8_t expected);
    // DISC, the mode E break for mode E lines, and closing the port. Never raises.
    void Disconnect();

    // Sends the APDU apdu[0..length) in I frames of at most MaxInfoTx bytes,
    // all but the last with the segmentation bit. A segment must be answered
    // by RR (the last one by I or RR); one the meter has not acknowledged yet
    // goes again with the same N(S). A failed segment is repeated up to the
    // repeat attempts ("Response error: Incorrect" of a meter that answered
    // FRMR or DM, and a lost connection, are not), each repeat counted and
    // traced. Returns with the frame that answered the last segment parsed.
    void SendApdu(const uint8_t* apdu, int32_t length);
    // Collects the reply to the APDU SendApdu just sent into out, from the
    // frame that answered its last segment on: the information of every I
    // frame, more segments asked for with RR, and the complete reply closed
    // by one more RR answered with RR (or, by a meter that counts that poll,
    // with the answer that counts it). length grows with the bytes taken; a
    // reply longer than limit bytes is "Response error: Incorrect". Polls
    // are repeated as the segments of SendApdu are.
    void ReceiveApdu(uint8_t* out, int32_t limit, int32_t& length);
    // The last segment of the last APDU went out at least once (a request
    // the meter may have carried out).
    bool RequestSent() const { return requestSent_; }
    // How many closing polls the meter counted as received frames since the
    // link was set up (mod 8).
    uint8_t PollsCounted() const { return pollsCounted_; }

    // Parses b[0..r) as one received frame (what reading a frame does in
    // place): checks it, classifies it into FrameType and the fields below,
    // and takes an I frame's N(S) into V(R).
    void ParseFrame(const uint8_t* b, int32_t r);
    // The port configuration text of the profile (validated first).
    std::string BuildConfigText() const;
    // The bytes [begin, end) of the information the client passes are a
    // secret (the association password, a password or key written to the
    // meter): traces show them as "**", and the checksums of frames that
    // carry them are masked too. nullptr clears.
    void SetTraceSecret(const uint8_t* begin, const uint8_t* end) {
        secretBegin_ = begin;
        secretEnd_ = end;
    }
    // While set, the reply being received may carry a secret: valueStart is
    // given the reply's first bytes (as far as they have come, LLC header
    // first) and answers from which offset of the reply on the bytes are
    // secret (SIZE_MAX: none). The "HDLC <-" lines show those bytes, and the
    // checksum of a frame carrying them, as "**"; a frame seen before, or one
    // that is no segment of the reply, is masked behind its header, and a
    // frame that cannot be parsed is masked whole. nullptr clears; setting
    // starts a new reply.
    using TValueStart = size_t (*)(const uint8_t* reply, size_t n);
    void SetReceiveSecret(TValueStart valueStart) {
        receiveSecret_ = valueStart;
        replyHeadLength_ = 0;
        replyOffset_ = 0;
    }
    // The received frame's bytes (the port's receive buffer).
    const uint8_t* ReceivedBytes() const;

    // ---- state, in the order of the link's record
    const TProfileSettings* Settings;
    TZPort* Port;
    std::atomic<bool> AbortRequested{false};
    // What the last parsed frame was.
    uint16_t FrameStart = 0;   // index of the format field of the last parsed frame
    uint16_t FrameLength = 0;  // its format field's length
    uint16_t CheckValue = 0;
    uint16_t InfoStart = 0;    // first information byte; 0 without information
    int32_t InfoLength = 0;    // information bytes; 0 or less without
    uint16_t RxServerUpper = 0, RxServerLower = 0, RxClient = 0;
    uint8_t RxControl = 0;
    uint8_t FrameType = 0;     // hdlc::kType... of the last parsed frame
    uint8_t RxFormat = 0;
    bool Segmented = false;    // more segments follow
    uint8_t RxServerAddressSize = 0;
    uint8_t RxNR = 0, RxNS = 0;
    uint16_t ParamGroupLength = 0;
    // What the meter's last UA said (parameters 5 to 8).
    std::atomic<uint16_t> PeerMaxInfoTx{0}, PeerMaxInfoRx{0};
    uint8_t PeerWindowTx = 0, PeerWindowRx = 0;
    // Addresses of the last frame sent and received (shown by the meter page).
    std::atomic<uint16_t> SentServerLower{0}, SentServerUpper{0}, SentClient{0};
    std::atomic<uint16_t> LastServerLower{0}, LastServerUpper{0}, LastClient{0};
    // What the last SNRM offered.
    std::atomic<uint16_t> ProposedMaxInfoRx{0}, ProposedMaxInfoTx{0};
    // Negotiated: never more than proposed. SendApdu segments by MaxInfoTx.
    std::atomic<uint16_t> MaxInfoTx{0};
    std::atomic<uint16_t> MaxInfoRx{0};
    // Repeated link exchanges (shown after " HE:"; the main window resets it).
    std::atomic<int32_t> RepeatCount{0};
    // The port reported the connection lost (a TCP peer that closed): nothing
    // will answer until the port is opened again, so failures are not repeated.
    std::atomic<bool> ConnectionLost{false};

private:
    friend struct THDLCTestAccess;
    using Clock = std::chrono::steady_clock;

    void ThrowIfAborted() const;
    // Sends the first n bytes of the port's send buffer and waits until they are out.
    void WritePort(int32_t n);
    // Waits for one received frame; with parse set, checks and classifies it.
    void ReadFrame(bool parse);
    // N(R) of the last frame must acknowledge V(S) or V(S) - 1, both moved on
    // by the closing polls the meter counted (see closingPoll_).
    void CheckSequenceNumbers();
    // The N(R) with which the meter acknowledges every I frame sent so far.
    uint8_t AcknowledgingNR() const { return static_cast<uint8_t>((sendSequence_ + pollsCounted_) & 7); }
    // Builds one frame (control with the P/F bit, optional information) in the
    // port's send buffer and writes it. An I frame takes V(S) as its N(S) and
    // moves V(S) on; SNRM sets the sequence numbers to 0.
    void SendFrame(uint8_t control, const uint8_t* info, bool segmented, int32_t n);
    // ReadFrame with parsing, on an open port. closingPoll: the frame answers
    // the poll that closes a complete reply (see closingPoll_).
    void Receive(bool closingPoll = false);
    // One length-prefixed UA parameter value at index i of the received frame
    // (advanced past it); -1 when it would run into the FCS.
    int32_t GetParameterValue(int32_t& index);
    // Takes the parsed frame as the meter's answer that counted the closing poll.
    void CountPoll();
    // V(S) back by one: the segment just sent goes again with the same N(S).
    void ResendLastSegment() { sendSequence_ = static_cast<uint8_t>((sendSequence_ - 1) & 7); }
    // Counts and traces the repeat of an exchange of an APDU's frames.
    void NoteApduRepeat(const std::string& message, int next, int attempts);
    // Notes a lost connection from a port result.
    int32_t Watch(int32_t portResult);
    // "Port error: Write failed"; of the time-out kind when the connection
    // is lost.
    [[noreturn]] void RaiseWriteFailed() const;
    // Waits for the port until bytes arrive, the stop flag is set (the
    // port's wait ends at once on either) or the deadline passes, in slices
    // of at most 100 ms.
    void WaitForPort(Clock::time_point deadline);
    // Sleeps ms through the port's abortable wait; a stop request ends it
    // early, with the abort exception when raiseOnAbort is set.
    void Sleep(int ms, bool raiseOnAbort);
    void ParseUA(const uint8_t* b, int32_t controlIndex);
    void Trace(const std::string& line) const;
    std::string FrameTrace(const char* prefix, const uint8_t* frame, int32_t n) const;
    // Parses a received frame of a reply that may carry a secret and traces it masked.
    void ParseSecretReplyFrame(const uint8_t* b, int32_t r, bool trace);
    int32_t SendCapacity() const;
    int32_t ReceiveCapacity() const;
    void ModeESignOn();

    // V(S): the N(S) of the next I frame sent; V(R): the N(S) expected of the
    // next I frame received, sent as N(R). 0 to 7.
    uint8_t sendSequence_ = 0;
    uint8_t receiveSequence_ = 0;
    // Closing polls the meter counted since SNRM (mod 8); whether the last
    // parsed frame was such an answer.
    uint8_t pollsCounted_ = 0;
    bool pollCounted_ = false;
    // While set, the frame being parsed answers the poll that closes a
    // complete reply. Some meters count that poll as a frame they received:
    // they answer it with an RR whose N(R) is one above what they
    // acknowledged, or with an I frame without information (N(S) = V(R),
    // N(R) likewise one above), and from then on their N(R) runs ahead of
    // V(S) by the polls counted. Such an answer ends the reply, adds one to
    // the count (the empty I frame also advances V(R)) and the HDLC trace
    // says so. V(S), and the N(S) of the frames sent, never change for it.
    bool closingPoll_ = false;
    bool requestSent_ = false;
    std::function<void()> frameHook_;

    const uint8_t* secretBegin_ = nullptr;
    const uint8_t* secretEnd_ = nullptr;
    // Where the information of the frame in the send buffer came from.
    const uint8_t* sentInfo_ = nullptr;
    int32_t sentInfoOffset_ = 0;
    int32_t sentInfoLength_ = 0;
    const uint8_t* parsedBuffer_ = nullptr;
    // The reply that may carry a secret: its first bytes and how many of its
    // bytes came before the next segment.
    TValueStart receiveSecret_ = nullptr;
    uint8_t replyHead_[24] = {};
    size_t replyHeadLength_ = 0;
    size_t replyOffset_ = 0;
};
