// meter_sim: the test meter as a program. It serves until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Meter_sim.h"
#include "Sim_time.h"

namespace {

// Printed unchanged by --help. Of the defaults it names, only the TCP endpoint and the 30 ms split
// gap are set in main itself; the text must be kept in step with the parser by hand.
const char kHelp[] =
    "Usage: meter_sim [options]\n"
    "A DLMS/COSEM test meter: HDLC (IEC 62056-46) over TCP, a pseudo-terminal or UDP,\n"
    "logical-name referencing (IEC 62056-53), GET/SET/ACTION with block transfer.\n"
    "\n"
    "Transports (default: --tcp 127.0.0.1:4059):\n"
    "  --tcp [ADDR:]PORT        HDLC over TCP; ADDR is 127.0.0.1 unless given; PORT 0 picks a free port\n"
    "  --pty                    HDLC over a pseudo-terminal (a serial line); prints its path\n"
    "  --udp [ADDR:]PORT        network serial server over UDP: \"init <baud> <parity> <data> <stop>\"\n"
    "                           control datagrams and HDLC frames as datagrams\n"
    "  --udp-base N             base of the client's ports (default 20000): line n sends control from\n"
    "                           N+2n-1 and data from N+2n-2\n"
    "  --udp-line N             the meter's line, 1..32 (default 1)\n"
    "  --udp-no-control         no control datagrams: the client sends frames from PORT+1\n"
    "  --udp-any-port           accept datagrams from any source port\n"
    "Serial lines (pty, udp):\n"
    "  --mode-e                 start with the IEC 62056-21 mode E sign-on at 300 baud\n"
    "  --mode-e-baud Z          baud rate character offered, 0 (300) .. 6 (19200); default 5\n"
    "  --baud N                 HDLC baud rate without mode E (default 19200)\n"
    "  --no-line-check          hear bytes sent at any baud rate and format\n"
    "Meter:\n"
    "  --server-address U[:L]   upper (logical) and lower (physical) HDLC address (default 1:1)\n"
    "  --password TEXT          low-level password of management client 1 (default 12345678)\n"
    "  --client A:M[:PW[:m]]    association of client address A with mechanism M (0 none, 1 password),\n"
    "                           password PW, and with m management rights; replaces one of that address\n"
    "  --serial TEXT            serial number, also the mode E device address (default 12345678)\n"
    "  --max-info N             largest HDLC information field (default 512, at most 2030)\n"
    "  --window N               largest HDLC window, 1..7 (default 1)\n"
    "  --max-pdu N              server max receive PDU size (default 1024)\n"
    "  --rows N                 load profile rows (default 1000)\n"
    "  --objects N              N more data objects 0-0:129.D.E*F in the object list (D.E.F = 0 .. N-1)\n"
    "  --profile-objects N      the load profile also captures the first N of those data objects\n"
    "  --period S               load profile capture period in seconds (default 900)\n"
    "  --profile-start TIME     time of row 0, \"YYYY-MM-DD HH:MM:SS\" (default 2024-01-01 00:00:00)\n"
    "  --clock TIME             set the meter clock (default: the computer's clock)\n"
    "  --clock-frozen           the clock stands still\n"
    "  --tz MINUTES             local time minus UTC (default 60)\n"
    "  --family NAME            tariff-schedule family: generic (default), tiben, ulvet or morvask: the\n"
    "                           meter-type object and the calendar and special days in the family's forms;\n"
    "                           morvask sets the serial number QEL-MVK100012345 unless --serial is given\n"
    "  --special-days N         the special days table holds N entries (default: the family's own)\n"
    "  --calendar-entries N     both calendars hold N seasons, N week profiles, N day profiles (256 at\n"
    "                           most) and N switch points in their first day profile (default: the family's)\n"
    "Faults:\n"
    "  --drop-rx N              ignore the Nth frame received\n"
    "  --drop-tx N              lose the Nth answer\n"
    "  --corrupt-fcs N          send the Nth frame with a wrong FCS\n"
    "  --wrong-ns N             send the Nth I frame with a wrong N(S)\n"
    "  --cut-at-block N         cut the connection at block N of a block transfer\n"
    "  --byte-delay MS          pause before every byte sent\n"
    "  --frame-delay MS         pause before every frame sent\n"
    "  --split-frames[=MS]      send every frame in two writes, MS apart (default 30)\n"
    "  --silent                 answer nothing\n"
    "  --reject-password        refuse every password\n"
    "  --count-polls            count the poll closing each reply as a received frame\n"
    "  --surplus-row            a selective profile read carries one row its array does not declare\n"
    "  --noise                  send noise (no flags) in place of every frame\n"
    "Other:\n"
    "  --verbose                trace frames and APDUs on stderr\n"
    "  --help                   this text\n";

// A type of its own so that parse errors exit with status 2 and a hint, while start-up failures
// exit with status 1.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Rejects empty text, trailing characters, overflow and values above max, all with max included.
// The leading '-' check is needed because strtoul would negate "-1" into a huge value rather than
// fail. Example: "--window 8" fails because 8 > 7.
unsigned long Number(const std::string& option, const std::string& text, unsigned long max) {
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v > max || text[0] == '-')
        throw Usage(option + ": not a number in range: " + text);
    return v;
}

