#pragma once
// The six-byte OBIS logical name and the scaler_unit pair of the register
// family, with their A-XDR coding and texts. The OBIS text form
// (Obis_text.h) and the locale's decimal separator (Model_text.h) come along.

#include <array>
#include <cstdint>
#include <string>

#include "Dlms_data_type.h"
#include "Model_text.h"
#include "Obis_text.h"

class TLogicalName {
public:
    TLogicalName() = default;
    explicit TLogicalName(const uint8_t bytes[6]) { SetBytes(bytes); }
    TLogicalName(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) : Bytes{a, b, c, d, e, f} {}
    virtual ~TLogicalName() = default;
    TLogicalName(const TLogicalName&) = default;
    TLogicalName& operator=(const TLogicalName&) = default;

    std::array<uint8_t, 6> Bytes{};  // groups A..F

    virtual std::string ToText() const;
    // Reads 09 (or 0A) 06 and six bytes, else "Decode Error: LOGICAL_NAME"
    // (bytes taken before the failure stay stored).
    virtual void Decode(TByteView data, size_t& pos);
    // An OBIS text, or a byte list ("<1,0,1,8,0,255>", "[0100010800FF]") of
    // exactly six bytes; else "Parse Error: LOGICAL_NAME" and no change.
    virtual void FromText(const std::string& text);
    virtual void SetBytes(const uint8_t bytes[6]);
    // Appends 09 06 and the six bytes.
    virtual void Encode(TBytes& out) const;

    const uint8_t* Data() const { return Bytes.data(); }
    uint8_t operator[](size_t i) const { return Bytes[i]; }
    bool operator==(const TLogicalName& other) const { return Bytes == other.Bytes; }
};

class TScalerUnitStruct {
public:
    TScalerUnitStruct() = default;
    TScalerUnitStruct(int8_t scaler, uint8_t unit) : scaler_(scaler), unit_(unit) {}
    virtual ~TScalerUnitStruct() = default;
    TScalerUnitStruct(const TScalerUnitStruct&) = default;
    TScalerUnitStruct& operator=(const TScalerUnitStruct&) = default;

    // The multiplier text with the unit name ("* 0,01 W·h"; scaler 0: the
    // unit name alone).
    virtual std::string ToText() const;
    // Reads the structure {integer scaler, enum unit}; elements beyond the
    // second are skipped. A failure inside the elements restores scaler 1,
    // unit 0.
    virtual void Decode(TByteView data, size_t& pos);
    // Always "Parse Error: SCALER_UNIT": a scaler_unit is not typed in.
    virtual void FromText(const std::string& text);
    // Appends 02 02 0F scaler 16 unit.
    virtual void Encode(TBytes& out) const;
    virtual int8_t GetScaler() const { return scaler_; }
    virtual uint8_t GetUnit() const { return unit_; }
    virtual void SetScalerUnit(int8_t scaler, uint8_t unit) {
        scaler_ = scaler;
        unit_ = unit;
    }
    // A value text with the scaler applied and the unit name appended.
    virtual std::string ScaleText(const std::string& valueText) const;

    bool operator==(const TScalerUnitStruct& o) const { return scaler_ == o.scaler_ && unit_ == o.unit_; }

private:
    int8_t scaler_ = 1;  // scaler 1, unit 0: never read
    uint8_t unit_ = 0;
};
