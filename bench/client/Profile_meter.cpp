// The test meter of the load-profile benchmarks (see Profile_meter.h).

#include "Profile_meter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <stdexcept>

#include "Dlms.h"
#include "Dlms_factory.h"
#include "Dlmsobjectlist.h"
#include "Profile.h"

namespace bench_profile {

namespace {

using Bytes = std::vector<uint8_t>;

// Serves the meter in the forked child: it sends its TCP port up the pipe, answers each 's' byte
// with the raw stats struct, and stops the meter on any other byte or when the pipe closes.
void RunChild(const meter_sim::MeterConfig& config, int in, int out) {
    meter_sim::Meter meter(config);
    const uint16_t port = meter.StartTcp();
    (void)!write(out, &port, sizeof port);
    char c;
    while (read(in, &c, 1) == 1) {
        if (c == 's') {
            const meter_sim::Stats s = meter.stats();
            (void)!write(out, &s, sizeof s);
        } else {
            break;
        }
    }
    meter.Stop();
}

// Builds one capture-object entry: a fixed header, the class id split high byte first (class 8
// gives 0x00, 0x08), the six logical-name bytes, and a fixed tail.
Bytes CaptureObject(uint16_t classId, std::initializer_list<uint8_t> ln) {
    Bytes b = {0x02, 0x04, 0x12, static_cast<uint8_t>(classId >> 8), static_cast<uint8_t>(classId), 0x09, 0x06};
    for (uint8_t x : ln) b.push_back(x);
    for (uint8_t x : {0x0F, 0x02, 0x12, 0x00, 0x00}) b.push_back(x);
    return b;
}

// The profile gets eight columns (clock, status, four energies, voltage,
// current), which empties it; then 10,000 captures fill it again.
void PrepareProfile(uint16_t port) {
    TProfileElement p;
    p.CommunicationMedia = 1;
    p.IPAddress = "127.0.0.1";
    p.IPPort = port;
    p.DiscToNDMTimeout = 0;
    p.ClientAddress = 1;
    p.Authentication = 1;
    p.AssociationPassword = "12345678";
    p.CosemTxBufSize = 1024;
    p.CosemRxBufSize = 1024;
    TDLMS client(&p);
    // A fixed header followed by the eight concatenated entries; the meter must answer the Set
    // with exactly {0x01, 0x00} or setup fails.
    Bytes columns = {0x01, 0x08};
    for (const Bytes& c : {CaptureObject(8, {0, 0, 1, 0, 0, 255}), CaptureObject(1, {0, 0, 96, 10, 1, 255}),
                           CaptureObject(3, {1, 0, 1, 8, 0, 255}), CaptureObject(3, {1, 0, 2, 8, 0, 255}),
                           CaptureObject(3, {1, 0, 3, 8, 0, 255}), CaptureObject(3, {1, 0, 4, 8, 0, 255}),
                           CaptureObject(3, {1, 0, 32, 7, 0, 255}), CaptureObject(3, {1, 0, 31, 7, 0, 255})})
        columns.insert(columns.end(), c.begin(), c.end());
    std::vector<TDLMSReadWriteObject> set{Item(7, kLoadProfile, 3, columns)};
    Bytes result;
    client.Set(set, result);
    if (result != Bytes{0x01, 0x00}) throw std::runtime_error("capture_objects not written");
    // The kRows captures go out as ten Action calls of 1000 items each rather than one request.
    std::vector<TDLMSReadWriteObject> captures(kRows, Item(7, kLoadProfile, 2, {0x01, 0x0F, 0x00}));
    for (size_t done = 0; done < captures.size(); done += 1000) {
        std::vector<TDLMSReadWriteObject> batch(captures.begin() + static_cast<std::ptrdiff_t>(done),
                                                captures.begin() + static_cast<std::ptrdiff_t>(done + 1000));
        client.Action(batch, result);
    }
    client.Disconnect();
}

}  // namespace

meter_sim::MeterConfig ProfileMeterConfig() {
    meter_sim::MeterConfig config;
    config.profileRows = kRows;
    config.clockFrozen = true;
    // Places the clock just past the last capture; the row count is widened to 64 bits before
    // multiplying by the period.
    config.clockStart = config.profileStart + int64_t{kRows} * config.profilePeriod;
    config.maxInfoTx = config.maxInfoRx = 2030;
    config.maxReceivePdu = 4096;
    return config;
}

// The down pipe carries commands to the child and the up pipe carries replies; each side closes
// the ends it does not use.
void MeterProcess::Start(const meter_sim::MeterConfig& config) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        close(down[1]);
        close(up[0]);
        RunChild(config, down[0], up[1]);
        // _exit skips the parent's static destructors and exit handlers, which the child inherited
        // through fork.
        _exit(0);
    }
    close(down[0]);
    close(up[1]);
    toChild = down[1];
    fromChild = up[0];
    // Blocks until the child has started listening, so port is valid once Start returns.
    if (read(fromChild, &port, sizeof port) != static_cast<ssize_t>(sizeof port)) throw std::runtime_error("meter");
}