// Both bounds are inclusive: "--tz -60" passes, "--tz 721" throws.
long SignedNumber(const std::string& option, const std::string& text, long min, long max) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < min || v > max)
        throw Usage(option + ": not a number in range: " + text);
    return v;
}

// "[ADDR:]PORT" with ADDR 127.0.0.1 by default.
void Endpoint(const std::string& option, const std::string& text, std::string& address, uint16_t& port) {
    size_t colon = text.rfind(':');
    address = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
    port = static_cast<uint16_t>(Number(option, colon == std::string::npos ? text : text.substr(colon + 1), 65535));
}

// Turns a failed parse into a usage error that names the option.
int64_t Time(const std::string& option, const std::string& text) {
    std::optional<int64_t> t = meter_sim::ParseLocalTime(text);
    if (!t) throw Usage(option + ": not a time \"YYYY-MM-DD HH:MM:SS\": " + text);
    return *t;
}

// Keeps empty parts: "1:" gives {"1", ""} and "" gives {""}, so an empty field later fails Number
// as empty text. When find returns npos, substr takes the rest of the string.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// Options are first collected into locals. They are then applied in a fixed order: family, then
// serial, then UDP, then the default TCP endpoint, then the meter and its faults, then the
// transports.
int main(int argc, char** argv) {
    meter_sim::MeterConfig config;
    // A later --tcp replaces an earlier one, so at most one TCP listener starts.
    std::optional<std::pair<std::string, uint16_t>> tcp;
    bool pty = false;
    std::optional<meter_sim::UdpOptions> udp;
    // Collected apart from udp so that --udp-base, --udp-line and the other UDP options may come
    // before or after --udp. UDP starts only if --udp itself was given.
    meter_sim::UdpOptions udpOptions;
    bool udpGiven = false;
    bool verbose = false;
    // Held back until after UseFamily, so an explicit --serial overrides the serial number a
    // family sets.
    std::optional<std::string> serial;
    meter_sim::MeterFamily family = meter_sim::MeterFamily::Generic;
    // Fault values are gathered before the Meter exists and handed to its Faults object once it is
    // constructed.
    struct FaultSetting {
        unsigned dropRx = 0, dropTx = 0, corrupt = 0, wrongNs = 0, cut = 0, byteDelay = 0, frameDelay = 0, split = 0;
        bool splitOn = false, silent = false, reject = false, countPolls = false, surplusRow = false, noise = false;
    } faults;

    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        for (size_t i = 0; i < args.size(); ++i) {
            std::string a = args[i];
            std::string inlineValue;
            bool hasInline = false;
            // Any long option may take "--name=value"; only the first '=' splits. Options without
            // a value ignore an inline one, so "--pty=x" acts as "--pty".
            if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
                inlineValue = a.substr(a.find('=') + 1);
                a = a.substr(0, a.find('='));
                hasInline = true;
            }
            // An inline value wins. Otherwise the next argument is consumed and i advances past
            // it, so the value is never parsed as an option, even when it starts with "--".
            auto value = [&]() -> std::string {
                if (hasInline) return inlineValue;
                if (i + 1 >= args.size()) throw Usage(a + " needs a value");
                return args[++i];
            };
            if (a == "--help" || a == "-h") {
                std::cout << kHelp;
                return 0;
            } else if (a == "--tcp") {
                std::string address;
                uint16_t port;
                Endpoint(a, value(), address, port);
                tcp = {address, port};
            } else if (a == "--pty") {
                pty = true;
            } else if (a == "--udp") {
                Endpoint(a, value(), udpOptions.bindAddress, udpOptions.port);
                udpGiven = true;
            } else if (a == "--udp-base") {
                udpOptions.bindPortBase = static_cast<uint16_t>(Number(a, value(), 65535));
            } else if (a == "--udp-line") {
                // Number caps the value at 32; the lower bound is checked separately.
                udpOptions.line = static_cast<int>(Number(a, value(), 32));
                if (udpOptions.line < 1) throw Usage("--udp-line: 1..32");
            } else if (a == "--udp-no-control") {
                udpOptions.control = false;
            } else if (a == "--udp-any-port") {
                udpOptions.checkSourcePorts = false;
            } else if (a == "--mode-e") {
                config.modeE = true;
            } else if (a == "--mode-e-baud") {
                std::string z = value();
                // Stored as the character '0'..'6', not as a number.
                if (z.size() != 1 || z[0] < '0' || z[0] > '6') throw Usage("--mode-e-baud: 0..6");
                config.modeEBaud = z[0];
            } else if (a == "--baud") {
                config.serialBaud = static_cast<uint32_t>(Number(a, value(), 115200));
            } else if (a == "--no-line-check") {
                config.checkLineSettings = false;
            } else if (a == "--server-address") {
                // "16" sets only the logical address, "16:17" sets both; each is at most 0x3FFF,
                // and a third field is refused.
                std::vector<std::string> p = Split(value(), ':');
                if (p.size() > 2) throw Usage("--server-address: U[:L]");
                config.logicalAddress = static_cast<uint16_t>(Number(a, p[0], 0x3FFF));
                if (p.size() == 2) config.physicalAddress = static_cast<uint16_t>(Number(a, p[1], 0x3FFF));
            } else if (a == "--password") {
                // Applies to any address-1 account present at this point. A later --client for
                // address 1 replaces that account, and with it this password; an earlier one
                // receives it.
                std::string pw = value();
                for (meter_sim::ClientAccount& c : config.clients)
                    if (c.address == 1) c.password = pw;
            } else if (a == "--client") {
                // Mechanism may be only 0 or 1, and management needs a fourth field of exactly
                // "m". Any existing account with the same address is removed first, so a later
                // --client for an address wins. Example: "32:1:secret" gives address 32, password
                // secret and no management rights.
                std::vector<std::string> p = Split(value(), ':');
                if (p.size() < 2 || p.size() > 4) throw Usage("--client: A:M[:PW[:m]]");
                meter_sim::ClientAccount c;
                c.address = static_cast<uint8_t>(Number(a, p[0], 127));
                c.mechanism = static_cast<int>(Number(a, p[1], 1));
                if (p.size() > 2) c.password = p[2];
                c.management = p.size() > 3 && p[3] == "m";
                std::erase_if(config.clients, [&](const meter_sim::ClientAccount& x) { return x.address == c.address; });
                config.clients.push_back(c);
            } else if (a == "--serial") {
                serial = value();
            } else if (a == "--family") {
                const std::string name = value();
                const std::optional<meter_sim::MeterFamily> f = meter_sim::ParseMeterFamily(name);
                if (!f) throw Usage("--family: generic, tiben, ulvet or morvask: " + name);
                family = *f;
            } else if (a == "--special-days") {
                config.specialDays = static_cast<uint32_t>(Number(a, value(), 65535));
            } else if (a == "--calendar-entries") {
                config.calendarEntries = static_cast<uint32_t>(Number(a, value(), 4096));
            } else if (a == "--max-info") {
                // The cast follows the range check, so the value never truncates. The same limit
                // is used for sending and receiving.
                uint16_t n = static_cast<uint16_t>(Number(a, value(), 2030));
                if (n < 16) throw Usage("--max-info: at least 16");
                config.maxInfoTx = config.maxInfoRx = n;
            } else if (a == "--window") {
                // 1..7, used for both directions.
                uint8_t n = static_cast<uint8_t>(Number(a, value(), 7));
                if (n < 1) throw Usage("--window: 1..7");
                config.maxWindowTx = config.maxWindowRx = n;
            } else if (a == "--max-pdu") {
                uint16_t n = static_cast<uint16_t>(Number(a, value(), 65535));
                if (n < 64) throw Usage("--max-pdu: at least 64");
                config.maxReceivePdu = n;
            } else if (a == "--rows") {
                config.profileRows = static_cast<uint32_t>(Number(a, value(), 100000000));
            } else if (a == "--objects") {
                config.extraObjects = static_cast<uint32_t>(Number(a, value(), 1u << 24));
            } else if (a == "--profile-objects") {
                config.profileExtraColumns = static_cast<uint32_t>(Number(a, value(), 1u << 24));
            } else if (a == "--period") {
                // 1 second up to 31 days (2678400 s).
                config.profilePeriod = static_cast<uint32_t>(Number(a, value(), 86400 * 31));
                if (config.profilePeriod == 0) throw Usage("--period: at least 1");
            } else if (a == "--profile-start") {
                config.profileStart = Time(a, value());
            } else if (a == "--clock") {
                config.clockStart = Time(a, value());
            } else if (a == "--clock-frozen") {
                config.clockFrozen = true;
            } else if (a == "--tz") {
                config.timeZoneMinutes = static_cast<int>(SignedNumber(a, value(), -720, 720));
            } else if (a == "--drop-rx") {
                // Each counted fault accepts up to one million; the counts are passed on to Faults
                // unchanged.
                faults.dropRx = static_cast<unsigned>(Number(a, value(), 1000000));
            } else if (a == "--drop-tx") {
                faults.dropTx = static_cast<unsigned>(Number(a, value(), 1000000));
            } else if (a == "--corrupt-fcs") {
                faults.corrupt = static_cast<unsigned>(Number(a, value(), 1000000));
            } else if (a == "--wrong-ns") {
                faults.wrongNs = static_cast<unsigned>(Number(a, value(), 1000000));
            } else if (a == "--cut-at-block") {
                faults.cut = static_cast<unsigned>(Number(a, value(), 1000000));
            } else if (a == "--byte-delay") {
                faults.byteDelay = static_cast<unsigned>(Number(a, value(), 60000));
            } else if (a == "--frame-delay") {
                faults.frameDelay = static_cast<unsigned>(Number(a, value(), 60000));
            } else if (a == "--split-frames") {
                faults.splitOn = true;
                // The gap is read only from an inline value: "--split-frames=50" gives 50 ms,
                // whereas "--split-frames 50" keeps 30 ms and then fails on "50" as an unknown
                // option.
                faults.split = hasInline ? static_cast<unsigned>(Number(a, inlineValue, 60000)) : 30;
            } else if (a == "--silent") {
                faults.silent = true;
            } else if (a == "--reject-password") {
                faults.reject = true;
            } else if (a == "--count-polls") {
                faults.countPolls = true;
            } else if (a == "--surplus-row") {
                faults.surplusRow = true;
            } else if (a == "--noise") {
                faults.noise = true;
            } else if (a == "--verbose") {
                verbose = true;
            } else {
                // Quotes the whole argument, including any inline value.
                throw Usage("unknown option " + args[i]);
            }
        }
    } catch (const Usage& e) {
        std::cerr << "meter_sim: " << e.what() << "\n(see meter_sim --help)\n";
        return 2;
    }

    // UseFamily runs before the serial override, so --serial wins even with morvask.
    meter_sim::UseFamily(config, family);
    if (serial) config.serialNumber = *serial;
    if (udpGiven) udp = udpOptions;
    // The default endpoint is used only when no transport was asked for.
    if (!tcp && !pty && !udp) tcp = {"127.0.0.1", 4059};

    // Static so that the capture-less lambda can reach it. It keeps log lines from several
    // transport threads from interleaving.
    static std::mutex logMutex;
    if (verbose) {
        config.log = [](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            std::fprintf(stderr, "%s\n", line.c_str());
        };
    }

    // SIGINT and SIGTERM are taken by sigwait below, in no thread of the meter.
    sigset_t signals;
    // Blocked before the Meter is built, so every thread the meter and its transports start
    // inherits the mask and the signals reach only sigwait.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    meter_sim::Meter meter(config);
    // Applied before any transport starts, so the first frame already sees the fault settings.
    meter_sim::Faults& f = meter.faults();
    f.DropReceivedFrame(faults.dropRx);
    f.DropSentFrame(faults.dropTx);
    f.CorruptFcs(faults.corrupt);
    f.WrongSequence(faults.wrongNs);
    f.CutAtBlock(faults.cut);
    f.SetByteDelay(faults.byteDelay);
    f.SetFrameDelay(faults.frameDelay);
    f.SetSplitFrames(faults.splitOn, faults.split);
    f.SetSilent(faults.silent);
    f.SetRejectPassword(faults.reject);
    f.SetCountPolls(faults.countPolls);
    f.SetSurplusRow(faults.surplusRow);
    f.SetNoise(faults.noise);

    try {
        if (tcp) {
            // Prints the bound port, so "--tcp 0" shows the port that was chosen.
            uint16_t port = meter.StartTcp(tcp->second, tcp->first);
            std::printf("meter_sim: HDLC over TCP on %s:%u\n", tcp->first.c_str(), port);
        }
        if (pty) {
            std::string path = meter.StartPty();
            std::printf("meter_sim: HDLC over the pseudo-terminal %s\n", path.c_str());
        }
        if (udp) {
            uint16_t port = meter.StartUdp(*udp);
            // Repeats UdpTransport's port arithmetic; & 0xFFFF matches its uint16_t wrap.
            if (udp->control)
                std::printf("meter_sim: network serial server on UDP %s:%u, line %d (client ports %u control, %u data)\n",
                            udp->bindAddress.c_str(), port, udp->line, (udp->bindPortBase + 2 * udp->line - 1) & 0xFFFF,
                            (udp->bindPortBase + 2 * udp->line - 2) & 0xFFFF);
            else
                std::printf("meter_sim: HDLC over UDP on %s:%u (client port %u)\n", udp->bindAddress.c_str(), port,
                            (port + 1) & 0xFFFF);
        }
    } catch (const std::exception& e) {
        // Start-up failures such as a busy port exit with status 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Flushed because a piped stdout is fully buffered, and main is about to block in sigwait.
    std::fflush(stdout);

    int sig = 0;
    // Blocks until SIGINT or SIGTERM, then stops the meter, which joins the transports' threads.
    sigwait(&signals, &sig);
    meter.Stop();
    return 0;
}
