#pragma once
// The test meter: a DLMS/COSEM server over HDLC (IEC 62056-46/-53/-6-2) that
// tests start in-process on a loopback TCP port, a pseudo-terminal or a UDP
// port (a network serial server), and that the meter_sim program runs for
// people trying the workbench without a meter.
//
//     meter_sim::MeterConfig config;
//     config.profileRows = 10000;
//     meter_sim::Meter meter(config);
//     uint16_t port = meter.StartTcp();          // 127.0.0.1, a free port
//     meter.faults().DropReceivedFrame(3);       // ignore the 3rd frame from now
//     ...
//     meter.Stop();                              // joins every thread
//
// It has its own framing and A-XDR code and never uses the client's classes.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace meter_sim {

using Bytes = std::vector<uint8_t>;
using Obis = std::array<uint8_t, 6>;

// "1-0:1.8.0.255" (also "1-0:1.8.0*255" and "1.0.1.8.0.255"); throws
// std::invalid_argument on anything else.
Obis ParseObis(const std::string& text);
std::string ObisText(const Obis& ln);

// Local time "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD") as seconds since
// 1970-01-01 00:00:00 of the same clock, as MeterConfig takes times; nullopt
// for a date that does not exist.
std::optional<int64_t> ParseLocalTime(const std::string& text);
std::string FormatLocalTime(int64_t localSeconds);

// One association the meter accepts, chosen by the client's HDLC address.
struct ClientAccount {
    uint8_t address = 16;     // client SAP
    int mechanism = 0;        // 0 no authentication, 1 low-level (password)
    std::string password;     // mechanism 1
    bool management = false;  // full access rights; otherwise the public, read-only rights
};

// The family of tariff-schedule meters the test meter plays: which object
// tells the meter type and in which forms its activity calendar and special
// days table name seasons, week profiles, day profiles and tariffs.
// - Generic: no meter-type object; season "S1" from 1 January with week
//   "W1", day profiles 1 and 2, special days with indices 1 and 2.
// - Tiben: meter type in 0-0:96.1.11.255; seasons and week profiles named by
//   decimal numbers from "0", day ids from 0, script selectors 1..4.
// - Ulvet: meter type in 0-0:96.1.3.255; seasons "S01".., weeks "W01"..,
//   day ids 0..23 (even: workdays, odd: weekdays), tariffs as a bit set A..H
//   with script 0.0.0.0.0.0; special day 255 names no day profile.
// - Morvask: the meter type is the serial number (0-0:96.1.0.255), 16
//   characters beginning with the model, as "QEL-MVK1..." (UseFamily sets
//   one); seasons "se0" and weeks "week0" blank-filled to 6 characters, day
//   ids from 0, script selectors 0..3.
enum class MeterFamily { Generic, Tiben, Ulvet, Morvask };

struct MeterConfig {
    // HDLC (IEC 62056-46)
    uint16_t logicalAddress = 1;   // upper server address
    uint16_t physicalAddress = 1;  // lower server address (2- and 4-byte addressing)
    uint16_t maxInfoTx = 512;      // the meter's limits for the negotiation, at most 2030
    uint16_t maxInfoRx = 512;
    uint8_t maxWindowTx = 1;       // 1..7
    uint8_t maxWindowRx = 1;

    // DLMS (IEC 62056-53)
    // Default: 16 public without authentication, 1 management with the
    // low-level password "12345678".
    std::vector<ClientAccount> clients;
    uint16_t maxReceivePdu = 1024;     // server max receive PDU size announced in the AARE
    uint32_t conformance = 0x001E1D;   // supported: block transfer with get/set/action,
                                       // multiple references, get, set, selective access, action
    size_t maxTransferBytes = 65536;   // bound of a value collected from blocks
    // The answer to the last parameter block of an ACTION: with-pblock (the
    // returned value as raw data, empty when the method returns nothing) or
    // action-response-normal.
    bool actionBlockReplyNormal = false;
    size_t certificateBytes = 600;     // length of the value export_certificate returns

    // Identity
    std::string serialNumber = "12345678";  // also the device address of the mode E sign-on
    std::string manufacturerId = "ULV";     // three letters of the mode E identification
    std::string identification = "ULVETSIM";

    // Serial lines (pseudo-terminal, UDP network serial server)
    bool modeE = false;            // start with the IEC 62056-21 mode E sign-on at 300 baud
    char modeEBaud = '5';          // baud rate character offered: '0' 300 ... '6' 19200
    uint32_t serialBaud = 19200;   // HDLC baud rate when modeE is off
    bool checkLineSettings = true; // bytes sent at another baud rate (or format) are lost

    // Clock: local time = UTC + timeZoneMinutes; the clock's deviation is -timeZoneMinutes.
    std::optional<int64_t> clockStart;  // local seconds since 1970; unset: the computer's clock
    bool clockFrozen = false;           // the clock stands still (exact bytes in tests)
    int timeZoneMinutes = 60;

