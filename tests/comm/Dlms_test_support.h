#pragma once
// Helpers of the client tests: a test meter on loopback with a profile that
// reaches it, request items, and reading result vectors back.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dlms.h"
#include "Exception.h"
#include "Language.h"
#include "Meter_sim.h"
#include "Profile.h"
#include "Read_write_object.h"
#include "TestHost.h"

namespace dlms_test {

using Bytes = std::vector<uint8_t>;
using Ln = std::array<uint8_t, 6>;

inline const Ln kClock{0, 0, 1, 0, 0, 255};
inline const Ln kActiveImport{1, 0, 1, 8, 0, 255};
inline const Ln kVoltage{1, 0, 32, 7, 0, 255};
inline const Ln kLoadProfile{1, 0, 99, 1, 0, 255};
inline const Ln kSpecialDays{0, 0, 11, 0, 0, 255};
inline const Ln kAssociation{0, 0, 40, 0, 0, 255};
inline const Ln kCurrentTariff{0, 0, 96, 14, 0, 255};
inline const Ln kU16{0, 0, 128, 0, 0, 255};
inline const Ln kOctets{0, 0, 128, 0, 1, 255};
inline const Ln kAllTypes{0, 0, 128, 0, 2, 255};
inline const Ln kDenied{0, 0, 128, 0, 3, 255};
inline const Ln kManyValues{0, 0, 128, 0, 4, 255};
inline const Ln kUndefined{0, 0, 128, 9, 9, 255};
inline const Ln& kReadOnlyU16 = kCurrentTariff;

inline meter_sim::Obis ToObis(const Ln& ln) { return ln; }

inline TDLMSReadWriteObject Item(uint16_t classId, const Ln& ln, uint8_t index, Bytes access = {}, Bytes data = {}) {
    TDLMSReadWriteObject item(classId, ln.data(), index, std::move(access));
    item.Data = std::move(data);
    return item;
}

// Selective access by entry: selector 2, {from_entry, to_entry,
// from_selected_value, to_selected_value}.
inline Bytes EntryDescriptor(uint32_t fromEntry, uint32_t toEntry, uint16_t fromColumn, uint16_t toColumn) {
    Bytes b = {0x02, 0x02, 0x04};
    auto u32 = [&](uint32_t v) {
        b.push_back(0x06);
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(0x12);
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    };
    u32(fromEntry);
    u32(toEntry);
    u16(fromColumn);
    u16(toColumn);
    return b;
}

// The A-XDR length form.
inline void AppendLength(Bytes& out, size_t n) {
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFF) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    }
}

// A result vector of these entries.
inline Bytes WithCount(const std::vector<Bytes>& entries) {
    Bytes out;
    AppendLength(out, entries.size());
    for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

size_t ReadLength(const Bytes& b, size_t& pos);
// Size of the one A-XDR value (or error record) at pos.
size_t EntrySize(const Bytes& b, size_t pos);
// Splits a result vector into its entries; the count must be `count`.
std::vector<Bytes> SplitEntries(const Bytes& result, size_t count);
inline std::vector<Bytes> SplitSetEntries(const Bytes& result, size_t count) { return SplitEntries(result, count); }
// The text of an error record (UTF-16 high byte first, ASCII expected here
// and other characters as UTF-8); empty when the entry is no error record.
std::string ErrorText(const Bytes& entry);

// The message of the exception that f raises ("<none>" when it raises none).
std::string Failure(const std::function<void()>& f);
struct Expected {
    bool raised = false;
    std::string message;
};
Expected Outcome(const std::function<void()>& f);

// A test meter, the test host and a profile with fast settings (no pause
// before connecting, short time-outs); the client is made on first use.
// DLMS_TEST_TRACE=1 prints the session's log at its end.
struct MeterSession {
    explicit MeterSession(meter_sim::MeterConfig config);
    ~MeterSession();
    TDLMS& Client();
    // Client 1 with the low-level password.
    void UseManagement(const std::string& password);

    TestHost host;
    ScopedHost installed{host};
    meter_sim::Meter meter;
    TProfileElement profile;
    std::unique_ptr<TDLMS> client;
};

// The meter on a loopback TCP port and a profile that reaches it.
struct TcpSession : MeterSession {
    explicit TcpSession(meter_sim::MeterConfig config = meter_sim::MeterConfig());
    uint16_t port = 0;
};

// Installs gLanguage with the language files of a folder, the named one active.
class LanguageScope {
public:
    LanguageScope(const std::string& folder, const std::string& name);
    ~LanguageScope();

private:
    std::unique_ptr<TLanguage> language_;
    TLanguage* old_;
};

}  // namespace dlms_test
