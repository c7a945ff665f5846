#pragma once
// Helpers of the end-to-end tests: a user's session with the test meter
// through the profile's own client (TProfileElement::DLMS), the object list
// read from the meter, interface-class objects made by the factory for its
// entries, and GET/SET/ACTION through result vectors.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../comm/Dlms_test_support.h"
#include "Dlms.h"
#include "Dlms_request.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Meter_sim.h"
#include "Profile.h"
#include "Read_write_object.h"

namespace e2e {

using dlms_test::Bytes;
using dlms_test::Ln;

// The test meter's objects.
inline const Ln kAssociation{0, 0, 40, 0, 0, 255};
inline const Ln kClock{0, 0, 1, 0, 0, 255};
inline const Ln kCurrentTariff{0, 0, 96, 14, 0, 255};
inline const Ln kActiveImport{1, 0, 1, 8, 0, 255};
inline const Ln kVoltage{1, 0, 32, 7, 0, 255};
inline const Ln kFrequency{1, 0, 14, 7, 0, 255};
inline const Ln kOperatingTime{0, 0, 96, 8, 0, 255};
inline const Ln kMaximumDemand{1, 0, 1, 6, 0, 255};
inline const Ln kLoadProfile{1, 0, 99, 1, 0, 255};
inline const Ln kCalendar{0, 0, 13, 0, 0, 255};
inline const Ln kSpecialDays{0, 0, 11, 0, 0, 255};
inline const Ln kTariffScripts{0, 0, 10, 0, 100, 255};
inline const Ln kDisconnectScripts{0, 0, 10, 0, 106, 255};
inline const Ln kDisconnect{0, 0, 96, 3, 10, 255};
inline const Ln kSecuritySetup{0, 0, 43, 0, 0, 255};
inline const Ln kLocalPort{0, 0, 20, 0, 0, 255};
inline const Ln kU16{0, 0, 128, 0, 0, 255};        // long-unsigned, read-write
inline const Ln kOctets{0, 0, 128, 0, 1, 255};     // octet string up to 4096 bytes
inline const Ln kAllTypes{0, 0, 128, 0, 2, 255};   // structure of every data type
inline const Ln kNoAccess{0, 0, 128, 0, 3, 255};
inline const Ln kManyValues{0, 0, 128, 0, 4, 255};  // array of 400 long-unsigned
inline const Ln kWriteOnly{0, 0, 128, 0, 5, 255};

// The client's text of the meter's read-write-denied result.
inline const std::string kDeniedText = "Access error: Read/Write denied";

// A meter whose clock stands at 2024-03-15 10:20:30 (local, UTC+1), so that
// texts are exact.
meter_sim::MeterConfig FrozenMeter();

// The test meter and a profile that reaches it; the client is the profile's
// own (made on first use, as the first page thread does).
struct Session : dlms_test::MeterSession {
    explicit Session(meter_sim::MeterConfig config);
    ~Session();
    // The profile's client.
    TDLMS& Dlms();
    // Client 1 with the meter's low-level password.
    void UseManagement();
};

// The meter on a loopback TCP port.
struct TcpSession : Session {
    explicit TcpSession(meter_sim::MeterConfig config = FrozenMeter());
    uint16_t port = 0;
};

// The session of the object pages: the object list read first, each object
// made once for its entry and kept there.
struct PageSession : TcpSession {
    explicit PageSession(bool management = true);
    TDLMSObject& Object(const Ln& ln);
    // Reads attributes into the page's object; their texts (or the failures).
    std::vector<std::string> Read(const Ln& ln, const std::vector<int>& indices);
    std::string Read(const Ln& ln, int index) { return Read(ln, std::vector<int>{index})[0]; }
    // The attribute's text as a fresh object of the class reads it from the meter.
    std::string ReadBack(const Ln& ln, int index);
    // Runs a method of the page's object: "" or the error text.
    std::string Run(const Ln& ln, int method);
    // The attribute's value as the meter holds it.
    Bytes Stored(const Ln& ln, int index);
};

// The interface-class object of an object-list entry: made by the factory on
// first use, with the entry's logical name, and owned by the entry.
TDLMSObject& ObjectOf(TDLMSObjectElement& element);

// The entry of the object list with this logical name (any class); fails the
// test and returns null when the list has none.
TDLMSObjectElement* Find(const TProfileElement& profile, const Ln& ln, int16_t classId = 0);

// Reads the association's object_list (0-0:40.0.0.255 attribute 2) and
// decodes it into the profile's object list.
void ReadObjectList(Session& s);

// One GET (or SET, ACTION) call; the entries of its result vector, checked
// to be one per item.
std::vector<Bytes> Get(TDLMS& client, std::vector<TDLMSReadWriteObject> items);
std::vector<Bytes> Set(TDLMS& client, const std::vector<TDLMSReadWriteObject>& items);
std::vector<Bytes> Action(TDLMS& client, const std::vector<TDLMSReadWriteObject>& items);

// The request items of an object's attribute (with optional selective
// access), of a write (the attribute encoded by its class) and of a method
// (its parameter encoded by the class): the program's own.
using ::AttributeItem;
using ::MethodItem;
using ::WriteItem;

// Decodes one result entry into attribute `index` of the object; "" when it
// decoded and took the whole entry, else the failure's text (an error record
// gives its own text).
std::string DecodeEntry(TDLMSObject& object, int index, const Bytes& entry);

// A value as the client writes it back: the same A-XDR value with every
// date-time, date and time (tags 25, 26, 27) as an octet string of its bytes,
// the form COSEM attributes carry dates in.
Bytes AsClientWrites(const Bytes& value);

// Reads attributes of one object in one GET call and decodes each entry;
// returns the failure text per attribute ("" when it decoded).
std::vector<std::string> ReadAttributes(TDLMS& client, TDLMSObject& object, const std::vector<int>& indices);

// Writes attributes of one object (each encoded by the class) in one SET
// call; returns the error text per attribute ("" when written).
std::vector<std::string> WriteAttributes(TDLMS& client, TDLMSObject& object, const std::vector<int>& indices);

// Runs one method (parameters encoded by the class); "" or the error text.
// `returned` gets the entry when not null.
std::string RunMethod(TDLMS& client, TDLMSObject& object, int index, Bytes* returned = nullptr);

}  // namespace e2e
