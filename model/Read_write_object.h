#pragma once
// One item of a GET, SET or ACTION request: which object (class id and
// logical name), which attribute or method, the selective-access bytes of a
// read and the encoded value of a write or the encoded method parameters,
// and whether the value is a secret. Items are plain values; copies share no
// bytes.

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Dlms_data_type.h"
#include "Dlms_names.h"

class TDLMSReadWriteObject {
public:
    TDLMSReadWriteObject(uint16_t classId, const uint8_t logicalName[6], uint8_t index,
                         TBytes accessSelection = {})
        : ClassId(classId),
          Index(index),
          AccessSelection(std::move(accessSelection)),
          Secret(IsSecretAttribute(static_cast<int16_t>(classId), index)) {
        std::memcpy(LogicalName.data(), logicalName, 6);
    }

    uint16_t ClassId;
    std::array<uint8_t, 6> LogicalName{};
    // Attribute index for GET and SET, method index for ACTION (from 1).
    uint8_t Index;
    // Empty for a plain read; otherwise the access selector byte followed by
    // the A-XDR access parameters, exactly as sent after the selective-access
    // flag.
    TBytes AccessSelection;
    // SET: the A-XDR value to write. ACTION: the method's parameter field
    // exactly as it follows the method descriptor on the wire, so it starts
    // with the presence byte: 01, then the A-XDR value, tag first (what
    // TDLMSObject::EncodeMethodParameters appends). The client adds no
    // presence byte of its own.
    TBytes Data;
    // GET and SET: the attribute's value is a secret (a password, a PIN, a
    // key) that traces show masked. Set from the class description
    // (IsSecretAttribute) when the item is made; whoever builds the item may
    // change it.
    bool Secret;
};
