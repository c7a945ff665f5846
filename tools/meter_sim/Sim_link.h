#pragma once
// The meter's data link layer (IEC 62056-46, normal response mode): SNRM/UA
// with the negotiation of information lengths and windows, I frames with
// N(S)/N(R), RR/RNR polls, segmentation both ways, DISC/DM, FRMR; and the
// serial line in front of it with the IEC 62056-21 mode E sign-on.

#include <chrono>
#include <deque>
#include <functional>

#include "Sim_core.h"
#include "Sim_dlms.h"
#include "Sim_hdlc.h"

namespace meter_sim {

using SteadyClock = std::chrono::steady_clock;

// Where a link's frames go; the transport applies the slow-byte and
// split-frame faults.
class LinkSink {
public:
    virtual ~LinkSink() = default;
    virtual void WriteFrame(const Bytes& frame) = 0;
    // The "cut at block" fault fired: the transport drops the connection.
    virtual void Cut() = 0;
};

class HdlcLink {
public:
    HdlcLink(MeterCore& core, LinkSink& sink);

    void Receive(const uint8_t* data, size_t size, SteadyClock::time_point now);
    // Time-outs: a partial frame, an idle link.
    void Tick(SteadyClock::time_point now);
    // Back to the disconnected mode without a word (power failure, cut).
    void Reset();
    bool Connected() const { return connected_; }
    bool Idle() const { return !splitter_.Partial(); }
    SteadyClock::time_point LastFrame() const { return lastFrame_; }

private:
    struct Outstanding {
        Bytes info;
        bool segmented = false;
        uint8_t ns = 0;
    };

    void HandleBody(const Bytes& body, SteadyClock::time_point now);
    void Process(const ClientFrame& f);
    void Snrm(const ClientFrame& f);
    void IFrame(const ClientFrame& f);
    bool CheckNr(uint8_t nr);
    // The N(R) the meter sends: V(R), run ahead by the closing polls it
    // counted (only with the count-polls fault).
    uint8_t Nr() const { return static_cast<uint8_t>((vr_ + pollsCounted_) & 7); }
    void Answer();  // to a poll: resend, next segment or RR
    void SendI(const Outstanding& o);
    void SendControl(uint8_t control, const Bytes& info = Bytes());
    void SendTo(const ReplyAddress& a, uint8_t control, const Bytes& info, bool segmented);
    void Frmr(uint8_t rejected, uint8_t reasons);
    void ProcessApdu(const Bytes& apdu);

    MeterCore& core_;
    LinkSink& sink_;
    DlmsServer dlms_;
    FrameSplitter splitter_;
    SteadyClock::time_point lastByte_{};
    SteadyClock::time_point lastFrame_{};
    bool cut_ = false;

    bool connected_ = false;
    ReplyAddress addr_;
    uint8_t vs_ = 0, vr_ = 0;
    // The count-polls fault: polls counted since SNRM; the last frame of a
    // reply went out and the poll that closes it is still to come; that
    // reply took more than one frame.
    uint8_t pollsCounted_ = 0;
    bool closingPollDue_ = false;
    bool replySegmented_ = false;
    uint16_t maxTx_ = 128, maxRx_ = 128;
    bool frmr_ = false;
    Bytes frmrInfo_;
    Bytes rxApdu_;
    std::deque<Bytes> txQueue_;
    std::optional<Outstanding> unacked_;
};

// What the line looks like from the meter's side: the rate (and, where the
// transport can tell, the character format) the client sends with.
struct LineSettings {
    bool known = false;
    uint32_t baud = 0;
    bool formatKnown = false;
    int dataBits = 8;
    char parity = 'n';  // 'n', 'e', 'o'
};

uint32_t BaudOfCharacter(char z);  // '0' 300 .. '6' 19200; 0 for others

// A serial line: optional mode E start, then HDLC.
class SerialLine : public LinkSink {
public:
    SerialLine(MeterCore& core, std::function<void(const Bytes&)> write);

    void Receive(const uint8_t* data, size_t size, const LineSettings& line, SteadyClock::time_point now);
    void Tick(SteadyClock::time_point now);
    // The line settings the meter listens with now.
    LineSettings Expected() const;

    void WriteFrame(const Bytes& frame) override { write_(frame); }
    void Cut() override { cutPending_ = true; }

private:
    enum class State { SignOn, AwaitAck, Hdlc };
    void SignOnBytes(SteadyClock::time_point now);
    void Restart();

    MeterCore& core_;
    std::function<void(const Bytes&)> write_;
    HdlcLink link_;
    State state_;
    Bytes text_;
    uint32_t hdlcBaud_;
    SteadyClock::time_point deadline_{};
    SteadyClock::time_point hdlcSince_{};
    bool cutPending_ = false;
    bool lostReported_ = false;
};

}  // namespace meter_sim
