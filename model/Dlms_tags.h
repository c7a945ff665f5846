#pragma once
// The A-XDR data-type tags as the program numbers them, and the display
// formats of a value.

#include <cstdint>

// A-XDR tags as the program numbers them (the data-type name of each is given
// by GetDataTypeName).
enum TDLMSTag : int32_t {
    dtNullData = 0,
    dtArray = 1,
    dtStructure = 2,
    dtBoolean = 3,
    dtBitString = 4,
    dtInt32 = 5,
    dtUInt32 = 6,
    dtFloatingPoint = 7,
    dtOctetString = 9,
    dtVisibleString = 10,
    dtGeneralizedTime = 11,
    dtStringUtf8 = 12,
    dtBcd = 13,
    dtInt8 = 15,
    dtInt16 = 16,
    dtUInt8 = 17,
    dtUInt16 = 18,
    dtCompactArray = 19,
    dtInt64 = 20,
    dtUInt64 = 21,
    dtEnum = 22,
    dtFloat32 = 23,
    dtFloat64 = 24,
    dtDateTime = 25,
    dtDate = 26,
    dtTime = 27,
    dtError = 250,     // the program's own error record (see Dlmsobject.h)
    dtDontCare = 255,  // also: a value that was never decoded or set
};

// Display formats (TDLMSDataType::Format).
enum TDLMSFormat : int32_t {
    fmtPlain = 0,
    fmtLogicalName = 1,   // a six-byte octet string shown as A-B:C.D.E*F
    fmtScalerUnit = 2,    // a scaler_unit structure
    fmtFirstRecordKind = 3,  // 3 and above: kind number of a composite record type
};
