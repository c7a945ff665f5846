#pragma once
// The static vocabulary of the COSEM data model: unit names by unit code,
// interface-class names by class id, the attribute and method names of every
// class the program models, and the names of the A-XDR data-type tags.
// Everything here is constant data, safe to read from any thread and during
// static initialisation.

#include <cstdint>
#include <string>

// 256 unit texts (UTF-8) by COSEM unit code; 0 "???", 255 empty (no unit),
// codes without a unit "?".
extern const char* const (&UnitNames)[256];

// 75 class names by class id 0..74; ids without a class "Undefined". The
// names are those of the class pickers' table (Cosem_classes.h).
constexpr int kClassNameCount = 75;
extern const char* const (&ClassNames)[kClassNameCount];

// The description of one class id: its attribute names (attribute 1 first,
// always "logical_name") and method names (method 1 first). Ids without a
// description have no tables and counts 0.
struct TClassDescription {
    const char* const* AttributeNames;
    uint8_t AttributeCount;
    const char* const* MethodNames;
    uint8_t MethodCount;
    bool Described;  // the id is one of the 43 interface classes the program models
    // Bit i set: attribute i holds a secret (a password, a PIN, a key).
    uint32_t SecretAttributes = 0;
};

// The description of a class id; the id is read as unsigned 16-bit and ids
// above 74 give the entry of id 0 (so -1, the undefined class, gives it too).
const TClassDescription& GetClassDescription(int16_t classId);

// Look-ups by class id (read as unsigned 16-bit; above 74: entry 0) and
// 1-based index (read as unsigned 16-bit). None of them fails: an unknown id
// falls back to entry 0, an index outside 1..count gives an empty text.
std::string GetClassName(int16_t classId);
int GetAttributeCount(int16_t classId);
std::string GetAttributeName(int16_t classId, int16_t index);
int GetMethodCount(int16_t classId);
std::string GetMethodName(int16_t classId, int16_t index);

// Whether attribute index of a class_id holds a secret (a password, a PIN, a
// key): the object pages show it, as reading and writing meter parameters is
// the workbench's job, but no log line or trace may carry its value. False
// for a class_id without a description and for an index outside its table.
bool IsSecretAttribute(int16_t classId, int index);

// The program's name of a data-type tag ("UINT16", "ERROR" for 250,
// "DONTCARE" for 255); "???" for a tag without a name.
std::string GetDataTypeName(int16_t tag);
