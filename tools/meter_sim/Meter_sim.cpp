/*
 * Implements the test meter's public side: logical-name parsing and printing, family selection,
 * computed load-profile rows, the fault switches and the Meter handle. Meter owns one MeterCore
 * built from the config and a list of transports; each Start call builds a transport over that
 * shared core and keeps it until Stop stops and destroys them all. Tests arm switches through
 * faults(), and the meter's threads consume them through the Take methods and getters. Reads for
 * tests, AttributeValue and MeterTime, hold the model's mutex like the meter's own work on the
 * model.
 */
#include "Meter_sim.h"

#include <cstdio>
#include <stdexcept>

#include "Sim_core.h"
#include "Sim_transport.h"

namespace meter_sim {

MeterConfig::MeterConfig() {
    // Address 16 is public with no authentication; address 1 is management with low-level password
    // "12345678".
    clients = {ClientAccount{16, 0, "", false}, ClientAccount{1, 1, "12345678", true}};
}

Obis ParseObis(const std::string& text) {
    Obis ln{};
    int part = 0;
    unsigned value = 0;
    bool digits = false;
    // Runs one step past the end so the '\0' sentinel closes the sixth group like a separator.
    for (size_t i = 0; i <= text.size(); ++i) {
        char ch = i < text.size() ? text[i] : '\0';
        if (ch >= '0' && ch <= '9') {
            value = value * 10 + static_cast<unsigned>(ch - '0');
            digits = true;
            // A group above 255 aborts the parse and ends in the throw.
            if (value > 255) break;
            continue;
        }
        static const char kSeparators[] = "-:..*";
        bool sepOk = ch == '\0' ? part == 5 : (part < 5 && (ch == kSeparators[part] || ch == '.'));
        // An empty group such as "1--0:..." or a stray character throws.
        if (!digits || !sepOk) break;
        ln[static_cast<size_t>(part++)] = static_cast<uint8_t>(value);
        value = 0;
        digits = false;
        if (ch == '\0') return ln;
    }
    throw std::invalid_argument("not a logical name: " + text);
}

std::string ObisText(const Obis& ln) {
    char buf[32];
    // Six values of up to 3 digits plus 5 separators need at most 23 bytes, so 32 never truncates.
    std::snprintf(buf, sizeof buf, "%u-%u:%u.%u.%u.%u", ln[0], ln[1], ln[2], ln[3], ln[4], ln[5]);
    return buf;
}

std::optional<MeterFamily> ParseMeterFamily(const std::string& name) {
    if (name == "generic") return MeterFamily::Generic;
    if (name == "tiben") return MeterFamily::Tiben;
    if (name == "ulvet") return MeterFamily::Ulvet;
    if (name == "morvask") return MeterFamily::Morvask;
    return std::nullopt;
}

void UseFamily(MeterConfig& config, MeterFamily family) {
    config.family = family;
    // Only Morvask changes the serial number; choosing another family later keeps whatever serial
    // number is already set.
    if (family == MeterFamily::Morvask) config.serialNumber = "QEL-MVK100012345";
}

ProfileRow LoadProfileRow(const MeterConfig& config, uint32_t index) {
    ProfileRow r;
    // Defaults give row 4 the time 1704067200 + 4 * 900 = 1704070800.
    r.time = config.profileStart + static_cast<int64_t>(index) * config.profilePeriod;
    // Bit 0x01 marks every 7th row from row 0 and bit 0x04 rows 49, 99, ...; row 49 gets 0x05.
    r.status = static_cast<uint8_t>((index % 7 == 0 ? 0x01 : 0) | (index % 50 == 49 ? 0x04 : 0));
    // Row 10: 1000000 + 1250 + 3 * 2 = 1001256.
    r.activeImport = 1000000u + 125u * index + 3u * (index % 8);
    r.activeExport = 5000u + 7u * index + index % 5;
    r.reactiveImport = 20000u + 31u * index + 2u * (index % 3);
    r.reactiveExport = 300u + 2u * index + index % 2;
    return r;
}

// ---------------------------------------------------------------- faults

bool Faults::Take(std::atomic<unsigned>& countdown) {
    // Zero means disarmed; only the call that moves the count from 1 to 0 returns true, so nth 3
    // gives false, false, true, then false for good.
    unsigned v = countdown.load(std::memory_order_acquire);
    while (v != 0) {
        // On failure compare_exchange_weak reloads v, so the loop retries with the current count.
        if (countdown.compare_exchange_weak(v, v - 1, std::memory_order_acq_rel)) return v == 1;
    }
    return false;
}

bool Faults::TakeCutAtBlock(unsigned block) {
    unsigned expected = block;
    // Fires only when the armed block equals this one; the exchange to 0 lets just one caller win,
    // and block 0 never matches.
    return block != 0 && cutAtBlock_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void Faults::DropReceivedFrame(unsigned nth) { dropReceived_.store(nth, std::memory_order_release); }
void Faults::DropSentFrame(unsigned nth) { dropSent_.store(nth, std::memory_order_release); }
void Faults::CorruptFcs(unsigned nth) { corruptFcs_.store(nth, std::memory_order_release); }
void Faults::WrongSequence(unsigned nth) { wrongSequence_.store(nth, std::memory_order_release); }
void Faults::CutAtBlock(unsigned block) { cutAtBlock_.store(block, std::memory_order_release); }
void Faults::SetByteDelay(unsigned ms) { byteDelay_.store(ms, std::memory_order_release); }
void Faults::SetFrameDelay(unsigned ms) { frameDelay_.store(ms, std::memory_order_release); }
void Faults::SetSilent(bool on) { silent_.store(on, std::memory_order_release); }
void Faults::SetRejectPassword(bool on) { rejectPassword_.store(on, std::memory_order_release); }
void Faults::SetCountPolls(bool on) { countPolls_.store(on, std::memory_order_release); }
void Faults::SetSurplusRow(bool on) { surplusRow_.store(on, std::memory_order_release); }
void Faults::SetNoise(bool on) { noise_.store(on, std::memory_order_release); }

void Faults::SetSplitFrames(bool on, unsigned gapMs) {
    // The gap is stored before the flag, so a reader that acquires split as on also sees its gap.
    splitGap_.store(gapMs, std::memory_order_release);
    split_.store(on, std::memory_order_release);
}

void Faults::ReplaceReply(Bytes apdu, unsigned nth, uint8_t service) {
    // nth 0 would never fall due, so it is not queued.
    if (nth == 0) return;
    std::lock_guard<std::mutex> lock(replacementsMutex_);
    replacements_.push_back(Replacement{nth, service, std::move(apdu)});
}

std::optional<Bytes> Faults::TakeReplacedReply(uint8_t service) {
    std::lock_guard<std::mutex> lock(replacementsMutex_);
    std::optional<Bytes> due;
    for (auto it = replacements_.begin(); it != replacements_.end();) {
        // Service 0 counts replies to every request tag.
        if (it->service != 0 && it->service != service) {
            ++it;
            continue;
        }
        // Every matching entry counts down on each reply, even one that is not the winner, so
        // later entries keep their own schedule.
        if (--it->left == 0) {
            // Two replacements due for the same reply: the one asked for first wins.
            if (!due) due = std::move(it->apdu);
            it = replacements_.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

void Faults::Clear() {
    // splitGap_ is not reset here; it keeps the last gap set.
    for (std::atomic<unsigned>* a : {&dropReceived_, &dropSent_, &corruptFcs_, &wrongSequence_, &cutAtBlock_,
                                     &byteDelay_, &frameDelay_})
        a->store(0, std::memory_order_release);
    silent_.store(false, std::memory_order_release);
    split_.store(false, std::memory_order_release);
    rejectPassword_.store(false, std::memory_order_release);
    for (std::atomic<bool>* b : {&countPolls_, &surplusRow_, &noise_}) b->store(false, std::memory_order_release);
    std::lock_guard<std::mutex> lock(replacementsMutex_);
    replacements_.clear();
}

// ---------------------------------------------------------------- meter

Meter::Meter(MeterConfig config) : core_(std::make_unique<MeterCore>(config)) {}

// Joins the transports' threads before core_ is destroyed.
Meter::~Meter() { Stop(); }

uint16_t Meter::StartTcp(uint16_t port, const std::string& bindAddress) {
    uint16_t bound = 0;
    // The transport writes the port it actually bound into bound, which matters when port 0 asks
    // for a free one.
    transports_.push_back(StartTcpTransport(*core_, bindAddress, port, bound));
    return bound;
}

std::string Meter::StartPty() {
    std::string path;
    transports_.push_back(StartPtyTransport(*core_, path));
    return path;
}

uint16_t Meter::StartUdp(const UdpOptions& options) {
    uint16_t bound = 0;
    transports_.push_back(StartUdpTransport(*core_, options, bound));
    return bound;
}

void Meter::Stop() {
    // Every transport is stopped before any is destroyed.
    for (auto& t : transports_) t->Stop();
    transports_.clear();
}

Faults& Meter::faults() { return core_->faults; }

const MeterConfig& Meter::config() const { return core_->config; }

Stats Meter::stats() const {
    const Counters& c = core_->counters;
    Stats s;
    s.framesReceived = c.framesReceived;
    s.framesSent = c.framesSent;
    s.bytesReceived = c.bytesReceived;
    s.bytesSent = c.bytesSent;
    s.badFrames = c.badFrames;
    s.connections = c.connections;
    s.snrm = c.snrm;
    s.disc = c.disc;
    s.associations = c.associations;
    s.rejectedAssociations = c.rejectedAssociations;
    s.apdus = c.apdus;
    s.signOns = c.signOns;
    s.modeESwitches = c.modeESwitches;
    s.modeEBreaks = c.modeEBreaks;
    s.lostLineBytes = c.lostLineBytes;
    s.ignoredDatagrams = c.ignoredDatagrams;
    s.cuts = c.cuts;
    return s;
}

Bytes Meter::AttributeValue(uint16_t classId, const Obis& ln, uint8_t attribute) {
    Model& m = core_->model;
    // The lock covers the lookup and the Get.
    std::lock_guard<std::mutex> lock(m.Mutex());
    CosemObject* o = m.Find(ln);
    // A missing object and a class mismatch both give the empty result.
    if (!o || o->ClassId() != classId) return {};
    // A synthetic management association for client 1 with no PDU limit (0xFFFF) stands in for a
    // real client.
    AssociationInfo management;
    management.established = true;
    management.management = true;
    management.clientAddress = 1;
    management.conformance = core_->config.conformance;
    management.clientMaxPdu = 0xFFFF;
    CallContext ctx{m, management};
    Source s;
    // Any nonzero result from Get counts as no attribute.
    if (o->Get(attribute, nullptr, ctx, s) != 0) return {};
    return ReadAll(*s);
}

int64_t Meter::MeterTime() const {
    std::lock_guard<std::mutex> lock(core_->model.Mutex());
    return core_->model.Now();
}

}  // namespace meter_sim
