#pragma once
// One item of a GET, SET or ACTION request: which object (class id and
// logical name), which attribute or method, the selective-access bytes of a
// read and the encoded value of a write or the encoded method parameters.
// Items are plain values; copies share no bytes.

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Dlms_data_type.h"

class TDLMSReadWriteObject {
public:
    TDLMSReadWriteObject(uint16_t classId, const uint8_t logicalName[6], uint8_t index,
                         TBytes accessSelection = {})
        : ClassId(classId), Index(index), AccessSelection(std::move(accessSelection)) {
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
    // The A-XDR value to write (SET) or the method's parameters (ACTION).
    TBytes Data;
};
