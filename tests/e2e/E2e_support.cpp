/*
 * Runs end-to-end sessions against the simulated meter. A Session makes the profile's own client
 * lazily and releases the association before the meter stops; a PageSession reads the object list
 * first, and its page helpers look entries up there and use objects made once by ObjectOf and kept
 * in those entries. Get, Set and Action split each result vector into one entry per item, and the
 * attribute and method helpers build the items and turn those entries into texts that are empty on
 * success.
 */
#include "E2e_support.h"

#include <gtest/gtest.h>

#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Exception.h"
#include "Logical_name.h"

#include <stdexcept>

namespace e2e {

// A fixed, frozen clock keeps texts read from it the same on every run.
meter_sim::MeterConfig FrozenMeter() {
    meter_sim::MeterConfig config;
    config.clockStart = meter_sim::ParseLocalTime("2024-03-15 10:20:30");
    config.clockFrozen = true;
    return config;
}

Session::Session(meter_sim::MeterConfig config) : MeterSession(std::move(config)) {
    // Classes are registered once per process; a known class 1 is taken as the sign that
    // registration already ran.
    if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
}

Session::~Session() {
    // Releases the association and closes the link while the meter still
    // answers; the profile would otherwise close it against a stopped meter.
    if (profile.DLMS) {
        profile.DLMS->SetAbort(false);
        // Disconnect may throw, and a destructor must not let that escape.
        try {
            profile.DLMS->Disconnect();
        } catch (...) {
        }
        // Dropping the client here leaves the profile nothing to close against a stopped meter.
        profile.DLMS.reset();
    }
}

TDLMS& Session::Dlms() {
    // Made on first use and kept in the profile, so all helpers of the session share one client
    // and its association.
    if (!profile.DLMS) profile.DLMS.reset(new TDLMS(&profile));
    return *profile.DLMS;
}

void Session::UseManagement() { MeterSession::UseManagement("12345678"); }

TcpSession::TcpSession(meter_sim::MeterConfig config) : Session(std::move(config)) {
    port = meter.StartTcp();
    profile.CommunicationMedia = kMediaTcp;
    profile.IPAddress = "127.0.0.1";
    profile.IPPort = port;
}

PageSession::PageSession(bool management) {
    if (management) UseManagement();
    // Read up front because Object and every page helper look entries up in this list.
    ReadObjectList(*this);
}

TDLMSObject& PageSession::Object(const Ln& ln) {
    TDLMSObjectElement* e = Find(profile, ln);
    // Find has already recorded a failure; the throw keeps callers from using a null entry.
    if (e == nullptr) throw std::runtime_error("no object " + TLogicalName(ln.data()).ToText());
    return ObjectOf(*e);
}

std::vector<std::string> PageSession::Read(const Ln& ln, const std::vector<int>& indices) {
    TDLMSObject& object = Object(ln);
    const std::vector<std::string> errors = ReadAttributes(Dlms(), object, indices);
    std::vector<std::string> texts;
    for (size_t k = 0; k < indices.size(); ++k)
        texts.push_back(errors[k].empty() ? object.GetAttributeText(indices[k]) : errors[k]);
    return texts;
}

std::string PageSession::ReadBack(const Ln& ln, int index) {
    // A fresh object of the same class and name, so the page object's values are neither used nor
    // overwritten.
    std::unique_ptr<TDLMSObject> fresh = CreateDLMSObject(Object(ln).GetClassId());
    fresh->SetLogicalName(Object(ln).GetLogicalName());
    const std::vector<std::string> errors = ReadAttributes(Dlms(), *fresh, {index});
    return errors[0].empty() ? fresh->GetAttributeText(index) : errors[0];
}

std::string PageSession::Run(const Ln& ln, int method) { return RunMethod(Dlms(), Object(ln), method); }

Bytes PageSession::Stored(const Ln& ln, int index) {
    // Asks the meter directly, bypassing the client.
    return meter.AttributeValue(static_cast<uint16_t>(Object(ln).GetClassId()), ln, static_cast<uint8_t>(index));
}

TDLMSObject& ObjectOf(TDLMSObjectElement& element) {
    if (element.GetObject() == nullptr) {
        std::unique_ptr<TDLMSObject> object = CreateDLMSObject(static_cast<int16_t>(element.GetClassId()));
        object->SetLogicalName(element.GetLogicalName());
        element.SetObject(std::move(object));
    }
    return *element.GetObject();
}

TDLMSObjectElement* Find(const TProfileElement& profile, const Ln& ln, int16_t classId) {
    TDLMSObjectElement* e = profile.ObjectList.FindObjectElement(ln.data(), classId);
    // A missing entry is a non-fatal failure returning null, so callers must check.
    EXPECT_NE(e, nullptr) << "no object " << TLogicalName(ln.data()).ToText() << " in the object list";
    return e;
}

void ReadObjectList(Session& s) {
    // Attribute 2 of the class 15 association is its object_list; an ASSERT returns from this void
    // function early.
    const std::vector<Bytes> entries = Get(s.Dlms(), {dlms_test::Item(15, kAssociation, 2)});
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(dlms_test::ErrorText(entries[0]), "");
    size_t pos = 0;
    TDLMS::DecodeObjectList(entries[0], pos, s.profile.ObjectList);
    // Leftover bytes would mean the list was decoded short.
    EXPECT_EQ(pos, entries[0].size());
}

namespace {

std::vector<Bytes> Entries(const Bytes& result, size_t count) {
    std::vector<Bytes> entries = dlms_test::SplitEntries(result, count);
    // A count other than one entry per item fails the test.
    EXPECT_EQ(entries.size(), count);
    return entries;
}

void CopyValue(const Bytes& in, size_t& pos, Bytes& out, int depth) {
    // Throws when nesting passes kMaxNestingDepth or input ends before a tag.
    if (depth > kMaxNestingDepth || pos >= in.size()) throw std::out_of_range("value");
    const uint8_t tag = in[pos];
    // Arrays (1) and structures (2): tag and length bytes are copied as they are, then each
    // element at one more depth.
    if (tag == 1 || tag == 2) {
        const size_t start = pos++;
        const size_t count = dlms_test::ReadLength(in, pos);
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(start), in.begin() + static_cast<std::ptrdiff_t>(pos));
        for (size_t k = 0; k < count; ++k) CopyValue(in, pos, out, depth + 1);
        return;
    }
    const size_t size = dlms_test::EntrySize(in, pos);
    // Date-time, date and time become an octet string (0x09) whose length is the entry size less
    // its tag; a 13-byte date-time entry becomes 09 0C and its 12 bytes.
    if (tag >= 25 && tag <= 27) {
        out.push_back(0x09);
        out.push_back(static_cast<uint8_t>(size - 1));
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                   in.begin() + static_cast<std::ptrdiff_t>(pos + size));
    } else {
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(pos),
                   in.begin() + static_cast<std::ptrdiff_t>(pos + size));
    }
    pos += size;
}

}  // namespace

