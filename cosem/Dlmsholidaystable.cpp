/*
 * Describes the special days table (class_id 11): the entry record and the entries array, a
 * constructor that builds one entry from values, getters for its three elements, and the attribute
 * and method tables. An entry's elements come in the fixed order index, date, day_id. The element
 * table, the constructor's appends and the getters' positions all follow that order, so changing
 * one means changing all three.
 */
#include "Dlmsholidaystable.h"

#include "Dlms_record_kinds.h"
#include "Exception.h"

namespace {

const char* const kEntryNames[] = {"index", "specialday_date", "day_id"};
constexpr TElementDef kEntryElements[] = {
    ElemOnly(dtUInt16),                          // index
    ElemTyped(dtDate, {dtOctetString, dtDate}),  // specialday_date: a date, or an octet string of five bytes
    ElemOnly(dtUInt8),                           // day_id
};
constexpr TElementDef kEntryElement[] = {ElemRecord(kSpecDayEntryStructDef)};

}  // namespace

const TRecordDef kSpecDayEntryStructDef{RecordKind::SpecDayEntryStruct, dtStructure, "SpecDayEntryStruct",
                                        "SpecDayEntry", kEntryNames, 3, kEntryElements};
const TRecordDef kEntriesArrayDef{RecordKind::EntriesArray, dtArray, "EntriesArray", "Entries", nullptr, 0,
                                  kEntryElement};

// The ranges are checked inside the build step before anything is appended, so a bad value throws
// and no partial entry is built; for example, index 70000 or dayId 256 throws.
TSpecDayEntryStruct::TSpecDayEntryStruct(int index, const std::string& date, int dayId)
    : TRecord(kSpecDayEntryStructDef) {
    BuildFromValues([&] {
        if (index < 0 || index > 0xFFFF || dayId < 0 || dayId > 0xFF) {
            throw Exception(std::string("Set Error: ") + kSpecDayEntryStructDef.fallback);
        }
        // The three appends follow kEntryElements in order: UInt16 index, date, UInt8 day_id.
        AppendNumber(dtUInt16, static_cast<std::uint64_t>(index));
        // The date arrives as text and is parsed as a date, while a decoded entry also accepts an
        // octet string here.
        AppendParsed(dtDate, date);
        AppendNumber(dtUInt8, static_cast<std::uint64_t>(dayId));
    });
}

// Positions 0, 1 and 2 follow kEntryNames, and they work on any plain copy of an entry as well as
// on this record.
TDLMSDataType& TSpecDayEntryStruct::GetIndex(TDLMSDataType& record) {
    return RecordElement(record, kSpecDayEntryStructDef, 0);
}

TDLMSDataType& TSpecDayEntryStruct::GetSpecialDayDate(TDLMSDataType& record) {
    return RecordElement(record, kSpecDayEntryStructDef, 1);
}

TDLMSDataType& TSpecDayEntryStruct::GetDayId(TDLMSDataType& record) {
    return RecordElement(record, kSpecDayEntryStructDef, 2);
}

namespace {

// The single entry is attribute 2, the attribute the tariff pages write after filling the array's
// child list.
const TAttributeDef kAttributes[] = {
    AttrRecord(kEntriesArrayDef),  // entries
};

// delete names the entry by its UInt16 index, the same range the constructor allows for an entry's
// index.
constexpr TMethodDef kMethods[] = {
    MethodRefused(dtStructure),  // insert: its entry parameter is not built
    MethodMember(dtUInt16),      // delete: the index of the entry
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSSpecialDaysTable>(); }

}  // namespace

const TClassDef kSpecialDaysTableClass{11, "DLMSSpecialDaysTable", 'C', kAttributes,
                                       CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