    // Load profile 1-0:99.1.0.255: row i is captured at profileStart + i * profilePeriod
    // and its values are computed from i (LoadProfileRow), nothing is stored.
    uint32_t profileRows = 1000;
    int64_t profileStart = 1704067200;  // 2024-01-01 00:00:00 local
    uint32_t profilePeriod = 900;

    // Tariff schedule: the activity calendar 0-0:13.0.0.255 and the special
    // days table 0-0:11.0.0.255 in the forms of the family.
    MeterFamily family = MeterFamily::Generic;
    // Entries of the special days table: 0 keeps the family's own; more adds
    // entries (index counting on, one a day through the year, every year)
    // until the table holds this many. The table takes at least this many
    // entries in a SET, and never fewer than 64.
    uint32_t specialDays = 0;
    // Both calendars grown, after their own records, to this many seasons
    // (season k names week profile k), this many week profiles, day profiles
    // up to this many (256 at most, day ids counting on from the first free
    // one) and this many switch points in their first day profile; names and
    // tariffs in the family's forms. 0 keeps the family's calendars. The
    // passive attributes then take calendars this large in a SET.
    uint32_t calendarEntries = 0;
    // A large object list: after its own objects the meter lists this many
    // data objects (class 1) 0-0:129.D.E*F, D.E.F the object's number 0, 1,
    // ... in three bytes; each reads back its number (attribute 2,
    // double-long-unsigned).
    uint32_t extraObjects = 0;
    // A wide load profile: its capture objects are its six columns followed
    // by the value (attribute 2) of this many of the extra objects, from
    // number 0 (at most extraObjects).
    uint32_t profileExtraColumns = 0;

    // Timing
    int inactivityTimeoutMs = 120000;  // link (and mode E) falls back to disconnected
    int interCharTimeoutMs = 2000;     // a partial frame older than this is dropped
    int modeEAckTimeoutMs = 5000;      // identification sent, acknowledgement awaited

    // Trace of frames and events ("rx 7E A0 ..."); empty: none. Called from the
    // meter's threads.
    std::function<void(const std::string&)> log;

    MeterConfig();
};

// The family's names: "generic", "tiben", "ulvet", "morvask".
std::optional<MeterFamily> ParseMeterFamily(const std::string& name);
// Makes config a meter of the family; a Morvask meter gets the serial number
// "QEL-MVK100012345" (its meter type).
void UseFamily(MeterConfig& config, MeterFamily family);

// Values of load-profile row `index` (what the meter answers for it).
struct ProfileRow {
    int64_t time = 0;          // local seconds
    uint8_t status = 0;
    uint32_t activeImport = 0;    // 1-0:1.8.0.255, Wh
    uint32_t activeExport = 0;    // 1-0:2.8.0.255, Wh
    uint32_t reactiveImport = 0;  // 1-0:3.8.0.255, varh
    uint32_t reactiveExport = 0;  // 1-0:4.8.0.255, varh
};
ProfileRow LoadProfileRow(const MeterConfig& config, uint32_t index);

// Fault switches; thread-safe, effective at once. "nth" counts from the call:
// 1 is the next frame. Each one-shot switch fires once and disarms itself.
class Faults {
public:
    void DropReceivedFrame(unsigned nth);   // the nth valid frame received is ignored
    void DropSentFrame(unsigned nth);       // the nth frame is processed but its answer lost
    void CorruptFcs(unsigned nth);          // the nth frame sent has a wrong FCS
    void WrongSequence(unsigned nth);       // the nth I frame sent carries a wrong N(S)
    // Cut the connection (TCP: close it; serial and UDP: the meter resets
    // its link as after a power failure) when reply block `block` of a GET or
    // ACTION is due, or when block `block` of a SET or ACTION request arrives.
    void CutAtBlock(unsigned block);
    void SetByteDelay(unsigned ms);         // pause before every byte sent
    void SetFrameDelay(unsigned ms);        // pause before every frame sent
    void SetSilent(bool on);                // answer nothing at all
    void SetSplitFrames(bool on, unsigned gapMs = 30);  // every frame in two writes
    void SetRejectPassword(bool on);        // low-level authentication always fails
    // The poll that closes a reply counts as a frame received, as a widely
    // deployed server stack does: it is answered with an RR (a reply of one
    // frame) or an I frame without information (a segmented reply), and the
    // meter's N(R) runs ahead of the client's V(S) by the polls counted. The
    // client's I frames must carry their true N(S) and acknowledge the empty
    // I frames; others are dropped without a word.
    void SetCountPolls(bool on);
    // A selective read of the load profile answers one row more than its
    // array declares: an undeclared row follows the array.
    void SetSurplusRow(bool on);
    // Every frame goes out as line noise: as many bytes, none of them a flag.
    void SetNoise(bool on);
    // A hand-made answer: the nth reply APDU from now (1: the next) is
    // replaced by `apdu` (without the LLC header; the link frames and
    // segments it as any reply, and an empty one answers nothing). With
    // `service` set (C0 GET, C1 SET, C3 ACTION, 60 AARQ, 62 RLRQ) only the
    // replies to requests with that tag count. The request itself is carried
    // out as usual. Several replacements may wait at once, each counting on
    // its own.
    void ReplaceReply(Bytes apdu, unsigned nth = 1, uint8_t service = 0);
    void Clear();

