#pragma once
// How a page edits a structured attribute value, as plain logic: which
// editor a value gets (the capture-object chooser of a load profile, the
// structure editor of arrays, structures and bit strings, an unsigned
// integer with bit names edited as a bit string, or the in-place editor),
// the conversion of such an integer to a bit string and back, and the
// editor's title. No Qt here.

#include <cstdint>
#include <string>

#include "Dlms_data_type.h"

enum class TValueEditWay {
    InPlace,         // the caller opens the in-place editor
    CaptureObjects,  // profile generic (7), attribute 3
    Structure,       // array, structure, bit string
    IntegerBits,     // an unsigned integer whose bits the device file names
};

TValueEditWay ValueEditWay(int classId, int attributeIndex, int dataType, bool hasElementNames);

// Bits of an unsigned integer type (unsigned 8, long-unsigned 16,
// double-long-unsigned 32, long64-unsigned 64); 0 for any other type.
int UnsignedBitCount(int dataType);
// The integer as a bit string of the type's width; its bytes are the
// integer's bytes with the least significant first.
TDLMSDataType UnsignedAsBits(uint64_t value, int dataType);
// The integer back from the first bytes of a bit string (least significant
// first); bytes the string lacks count as 0.
uint64_t UnsignedFromBits(const TDLMSDataType& bits, int dataType);

// An editor's title: its own caption, and " (description)" when there is one.
std::string EditorTitle(const std::string& caption, const std::string& description);
