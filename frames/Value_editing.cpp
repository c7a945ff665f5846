// Choosing the editor of a value and the integer <-> bit string conversion.

#include "Cosem_classes.h"
#include "Value_editing.h"

// The profile-generic check comes first, so attribute 3 of class 7 gets the capture-object chooser
// even though its type is an array. Element names matter only for the four unsigned types, so a
// named signed integer still edits in place.
TValueEditWay ValueEditWay(int classId, int attributeIndex, int dataType, bool hasElementNames) {
    if (classId == kClassProfileGeneric && attributeIndex == 3) return TValueEditWay::CaptureObjects;
    if (dataType == dtArray || dataType == dtStructure || dataType == dtBitString) return TValueEditWay::Structure;
    if (UnsignedBitCount(dataType) > 0 && hasElementNames) return TValueEditWay::IntegerBits;
    return TValueEditWay::InPlace;
}

int UnsignedBitCount(int dataType) {
    switch (dataType) {
    case dtUInt8: return 8;
    case dtUInt16: return 16;
    case dtUInt32: return 32;
    case dtUInt64: return 64;
    default: return 0;
    }
}

TDLMSDataType UnsignedAsBits(uint64_t value, int dataType) {
    const int bits = UnsignedBitCount(dataType);
    TBytes bytes;
    // One byte per 8 bits, least significant first: dtUInt16 with 0x1234 gives {0x34, 0x12} as a
    // 16-bit string. Higher bits of value are dropped. A type that is not unsigned gives 0 bits
    // and no bytes.
    for (int i = 0; i < bits / 8; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return TDLMSDataType::BitString(static_cast<uint32_t>(bits), std::move(bytes));
}

uint64_t UnsignedFromBits(const TDLMSDataType& bits, int dataType) {
    const size_t count = static_cast<size_t>(UnsignedBitCount(dataType) / 8);
    uint64_t value = 0;
    // Bytes past the type's width are ignored and missing ones stay 0: bytes {0x34} read as
    // dtUInt16 give 0x34.
    for (size_t i = 0; i < count && i < bits.Bytes.size(); ++i) value |= uint64_t{bits.Bytes[i]} << (8 * i);
    return value;
}

std::string EditorTitle(const std::string& caption, const std::string& description) {
    return description.empty() ? caption : caption + " (" + description + ")";
}
