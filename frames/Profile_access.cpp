// The range and entry descriptors of a load-profile read (see Profile_access.h).

#include "Profile_access.h"

#include <algorithm>

#include "Dlmsprofilegeneric.h"

namespace {

// High byte first, as A-XDR numbers are sent: 0x0102 becomes 01 02.
void PutU16(TBytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Four bytes, highest first: 0x00010203 becomes 00 01 02 03.
void PutU32(TBytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

void AppendRangeBound(TBytes& out, const TProfileStamp& t) {
    PutU16(out, t.Year);
    out.push_back(static_cast<uint8_t>(t.Month));
    out.push_back(static_cast<uint8_t>(t.Day));
    out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(t.Hour));
    out.push_back(static_cast<uint8_t>(t.Minute));
    out.push_back(static_cast<uint8_t>(t.Second));
    out.push_back(0xFF);
    out.push_back(0x80);
    out.push_back(0x00);
    out.push_back(0xFF);
}

void AppendColumnEntry(TBytes& out, TDLMSDataType& definition) {
    // Every getter first, so that a refused definition appends nothing.
    const auto classId = static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetClassId(definition).AsUInt64());
    const TBytes& name = TCaptureObjectDefinitionStruct::GetLogicalName(definition).Bytes;
    const auto attribute = static_cast<uint8_t>(TCaptureObjectDefinitionStruct::GetAttributeIndex(definition).AsInt64());
    const auto dataIndex = static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetDataIndex(definition).AsUInt64());
    out.push_back(dtStructure);
    out.push_back(4);
    out.push_back(dtUInt16);
    PutU16(out, classId);
    out.push_back(dtOctetString);
    out.push_back(6);
    // Exactly six name bytes are copied, matching the length 6 written just before. The getter has
    // already refused a name of any other length.
    out.insert(out.end(), name.begin(), name.begin() + 6);
    out.push_back(dtInt8);
    out.push_back(attribute);
    out.push_back(dtUInt16);
    PutU16(out, dataIndex);
}

TBytes RangeDescriptor(const TProfileStamp& from, const TProfileStamp& to, std::vector<TDLMSDataType>& columns,
                       const TColumnBits& readColumns) {
    // Selector 1; the restricting object: the clock's time (class 8,
    // 0-0:1.0.0.255, attribute 2, data index 0).
    TBytes b = {0x01, dtStructure, 4, dtStructure, 4, dtUInt16, 0x00, 0x08, dtOctetString, 6,
                0, 0, 1, 0, 0, 255, dtInt8, 2, dtUInt16, 0x00, 0x00};
    // From is written before to, each as a 12-byte octet string (tag, length 12, then the bound's
    // date-time bytes).
    for (const TProfileStamp* bound : {&from, &to}) {
        b.push_back(dtOctetString);
        b.push_back(12);
        AppendRangeBound(b, *bound);
    }
    b.push_back(dtArray);
    // Only bits that name a known column count.
    const size_t known = std::min(readColumns.Size(), columns.size());
    size_t chosen = 0;
    for (size_t i = 0; i < known; ++i) chosen += readColumns.Test(i) ? 1 : 0;
    // With 5 known columns and bits 1 and 3 set, chosen is 2, so two entries follow. With no bit
    // set, or with every bit set, the array is left empty (a single 00), which asks for every
    // column.
    if (chosen == 0 || chosen == readColumns.Size()) {
        b.push_back(0x00);
        return b;
    }
    // The entries are built apart, so that a refused definition leaves no
    // half-written descriptor behind.
    TBytes entries;
    for (size_t i = 0; i < known; ++i)
        if (readColumns.Test(i)) AppendColumnEntry(entries, columns[i]);
    // The count precedes the entries in A-XDR length form. For 2 chosen columns the 36 bytes of
    // two 18-byte entries follow it.
    EncodeLength(b, static_cast<uint32_t>(chosen));
    b.insert(b.end(), entries.begin(), entries.end());
    return b;
}

TBytes EntryDescriptor(uint32_t fromEntry, uint32_t toEntry, uint16_t fromSelectedValue, uint16_t toSelectedValue) {
    // The entry selector 02 is followed by a four-element structure: two uint32 entry numbers,
    // then two uint16 column numbers. For example, EntryDescriptor(1, 0, 0, 0) asks for every row
    // from the first and for every column.
    TBytes b = {0x02, dtStructure, 4, dtUInt32};
    PutU32(b, fromEntry);
    b.push_back(dtUInt32);
    PutU32(b, toEntry);
    b.push_back(dtUInt16);
    PutU16(b, fromSelectedValue);
    b.push_back(dtUInt16);
    PutU16(b, toSelectedValue);
    return b;
}