    // Used by the meter.
    bool TakeDropReceived() { return Take(dropReceived_); }
    bool TakeDropSent() { return Take(dropSent_); }
    bool TakeCorruptFcs() { return Take(corruptFcs_); }
    bool TakeWrongSequence() { return Take(wrongSequence_); }
    bool TakeCutAtBlock(unsigned block);
    unsigned ByteDelay() const { return byteDelay_.load(std::memory_order_acquire); }
    unsigned FrameDelay() const { return frameDelay_.load(std::memory_order_acquire); }
    bool Silent() const { return silent_.load(std::memory_order_acquire); }
    bool SplitFrames() const { return split_.load(std::memory_order_acquire); }
    unsigned SplitGap() const { return splitGap_.load(std::memory_order_acquire); }
    bool RejectPassword() const { return rejectPassword_.load(std::memory_order_acquire); }
    bool CountPolls() const { return countPolls_.load(std::memory_order_acquire); }
    bool SurplusRow() const { return surplusRow_.load(std::memory_order_acquire); }
    bool Noise() const { return noise_.load(std::memory_order_acquire); }
    // Counts a reply to a request with this tag; the replacement when one is due.
    std::optional<Bytes> TakeReplacedReply(uint8_t service);

private:
    struct Replacement {
        unsigned left;
        uint8_t service;
        Bytes apdu;
    };
    static bool Take(std::atomic<unsigned>& countdown);
    std::atomic<unsigned> dropReceived_{0}, dropSent_{0}, corruptFcs_{0}, wrongSequence_{0};
    std::atomic<unsigned> cutAtBlock_{0};
    std::atomic<unsigned> byteDelay_{0}, frameDelay_{0}, splitGap_{30};
    std::atomic<bool> silent_{false}, split_{false}, rejectPassword_{false}, countPolls_{false}, surplusRow_{false},
        noise_{false};
    std::mutex replacementsMutex_;
    std::vector<Replacement> replacements_;
};

struct Stats {
    uint64_t framesReceived = 0;   // valid frames addressed to the meter
    uint64_t framesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t badFrames = 0;        // HCS/FCS errors, bad format, lost bytes
    uint64_t connections = 0;      // TCP connections accepted
    uint64_t snrm = 0;
    uint64_t disc = 0;
    uint64_t associations = 0;     // AARQ accepted
    uint64_t rejectedAssociations = 0;
    uint64_t apdus = 0;            // complete request APDUs received
    uint64_t signOns = 0;          // mode E identifications sent
    uint64_t modeESwitches = 0;    // mode E acknowledgements taken (line switched to HDLC)
    uint64_t modeEBreaks = 0;      // IEC 62056-21 breaks taken (back to the sign-on)
    uint64_t lostLineBytes = 0;    // bytes sent at wrong line settings (serial, UDP)
    uint64_t ignoredDatagrams = 0; // UDP datagrams from ports no line belongs to
    uint64_t cuts = 0;             // connections cut by the fault switch
};

// UDP as a network serial server. With `control` the server port takes
// "init <baud> <parity> <data> <stop>" datagrams from local port
// bindPortBase + 2n - 1 and HDLC frames from bindPortBase + 2n - 2 of the
// client (n = line); without it the server's data port is `port` and the
// client sends from port + 1.
struct UdpOptions {
    uint16_t port = 0;  // 0: a free port
    std::string bindAddress = "127.0.0.1";
    bool control = true;
    uint16_t bindPortBase = 20000;
    int line = 1;                  // 1..32
    bool checkSourcePorts = true;  // ignore datagrams from other ports
};

class MeterCore;
class Transport;

class Meter {
public:
    explicit Meter(MeterConfig config = MeterConfig());
    ~Meter();
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

    // Start a transport; each returns where it listens and throws
    // std::runtime_error when it cannot. Several transports may run at once;
    // they share the meter's objects.
    uint16_t StartTcp(uint16_t port = 0, const std::string& bindAddress = "127.0.0.1");
    std::string StartPty();  // the slave path, raw mode, 9600 baud
    uint16_t StartUdp(const UdpOptions& options = UdpOptions());
    // Stops every transport and joins its threads. Idempotent.
    void Stop();

    Faults& faults();
    Stats stats() const;
    const MeterConfig& config() const;

    // The encoded value of an attribute as the meter holds it, without access
    // checks (empty when there is no such attribute). For tests.
    Bytes AttributeValue(uint16_t classId, const Obis& ln, uint8_t attribute);
    // Current meter time, local seconds.
    int64_t MeterTime() const;

private:
    std::unique_ptr<MeterCore> core_;
    std::vector<std::unique_ptr<Transport>> transports_;
};

}  // namespace meter_sim