// Throws if the child is gone or sends a short reply.
meter_sim::Stats MeterProcess::GetStats() {
    char c = 's';
    meter_sim::Stats s;
    if (write(toChild, &c, 1) != 1 || read(fromChild, &s, sizeof s) != static_cast<ssize_t>(sizeof s))
        throw std::runtime_error("stats");
    return s;
}

void MeterProcess::Stop() {
    // A pid of zero or below makes repeated calls, or calls after a failed Start, do nothing.
    if (pid <= 0) return;
    char c = 'q';
    (void)!write(toChild, &c, 1);
    int status = 0;
    // Reaps the child before closing the pipes.
    waitpid(pid, &status, 0);
    close(toChild);
    close(fromChild);
    pid = -1;
}

MeterProcess& Meter() {
    // Started and filled once, on first call; the pointer is never deleted, so no destructor runs
    // at exit and Stop must be called explicitly.
    static MeterProcess* meter = [] {
        auto* m = new MeterProcess;
        m->Start();
        PrepareProfile(m->port);
        return m;
    }();
    return *meter;
}

void ReachMeter(TProfileElement& profile, const MeterProcess& meter, int32_t frameSize, int32_t receivePdu) {
    profile.CommunicationMedia = kMediaTcp;
    profile.IPAddress = "127.0.0.1";
    profile.IPPort = meter.port;
    profile.DiscToNDMTimeout = 0;
    profile.HDLCTxBufSize = profile.HDLCRxBufSize = frameSize;
    profile.CosemTxBufSize = 1024;
    profile.CosemRxBufSize = receivePdu;
}

TDLMSReadWriteObject Item(uint16_t classId, const uint8_t* ln, uint8_t index, std::vector<uint8_t> data) {
    TDLMSReadWriteObject item(classId, ln, index);
    item.Data = std::move(data);
    return item;
}

// User plus system time of the whole process, all threads included; for example 1 s 500000 µs plus
// 0 s 700000 µs gives 2.2.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The new client is owned by profile.DLMS.
void ConnectProfile(TProfileElement& profile) {
    ReachMeter(profile, Meter(), 2030, 4096);
    profile.DLMS.reset(new TDLMS(&profile));
}

// Two GETs: the association's object list, then attribute 3 of every class-3 register, all in one
// request.
void ReadObjectList(TDLMS& client, TProfileElement& profile) {
    const uint8_t association[6] = {0, 0, 40, 0, 0, 255};
    std::vector<TDLMSReadWriteObject> items{Item(15, association, 2)};
    TBytes reply;
    client.Get(items, reply);
    size_t pos = 0;
    // Moves pos past the reply's leading length before the list is decoded.
    DecodeLength(reply, pos);
    TDLMS::DecodeObjectList(reply, pos, profile.ObjectList);
    std::vector<TDLMSObjectElement*> registers;
    items.clear();
    for (const auto& e : profile.ObjectList)
        if (e && e->GetClassId() == 3) {
            registers.push_back(e.get());
            items.push_back(Item(3, e->GetLogicalName().Data(), 3));
        }
    client.Get(items, reply);
    pos = 0;
    DecodeLength(reply, pos);
    // Each register's scaler and unit are decoded through a fresh class-3 object, one after
    // another from the shared pos.
    for (TDLMSObjectElement* e : registers) {
        std::unique_ptr<TDLMSObject> o = CreateDLMSObject(3);
        o->DecodeAttribute(reply, pos, 3);
        e->SetScalerUnit(static_cast<int8_t>(o->GetScaler()), static_cast<uint8_t>(o->GetUnit()));
    }
}

// The row targets class 7 at the kLoadProfile logical name, with the given attribute index.
std::unique_ptr<TParamElement> ProfileRow(const std::string& title, int8_t attribute) {
    auto p = std::make_unique<TParamElement>();
    p->Title = title;
    p->Flags = kParamUserEnabled;
    p->ClassId = 7;
    std::copy(kLoadProfile, kLoadProfile + 6, p->LogicalName.begin());
    p->Index = attribute;
    p->Column = "Value";
    return p;
}

}  // namespace bench_profile
