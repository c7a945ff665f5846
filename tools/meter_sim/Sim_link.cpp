#include "Sim_link.h"

#include <algorithm>
#include <cstring>

namespace meter_sim {

namespace {

// FRMR reason bits.
enum : uint8_t { kFrmrW = 0x01, kFrmrX = 0x02, kFrmrY = 0x04, kFrmrZ = 0x08 };

// Cap on the information gathered for one APDU. IFrame checks it before appending a segment; going
// past it discards what was gathered and answers FRMR with the Y bit.
constexpr size_t kMaxApdu = 65536 + 3;

// Appends one UA parameter: its id, a length byte and a big-endian value. Windows always take four
// bytes, the value in the last one. Other values take one byte below 0x80 and two otherwise, e.g.
// 127 gives 01 7F and 128 gives 02 00 80.
void PutParameter(Bytes& b, uint8_t id, uint32_t value, bool window) {
    b.push_back(id);
    if (window) {
        b.insert(b.end(), {0x04, 0x00, 0x00, 0x00, static_cast<uint8_t>(value)});
    } else if (value < 0x80) {
        b.insert(b.end(), {0x01, static_cast<uint8_t>(value)});
    } else {
        b.insert(b.end(), {0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
    }
}

}  // namespace

HdlcLink::HdlcLink(MeterCore& core, LinkSink& sink) : core_(core), sink_(sink), dlms_(core) {}

// Drops every piece of session state, including the partial input and the DLMS association,
// without sending anything. SNRM, DISC, a cut, the inactivity time-out and the serial line's
// restart all come through here.
void HdlcLink::Reset() {
    connected_ = false;
    vs_ = vr_ = 0;
    pollsCounted_ = 0;
    closingPollDue_ = false;
    replySegmented_ = false;
    frmr_ = false;
    rxApdu_.clear();
    txQueue_.clear();
    unacked_.reset();
    splitter_.Clear();
    dlms_.Release();
}

// Feeds one chunk to the splitter and handles each complete frame it yields, in order. The
// skipped-byte count is sampled before Feed, so a chunk with any garbage adds exactly one bad
// frame, however many bytes were skipped.
void HdlcLink::Receive(const uint8_t* data, size_t size, SteadyClock::time_point now) {
    core_.counters.bytesReceived += size;
    // Inter-character time-out: the start of a frame that stopped long ago is
    // not continued by these bytes.
    if (splitter_.Partial() && now - lastByte_ > std::chrono::milliseconds(core_.config.interCharTimeoutMs)) {
        core_.counters.badFrames++;
        splitter_.Clear();
    }
    lastByte_ = now;
    size_t dropped = splitter_.DroppedBytes();
    splitter_.Feed(data, size);
    // ProcessApdu sets cut_ when the cut fault fires. The link is then already reset, so frames
    // left in this chunk are thrown away with the splitter's buffer instead of being handled on a
    // fresh link.
    cut_ = false;
    while (std::optional<Bytes> body = splitter_.Next()) {
        HandleBody(*body, now);
        if (cut_) {
            splitter_.Clear();
            return;
        }
    }
    if (splitter_.DroppedBytes() != dropped) {
        core_.counters.badFrames++;
        if (core_.Logging()) core_.Log("rx skipped " + std::to_string(splitter_.DroppedBytes() - dropped) + " bytes outside frames");
    }
}

// Called periodically. It expires a partial frame after the inter-character time-out and drops a
// connection that has had no accepted frame for the inactivity time-out; the disconnect sends no
// DM or UA.
void HdlcLink::Tick(SteadyClock::time_point now) {
    using std::chrono::milliseconds;
    if (splitter_.Partial() && now - lastByte_ > milliseconds(core_.config.interCharTimeoutMs)) {
        core_.counters.badFrames++;
        if (core_.Logging()) core_.Log("rx partial frame dropped");
        splitter_.Clear();
    }
    if (connected_ && now - lastFrame_ > milliseconds(core_.config.inactivityTimeoutMs)) {
        if (core_.Logging()) core_.Log("link inactivity time-out: disconnected");
        Reset();
    }
}

// Filters in order: bad format or check sums count as bad frames, and frames for another address
// are ignored uncounted. The rest are counted and refresh lastFrame_ before the silent and drop
// faults are consulted, so even an unanswered frame keeps the link alive.
void HdlcLink::HandleBody(const Bytes& body, SteadyClock::time_point now) {
    ClientFrame f;
    ParseStatus status = ParseClientFrame(body.data(), body.size(), f);
    if (status != ParseStatus::Ok) {
        core_.counters.badFrames++;
        if (core_.Logging()) core_.Log("rx bad frame (" + std::to_string(static_cast<int>(status)) + "): 7E " + Hex(body) + " 7E");
        return;
    }
    const MeterConfig& c = core_.config;
    // The physical address is compared only when the client sent a two- or four-byte server
    // address; a one-byte address matches on the logical address alone.
    if (f.serverUpper != c.logicalAddress || (f.serverSize > 1 && f.serverLower != c.physicalAddress)) {
        if (core_.Logging()) core_.Log("rx frame for another server ignored");
        return;  // a frame for another device on the line
    }
    core_.counters.framesReceived++;
    lastFrame_ = now;
    if (core_.Logging()) core_.Log("rx 7E " + Hex(body) + " 7E");
    if (core_.faults.Silent()) return;
    if (core_.faults.TakeDropReceived()) {
        if (core_.Logging()) core_.Log("fault: received frame dropped");
        return;
    }
    Process(f);
}

// Every outgoing frame passes here, so the send faults apply to all of them; a dropped frame is
// not counted as sent.
void HdlcLink::SendTo(const ReplyAddress& a, uint8_t control, const Bytes& info, bool segmented) {
    Bytes frame = BuildFrame(a, control, info.data(), info.size(), segmented);
    if (core_.faults.TakeDropSent()) {
        if (core_.Logging()) core_.Log("fault: frame not sent: " + Hex(frame));
        return;
    }
    if (core_.faults.TakeCorruptFcs()) {
        // A frame ends with the two FCS bytes, low first, and the closing flag, so size - 3 is the
        // FCS low byte.
        frame[frame.size() - 3] ^= 0x5A;
        if (core_.Logging()) core_.Log("fault: FCS corrupted");
    }
    core_.counters.framesSent++;
    core_.counters.bytesSent += frame.size();
    if (core_.Logging()) core_.Log("tx " + Hex(frame));
    sink_.WriteFrame(frame);
}

void HdlcLink::SendControl(uint8_t control, const Bytes& info) { SendTo(addr_, control, info, false); }

// The three information bytes are the rejected control field, then N(R) in bits 5..7 with V(S) in
// bits 1..3, then the reasons; e.g. Nr() 2 and vs_ 5 give 0x4A. They are kept so later polls
// repeat the same FRMR until SNRM or DISC resets the link.
void HdlcLink::Frmr(uint8_t rejected, uint8_t reasons) {
    frmr_ = true;
    frmrInfo_ = {rejected, static_cast<uint8_t>(Nr() << 5 | vs_ << 1), reasons};
    SendControl(kCtrlFRMR | kPF, frmrInfo_);
}

// Masking with 0xEF clears P/F for the unnumbered commands. SNRM and DISC are taken from any
// client in any state. Everything else needs a connection from the client that sent SNRM, and in
// the FRMR condition only a poll is answered, with the stored FRMR.
void HdlcLink::Process(const ClientFrame& f) {
    const uint8_t c = f.control;
    const bool pf = (c & kPF) != 0;
    ReplyAddress from{f.client, f.serverUpper, f.serverLower, f.serverSize};
    if ((c & 0xEF) == kCtrlSNRM) {
        Snrm(f);
        return;
    }
    if ((c & 0xEF) == kCtrlDISC) {
        core_.counters.disc++;
        if (connected_ && f.client == addr_.client) {
            SendControl(kCtrlUA | kPF);
            Reset();
        } else {
            // DISC on a disconnected link, or from another client, gets DM with the sender's own
            // addressing.
            SendTo(from, kCtrlDM | kPF, Bytes(), false);
        }
        return;
    }
    if ((c & 0xEF) == kCtrlUI) return;  // nothing answers an unnumbered information frame
    // Other clients get DM only when they poll, and the connected session is untouched.
    if (!connected_ || f.client != addr_.client) {
        if (pf) SendTo(from, kCtrlDM | kPF, Bytes(), false);
        return;
    }
    if (frmr_) {
        if (pf) SendControl(kCtrlFRMR | kPF, frmrInfo_);
        return;
    }
    if ((c & 0x01) == 0) {
        IFrame(f);
    } else if ((c & 0x0F) == kCtrlRR || (c & 0x0F) == kCtrlRNR) {
        if (f.hasInfo) {
            Frmr(c, kFrmrW | kFrmrX);
            return;
        }
        if (!CheckNr(static_cast<uint8_t>(c >> 5 & 7))) {
            Frmr(c, kFrmrZ);
            return;
        }
        // Without the poll bit an RR or RNR only acknowledges; nothing is sent.
        if (!pf) return;
        // closingPollDue_ is set when Answer hands out a reply's last segment. An empty queue and
        // no unacked frame mean CheckNr just saw this poll confirm that segment, so the fault
        // fires once per reply.
        if ((c & 0x0F) == kCtrlRR && core_.faults.CountPolls() && closingPollDue_ && !unacked_ && txQueue_.empty()) {
            // The poll that closes a reply counts as a received frame: N(R)
            // runs one more ahead of the client's true count. After a reply
            // of one frame it is answered with an RR; after a segmented reply
            // with an I frame without information, which takes a send number.
            closingPollDue_ = false;
            pollsCounted_ = (pollsCounted_ + 1) & 7;
            if (core_.Logging()) core_.Log("fault: closing poll counted as a received frame");
            if (replySegmented_) {
                Outstanding o;
                o.ns = vs_;
                vs_ = (vs_ + 1) & 7;
                unacked_ = o;
                SendI(o);
                return;
            }
        }
        if ((c & 0x0F) == kCtrlRNR) {
            SendControl(static_cast<uint8_t>(Nr() << 5 | kPF | kCtrlRR));  // the client is busy: no I frames
        } else {
            Answer();
        }
    } else {
        Frmr(c, kFrmrW);  // a response type or an unknown command
    }
}

// An unknown client or malformed parameters get DM and leave the current session as it was.
// Otherwise the link is reset and connected to this client, even if another client was connected.
void HdlcLink::Snrm(const ClientFrame& f) {
    core_.counters.snrm++;
    ReplyAddress from{f.client, f.serverUpper, f.serverLower, f.serverSize};
    if (!core_.model.Account(f.client)) {
        if (core_.Logging()) core_.Log("SNRM from unknown client " + std::to_string(f.client));
        SendTo(from, kCtrlDM | kPF, Bytes(), false);
        return;
    }
    // Defaults when the SNRM has no information field or leaves a parameter out: 128-byte
    // information fields and windows of 1.
    uint32_t clientTx = 128, clientRx = 128, clientTxWindow = 1, clientRxWindow = 1;
    if (f.hasInfo) {
        const Bytes& p = f.info;
        // The group 81 80 must have a length byte covering exactly the rest, e.g. 81 80 06 05 01
        // 80 06 01 80 passes with length 6.
        bool ok = p.size() >= 3 && p[0] == 0x81 && p[1] == 0x80 && p[2] == p.size() - 3;
        size_t i = 3;
        while (ok && i < p.size()) {
            uint8_t id = p[i];
            if (i + 1 >= p.size()) {
                ok = false;
                break;
            }
            size_t len = p[i + 1];
            // Each parameter needs a length of 1 to 4 that fits inside the group. Any failed check
            // makes ok false and ends the loop.
            if (len < 1 || len > 4 || i + 2 + len > p.size()) {
                ok = false;
                break;
            }
            uint32_t v = 0;
            for (size_t k = 0; k < len; ++k) v = v << 8 | p[i + 2 + k];
            switch (id) {
            case 0x05: clientTx = v; ok = v >= 1; break;
            case 0x06: clientRx = v; ok = v >= 1; break;
            case 0x07: clientTxWindow = v; ok = v >= 1 && v <= 7; break;
            case 0x08: clientRxWindow = v; ok = v >= 1 && v <= 7; break;
            default: break;  // parameters the meter does not know are left aside
            }
            i += 2 + len;
        }
        if (!ok) {
            if (core_.Logging()) core_.Log("SNRM with bad parameters refused");
            SendTo(from, kCtrlDM | kPF, Bytes(), false);
            return;
        }
    }
    const MeterConfig& c = core_.config;
    // Clears any earlier session, including a pending FRMR and a queued reply, before the new one
    // is set up.
    Reset();
    connected_ = true;
    addr_ = from;
    // The meter's transmit length is bounded by what the client receives, and its receive length
    // by what the client sends. Each is also bounded by the configuration and by 2030, e.g. client
    // receive 256 with 128 configured gives maxTx_ 128.
    maxTx_ = static_cast<uint16_t>(std::min<uint32_t>({clientRx, c.maxInfoTx, 2030}));
    maxRx_ = static_cast<uint16_t>(std::min<uint32_t>({clientTx, c.maxInfoRx, 2030}));
    // Each window is the smaller of the client's and the configured one, the configured value
    // raised to at least 1.
    uint32_t windowTx = std::min<uint32_t>(clientRxWindow, std::max<uint8_t>(1, c.maxWindowTx));
    uint32_t windowRx = std::min<uint32_t>(clientTxWindow, std::max<uint8_t>(1, c.maxWindowRx));
    Bytes ua{0x81, 0x80, 0x00};
    PutParameter(ua, 0x05, maxTx_, false);
    PutParameter(ua, 0x06, maxRx_, false);
    PutParameter(ua, 0x07, windowTx, true);
    PutParameter(ua, 0x08, windowRx, true);
    // The group length is patched in once all four parameters are appended.
    ua[2] = static_cast<uint8_t>(ua.size() - 3);
    SendControl(kCtrlUA | kPF, ua);
}

// N(R) acknowledges every frame before it. With one frame outstanding the
// client may confirm it (N(R) = V(S)) or not yet (N(R) = its N(S)).
bool HdlcLink::CheckNr(uint8_t nr) {
    // Example: with N(S) 3 outstanding and vs_ 4, N(R) 3 keeps the frame for resending and N(R) 4
    // confirms it. Any other value fails and the caller sends FRMR with Z; with nothing
    // outstanding, only vs_ passes.
    if (unacked_ && nr == unacked_->ns) return true;
    if (nr == vs_) {
        unacked_.reset();
        return true;
    }
    return false;
}

void HdlcLink::IFrame(const ClientFrame& f) {
    const uint8_t c = f.control;
    const bool pf = (c & kPF) != 0;
    if (f.info.size() > maxRx_) {
        Frmr(c, kFrmrY);
        return;
    }
    uint8_t ns = c >> 1 & 7;
    if (core_.faults.CountPolls()) {
        // Such a meter checks the client's numbers against its own true
        // count and drops a frame that does not match without a word.
        const uint8_t nr = c >> 5 & 7;
        // Unlike CheckNr, this accepts only N(R) equal to vs_, not the N(S) of a frame still
        // outstanding.
        if (nr != vs_ || ns != vr_) {
            if (core_.Logging())
                core_.Log("fault: I frame with N(S)=" + std::to_string(ns) + " N(R)=" + std::to_string(nr) +
                          " discarded (expected N(S)=" + std::to_string(vr_) + " N(R)=" + std::to_string(vs_) + ")");
            return;
        }
    }
    if (!CheckNr(static_cast<uint8_t>(c >> 5 & 7))) {
        Frmr(c, kFrmrZ);
        return;
    }
    if (ns != vr_) {
        // A repeat of a frame already taken (its answer was lost) or one out
        // of sequence: the information is not taken again.
        if (pf) Answer();
        return;
    }
    // V(R) advances before the size check below.
    vr_ = (vr_ + 1) & 7;
    if (rxApdu_.size() + f.info.size() > kMaxApdu) {
        rxApdu_.clear();
        Frmr(c, kFrmrY);
        return;
    }
    rxApdu_.insert(rxApdu_.end(), f.info.begin(), f.info.end());
    if (f.segmented) {
        if (pf) SendControl(static_cast<uint8_t>(Nr() << 5 | kPF | kCtrlRR));
        return;
    }
    Bytes apdu;
    // Swapping empties rxApdu_ before the APDU is processed, so a reset during processing finds
    // nothing left to clear.
    apdu.swap(rxApdu_);
    ProcessApdu(apdu);
    if (cut_) return;
    if (pf) Answer();
}

// The request goes to the DLMS server with the connected client's address. Its reply gets the
// response LLC header E6 E7 00 and is queued in segments of at most maxTx_ bytes, replacing any
// earlier queue; sending waits for the client's poll.
void HdlcLink::ProcessApdu(const Bytes& apdu) {
    // LLC header of a request: destination LSAP E6, source LSAP E6, quality 00.
    if (apdu.size() < 4 || apdu[0] != 0xE6 || apdu[1] != 0xE6 || apdu[2] != 0x00) {
        if (core_.Logging()) core_.Log("APDU without the LLC header ignored");
        return;
    }
    Bytes request(apdu.begin() + 3, apdu.end());
    if (core_.Logging()) core_.Log("dlms rx " + Hex(request));
    Bytes reply = dlms_.Handle(request, addr_.client);
    // The cut fault drops the session, tells the sink to drop the connection, and sets cut_ so
    // that IFrame and Receive stop.
    if (dlms_.TakeCut()) {
        core_.counters.cuts++;
        if (core_.Logging()) core_.Log("fault: connection cut in a block transfer");
        Reset();
        cut_ = true;
        sink_.Cut();
        return;
    }
    if (!reply.empty()) {
        // The replacement is looked up by the request's first byte; the size check above
        // guarantees it exists.
        if (std::optional<Bytes> replaced = core_.faults.TakeReplacedReply(request[0])) {
            if (core_.Logging()) core_.Log("fault: reply " + Hex(reply) + " replaced");
            reply = std::move(*replaced);
        }
    }
    if (reply.empty()) return;
    if (core_.Logging()) core_.Log("dlms tx " + Hex(reply));
    Bytes full{0xE6, 0xE7, 0x00};
    full.insert(full.end(), reply.begin(), reply.end());
    txQueue_.clear();
    // Example: maxTx_ 128 and 300 bytes with header give segments of 128, 128 and 44, so
    // replySegmented_ is true.
    for (size_t at = 0; at < full.size(); at += maxTx_) {
        size_t n = std::min<size_t>(maxTx_, full.size() - at);
        txQueue_.emplace_back(full.begin() + static_cast<std::ptrdiff_t>(at),
                              full.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    replySegmented_ = txQueue_.size() > 1;
    closingPollDue_ = false;
}

// Answers a poll. An unconfirmed frame is repeated with its old N(S). Otherwise the next segment
// gets a new N(S), is marked segmented while more follow, and is held until confirmed. With
// nothing to send, an RR carries the current N(R).
void HdlcLink::Answer() {
    if (unacked_) {
        SendI(*unacked_);  // not confirmed: the same frame again
        return;
    }
    if (!txQueue_.empty()) {
        Outstanding o;
        o.info = std::move(txQueue_.front());
        txQueue_.pop_front();
        o.segmented = !txQueue_.empty();
        closingPollDue_ = txQueue_.empty();
        o.ns = vs_;
        vs_ = (vs_ + 1) & 7;
        unacked_ = o;
        SendI(o);
        return;
    }
    SendControl(static_cast<uint8_t>(Nr() << 5 | kPF | kCtrlRR));
}

// The wrong-sequence fault alters only the number sent. o.ns is kept, so a repeat carries the
// stored number unless the fault fires again.
void HdlcLink::SendI(const Outstanding& o) {
    uint8_t ns = o.ns;
    if (core_.faults.TakeWrongSequence()) {
        ns = (ns + 1) & 7;
        if (core_.Logging()) core_.Log("fault: wrong N(S)");
    }
    SendTo(addr_, static_cast<uint8_t>(Nr() << 5 | kPF | ns << 1), o.info, o.segmented);
}

// ---------------------------------------------------------------- serial line

uint32_t BaudOfCharacter(char z) {
    // Each step doubles the rate from 300: '3' gives 300 << 3 = 2400 and '6' gives 19200.
    if (z < '0' || z > '6') return 0;
    return 300u << (z - '0');
}

// With mode E configured the line starts at the sign-on, otherwise in HDLC at the configured rate;
// link_ gets this object as its sink.
SerialLine::SerialLine(MeterCore& core, std::function<void(const Bytes&)> write)
    : core_(core), write_(std::move(write)), link_(core, *this) {
    state_ = core.config.modeE ? State::SignOn : State::Hdlc;
    hdlcBaud_ = core.config.serialBaud;
}

// In HDLC the expected rate is hdlcBaud_: the configured rate, or after a mode E switch the rate
// agreed in the acknowledgement.
LineSettings SerialLine::Expected() const {
    LineSettings s;
    s.known = true;
    s.formatKnown = true;
    if (state_ == State::Hdlc) {
        s.baud = hdlcBaud_;
        s.dataBits = 8;
        s.parity = 'n';
    } else {
        s.baud = 300;  // IEC 62056-21 start: 300 baud, 7 data bits, even parity
        s.dataBits = 7;
        s.parity = 'e';
    }
    return s;
}

// Resets the link silently, drops the buffered sign-on text and restores the starting state and
// rate from the configuration.
void SerialLine::Restart() {
    link_.Reset();
    text_.clear();
    state_ = core_.config.modeE ? State::SignOn : State::Hdlc;
    hdlcBaud_ = core_.config.serialBaud;
}

void SerialLine::Receive(const uint8_t* data, size_t size, const LineSettings& line, SteadyClock::time_point now) {
    // Runs only when configured and when the transport reports the rate; data bits and parity are
    // compared only if it reports them too.
    if (core_.config.checkLineSettings && line.known) {
        LineSettings e = Expected();
        bool wrong = line.baud != e.baud ||
                     (line.formatKnown && (line.dataBits != e.dataBits || line.parity != e.parity));
        if (wrong) {
            // Characters at another rate or format arrive as garbage, which
            // the meter's UART discards.
            core_.counters.lostLineBytes += size;
            if (core_.Logging() && !lostReported_)
                core_.Log("line: " + std::to_string(size) + " bytes at " + std::to_string(line.baud) + " baud " +
                          std::to_string(line.dataBits) + line.parity + " lost (meter listens at " +
                          std::to_string(e.baud) + " baud " + std::to_string(e.dataBits) + e.parity + ")");
            // Only the first chunk of a run of wrong-setting bytes is logged; a chunk with the
            // right settings rearms the log.
            lostReported_ = true;
            return;
        }
        lostReported_ = false;
    }
    if (state_ != State::Hdlc) {
        text_.insert(text_.end(), data, data + size);
        SignOnBytes(now);
        return;
    }
    // The IEC 62056-21 break (SOH B 0 ETX) ends the HDLC session of a mode E line.
    static const uint8_t kBreak[] = {0x01, 'B', '0', 0x03};
    // The break is recognized only while no frame is half received and only when all four bytes
    // come in one chunk.
    if (core_.config.modeE && link_.Idle() && size >= 4 &&
        std::search(data, data + size, kBreak, kBreak + 4) != data + size) {
        if (core_.Logging()) core_.Log("mode E: break received, back to the sign-on");
        Restart();
        core_.counters.modeEBreaks++;
        return;
    }
    // Cut() sets cutPending_ during link_.Receive; the restart waits until that call has returned.
    cutPending_ = false;
    link_.Receive(data, size, now);
    if (cutPending_) {
        cutPending_ = false;
        Restart();  // as after a power failure
    }
}

// Loops over the buffered text until it can do no more. A complete sign-on request is answered
// with the identification. In the acknowledgement state, an ACK followed by five bytes decides
// between HDLC and a return to the sign-on.
void SerialLine::SignOnBytes(SteadyClock::time_point now) {
    const MeterConfig& c = core_.config;
    // Over 512 buffered bytes, only the last 256 are kept.
    if (text_.size() > 512) text_.erase(text_.begin(), text_.end() - 256);
    for (;;) {
        // A sign-on request "/?" address "!" CR LF, in either state.
        static const char kStart[] = "/?";
        auto start = std::search(text_.begin(), text_.end(), kStart, kStart + 2);
        if (start != text_.end()) {
            static const char kEnd[] = "!\r\n";
            auto end = std::search(start, text_.end(), kEnd, kEnd + 3);
            if (end != text_.end()) {
                std::string address(start + 2, end);
                text_.erase(text_.begin(), end + 3);
                // An empty address or the meter's serial number selects this meter; any other
                // request is consumed and the state reset.
                if (!address.empty() && address != c.serialNumber) {
                    if (core_.Logging()) core_.Log("mode E: sign-on for device '" + address + "' ignored");
                    state_ = State::SignOn;
                    continue;
                }
                // The manufacturer id is padded or cut to three characters, e.g. "AB" becomes
                // "ABX". The configured baud character follows, then backslash 2, the
                // identification and CR LF.
                std::string mfr = (c.manufacturerId + "XXX").substr(0, 3);
                std::string ident = "/" + mfr + c.modeEBaud + "\\2" + c.identification + "\r\n";
                if (core_.Logging()) core_.Log("mode E: identification " + ident.substr(0, ident.size() - 2));
                core_.counters.signOns++;
                write_(Bytes(ident.begin(), ident.end()));
                state_ = State::AwaitAck;
                // Each identification restarts the acknowledgement deadline, which Tick enforces.
                deadline_ = now + std::chrono::milliseconds(c.modeEAckTimeoutMs);
                continue;
            }
        }
        if (state_ == State::AwaitAck) {
            auto ack = std::find(text_.begin(), text_.end(), 0x06);
            // An ACK without five following bytes waits for more text.
            if (ack != text_.end() && text_.end() - ack >= 6) {
                // ACK, protocol control character, baud rate character, mode control character, CR LF.
                char v = static_cast<char>(ack[1]), z = static_cast<char>(ack[2]), y = static_cast<char>(ack[3]);
                bool crlf = ack[4] == '\r' && ack[5] == '\n';
                text_.erase(text_.begin(), ack + 6);
                // Only protocol and mode characters 2 switch to HDLC, and only at a rate character
                // no higher than the one offered. With modeEBaud '5', '4' (4800 baud) is accepted
                // and '6' refused.
                if (crlf && v == '2' && y == '2' && BaudOfCharacter(z) && z <= c.modeEBaud) {
                    hdlcBaud_ = BaudOfCharacter(z);
                    core_.counters.modeESwitches++;
                    state_ = State::Hdlc;
                    hdlcSince_ = now;
                    link_.Reset();
                    text_.clear();
                    if (core_.Logging()) core_.Log("mode E: HDLC at " + std::to_string(hdlcBaud_) + " baud");
                    return;
                }
                if (core_.Logging()) core_.Log("mode E: acknowledgement not for HDLC, back to the sign-on");
                state_ = State::SignOn;
                continue;
            }
        }
        // Keep only what may still begin a request.
        auto slash = std::find(text_.rbegin(), text_.rend(), '/');
        // In the sign-on state, text without any '/' cannot begin a request and is dropped. In the
        // acknowledgement state it is kept so the ACK can still be found.
        if (state_ == State::SignOn && slash == text_.rend()) text_.clear();
        return;
    }
}

// Expires the acknowledgement wait; the link's time-outs run only in HDLC.
void SerialLine::Tick(SteadyClock::time_point now) {
    if (state_ == State::AwaitAck && now > deadline_) {
        if (core_.Logging()) core_.Log("mode E: no acknowledgement, back to the sign-on");
        state_ = State::SignOn;
        text_.clear();
    }
    if (state_ != State::Hdlc) return;
    link_.Tick(now);
    // Without frames for the inactivity time a mode E line starts again at 300 baud.
    if (core_.config.modeE &&
        now - std::max(hdlcSince_, link_.LastFrame()) > std::chrono::milliseconds(core_.config.inactivityTimeoutMs)) {
        // Idle time counts from the later of the switch to HDLC and the last accepted frame, so a
        // line that switched but never got a frame also falls back.
        if (core_.Logging()) core_.Log("mode E: inactivity, back to the sign-on");
        Restart();
    }
}

}  // namespace meter_sim