Bytes AsClientWrites(const Bytes& value) {
    Bytes out;
    size_t pos = 0;
    CopyValue(value, pos, out, 0);
    // Bytes after the first value are not copied and fail the test.
    EXPECT_EQ(pos, value.size());
    return out;
}

std::vector<Bytes> Get(TDLMS& client, std::vector<TDLMSReadWriteObject> items) {
    Bytes result;
    client.Get(items, result);
    return Entries(result, items.size());
}

std::vector<Bytes> Set(TDLMS& client, const std::vector<TDLMSReadWriteObject>& items) {
    Bytes result;
    client.Set(items, result);
    return Entries(result, items.size());
}

std::vector<Bytes> Action(TDLMS& client, const std::vector<TDLMSReadWriteObject>& items) {
    Bytes result;
    client.Action(items, result);
    return Entries(result, items.size());
}

std::string DecodeEntry(TDLMSObject& object, int index, const Bytes& entry) {
    size_t pos = 0;
    try {
        object.DecodeAttribute(entry, pos, index);
    } catch (const Exception& e) {
        // An exception with no message is reported as "(stop)".
        return e.Message().empty() ? "(stop)" : e.Message();
    }
    // A decode stopping after 5 of 7 bytes yields "decoded 5 of 7 bytes".
    if (pos != entry.size()) return "decoded " + std::to_string(pos) + " of " + std::to_string(entry.size()) + " bytes";
    return "";
}

std::vector<std::string> ReadAttributes(TDLMS& client, TDLMSObject& object, const std::vector<int>& indices) {
    std::vector<TDLMSReadWriteObject> items;
    for (int index : indices) items.push_back(AttributeItem(object, index));
    const std::vector<Bytes> entries = Get(client, items);
    std::vector<std::string> errors;
    for (size_t k = 0; k < entries.size(); ++k) errors.push_back(DecodeEntry(object, indices[k], entries[k]));
    return errors;
}

std::vector<std::string> WriteAttributes(TDLMS& client, TDLMSObject& object, const std::vector<int>& indices) {
    std::vector<TDLMSReadWriteObject> items;
    for (int index : indices) items.push_back(WriteItem(object, index));
    std::vector<std::string> errors;
    for (const Bytes& entry : Set(client, items)) {
        // A lone 0x00 is a successful SET result and gives an empty text.
        if (entry == Bytes{0x00}) {
            errors.emplace_back();
        } else {
            const std::string text = dlms_test::ErrorText(entry);
            errors.push_back(text.empty() ? "not a SET entry" : text);
        }
    }
    return errors;
}

std::string RunMethod(TDLMS& client, TDLMSObject& object, int index, Bytes* returned) {
    const std::vector<Bytes> entries = Action(client, {MethodItem(object, index)});
    // One item was sent, so any other entry count is reported as "no entry".
    if (entries.size() != 1) return "no entry";
    // The entry is handed back before its error text is taken, so callers get it even when the
    // action failed.
    if (returned != nullptr) *returned = entries[0];
    return dlms_test::ErrorText(entries[0]);
}

}  // namespace e2e
