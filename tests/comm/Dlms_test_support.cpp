/*
 * Helpers for client tests against a simulated meter. ReadLength and Skip walk A-XDR lengths and
 * values so that a result vector can be cut into its entries. ErrorText turns an error record into
 * UTF-8, and Outcome and Failure capture the message of a thrown Exception. MeterSession owns the
 * host, the meter, the profile and a lazily made client; on destruction it disconnects the client
 * before it stops the meter. LanguageScope swaps gLanguage for its own lifetime.
 */
#include "Dlms_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace dlms_test {

// A byte below 0x80 is the length itself. Otherwise its low 7 bits count the length bytes that
// follow, high byte first: 82 01 00 gives k = 2 and n = 256.
size_t ReadLength(const Bytes& b, size_t& pos) {
    if (pos >= b.size()) throw std::out_of_range("length");
    const uint8_t first = b[pos++];
    if (first < 0x80) return first;
    const size_t k = first & 0x7F;
    size_t n = 0;
    for (size_t i = 0; i < k; ++i) {
        if (pos >= b.size()) throw std::out_of_range("length");
        n = (n << 8) | b[pos++];
    }
    return n;
}

namespace {

void Skip(const Bytes& b, size_t& pos, int depth) {
    // The depth limit bounds recursion through nested containers, and a missing tag byte throws.
    if (depth > 64 || pos >= b.size()) throw std::out_of_range("value");
    const uint8_t tag = b[pos++];
    size_t fixed = 0;
    switch (tag) {
    case 0: return;
    case 1:
    case 2: {
        // Tags 1 and 2 hold a count and then that many nested values, each of them skipped in
        // turn.
        const size_t count = ReadLength(b, pos);
        for (size_t k = 0; k < count; ++k) Skip(b, pos, depth + 1);
        return;
    }
    // The length is a bit count rounded up to whole bytes: 12 bits take 2 bytes.
    case 4: fixed = (ReadLength(b, pos) + 7) / 8; break;
    case 9:
    case 10:
    case 12: fixed = ReadLength(b, pos); break;
    case 3: case 13: case 15: case 17: case 22: fixed = 1; break;
    case 16: case 18: fixed = 2; break;
    case 5: case 6: case 23: fixed = 4; break;
    case 20: case 21: case 24: fixed = 8; break;
    case 25: fixed = 12; break;
    case 26: fixed = 5; break;
    case 27: fixed = 4; break;
    // The error record's length byte counts 2-byte units. 2n+1 covers that byte and the units, and
    // at() throws when the byte is missing.
    case 0xFA: fixed = 2 * static_cast<size_t>(b.at(pos)) + 1; break;
    default: throw std::out_of_range("tag " + std::to_string(tag));
    }
    pos += fixed;
    // Checked after the move, so a value that ends exactly at the last byte passes.
    if (pos > b.size()) throw std::out_of_range("value runs past the end");
}

}  // namespace

size_t EntrySize(const Bytes& b, size_t pos) {
    size_t end = pos;
    // Skips a copy of pos, so the caller's position is left unchanged.
    Skip(b, end, 0);
    return end - pos;
}

std::vector<Bytes> SplitEntries(const Bytes& result, size_t count) {
    std::vector<Bytes> entries;
    size_t pos = 0;
    const size_t n = ReadLength(result, pos);
    // EXPECT records a mismatch and goes on, so the entries actually present are still split.
    EXPECT_EQ(n, count);
    for (size_t k = 0; k < n; ++k) {
        const size_t size = EntrySize(result, pos);
        entries.emplace_back(result.begin() + static_cast<std::ptrdiff_t>(pos),
                             result.begin() + static_cast<std::ptrdiff_t>(pos + size));
        pos += size;
    }
    EXPECT_EQ(pos, result.size()) << "bytes after the last entry";
    // Pads or cuts to count, so callers can index 0 to count-1 even after a count mismatch.
    entries.resize(count);
    return entries;
}

std::string ErrorText(const Bytes& entry) {
    // Accepts only FA, a unit count and exactly two bytes per unit. FA 02 00 41 00 42 has size 6 =
    // 2 + 2*2 and gives "AB".
    if (entry.size() < 2 || entry[0] != 0xFA || entry.size() != 2u + 2u * entry[1]) return std::string();
    std::string text;
    for (size_t k = 0; k < entry[1]; ++k) {
        const unsigned unit = (entry[2 + 2 * k] << 8) | entry[3 + 2 * k];
        // Each 16-bit unit is encoded on its own as one, two or three UTF-8 bytes.
        if (unit < 0x80) {
            text.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            text.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return text;
}

Expected Outcome(const std::function<void()>& f) {
    Expected e;
    // Only Exception is caught; any other exception leaves Outcome.
    try {
        f();
    } catch (const Exception& x) {
        e.raised = true;
        e.message = x.Message();
    }
    return e;
}

std::string Failure(const std::function<void()>& f) {
    const Expected e = Outcome(f);
    return e.raised ? e.message : "<none>";
}

MeterSession::MeterSession(meter_sim::MeterConfig config) : meter(std::move(config)) {
    profile.DiscToNDMTimeout = 0;
    profile.ResponseTimeout = 1000;
    profile.InactivityTimeout = 600000;
}

MeterSession::~MeterSession() {
    // Prints the log before teardown, so the disconnect's own lines are not included.
    if (std::getenv("DLMS_TEST_TRACE"))
        for (const TestHost::Line& line : host.Lines()) std::printf("%s\n", line.text.c_str());
    if (client) {
        client->SetAbort(false);
        // Errors of the disconnect are swallowed so that the destructor never throws. The client
        // is reset before meter.Stop.
        try {
            client->Disconnect();
        } catch (...) {
        }
        client.reset();
    }
    meter.Stop();
}

TDLMS& MeterSession::Client() {
    // Made on the first call with a pointer to this session's profile; later calls return the same
    // client.
    if (!client) client = std::make_unique<TDLMS>(&profile);
    return *client;
}

void MeterSession::UseManagement(const std::string& password) {
    profile.ClientAddress = 1;
    profile.Authentication = 1;
    profile.AssociationPassword = password;
}

TcpSession::TcpSession(meter_sim::MeterConfig config) : MeterSession(std::move(config)) {
    // The meter picks its port, and the profile is pointed at it.
    port = meter.StartTcp();
    profile.CommunicationMedia = 1;
    profile.IPAddress = "127.0.0.1";
    profile.IPPort = port;
}

LanguageScope::LanguageScope(const std::string& folder, const std::string& name) : old_(gLanguage) {
    // The working directory is changed only for the constructor, while the language object is made
    // and selected from that folder.
    ScopedCwd cwd(folder);
    language_ = std::make_unique<TLanguage>("ulvet-dlms");
    language_->Select(name, "", "");
    gLanguage = language_.get();
}

LanguageScope::~LanguageScope() { gLanguage = old_; }

}  // namespace dlms_test
