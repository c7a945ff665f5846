#pragma once
// The engine of the COSEM interface classes.
//
// Every interface class (clock, register, profile generic, ...) is the same
// pattern: one value member per attribute from 2 on, a few method parameters,
// and the overrides of TDLMSObject that decode, encode, show and parse them.
// The pattern is written once here, in TDLMSInterfaceClass, and each class is
// described by a constant TClassDef: its class_id and name, one
// TAttributeDef per attribute (what the member is, which tags decoding
// accepts, how the text is formed, whether the type argument of a typed text
// becomes the member's tag) and one TMethodDef per method (a fixed parameter,
// a parameter member, or refused).
//
// The overrides are final: each calls the TDLMSObject operation first (index
// checks, valid flag, the error record), so no class can skip it. The error
// texts are built from the definition's name ("Attribute Decode Error: " +
// "DLMSClock"), so they cannot drift from the class.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"
#include "Dlms_record.h"
#include "Dlms_factory.h"
#include "Dlmsobject.h"

class TDLMSInterfaceClass;

// Forms the display text of a member (labels of an enumeration, bit lists).
using TTextFn = std::string (*)(const TDLMSDataType& value);

enum class TMemberKind : std::uint8_t {
    Typed,       // a value of one typed class: its tag never changes
    Untyped,     // a plain value: tag 255 until read or set, then the tag that arrived
    Record,      // a composite record (TRecordDef)
    ScalerUnit,  // the scaler_unit of the register family (TScalerUnitStruct)
    Custom,      // handled by the class's own hooks (see TDLMSInterfaceClass)
};

// Attribute flags.
enum : std::uint8_t {
    kTypeArgSetsTag = 1,  // a type argument other than dtError becomes the member's tag
    kCutAtBlank = 2,      // the text is trimmed and cut before its first blank (a unit behind a number)
};
// Which attributes hold a secret (a password, PIN or key: shown on the object
// pages, never in a log or trace) the class descriptions of the data model
// say: IsSecretAttribute (Dlms_names.h).

struct TAttributeDef {
    TMemberKind kind = TMemberKind::Untyped;
    std::uint8_t typeTag = dtDontCare;     // Typed: the member's class, by its tag
    const TRecordDef* record = nullptr;    // Record
    TTagSet tags;                          // tags accepted at the position before the member decodes
    const char* tagError = nullptr;        // text after "Decode Error: " when the test fails;
                                           // null: the type name of typeTag
    TTextFn text = nullptr;                // the class's form of the text; null: the value's text
    std::uint8_t flags = 0;
    std::uint8_t scaledBy = 0;             // index of the scaler_unit attribute that scales this one
};

// Builders that keep the class tables short.
constexpr TAttributeDef AttrTyped(std::uint8_t typeTag, TTagSet tags = {}, TTextFn text = nullptr) {
    TAttributeDef a;
    a.kind = TMemberKind::Typed;
    a.typeTag = typeTag;
    a.tags = tags;
    a.text = text;
    return a;
}
// A typed member whose decoding first requires its own tag ("tag 22 only").
constexpr TAttributeDef AttrOnly(std::uint8_t typeTag, TTextFn text = nullptr) {
    return AttrTyped(typeTag, TTagSet{typeTag}, text);
}
constexpr TAttributeDef AttrUntyped(std::uint8_t flags = kTypeArgSetsTag, TTagSet tags = {},
                                    const char* tagError = nullptr) {
    TAttributeDef a;
    a.kind = TMemberKind::Untyped;
    a.flags = flags;
    a.tags = tags;
    a.tagError = tagError;
    return a;
}
constexpr TAttributeDef AttrRecord(const TRecordDef& record, TTextFn text = nullptr) {
    TAttributeDef a;
    a.kind = TMemberKind::Record;
    a.record = &record;
    a.typeTag = record.tag;
    a.text = text;
    return a;
}
constexpr TAttributeDef AttrScalerUnit() {
    TAttributeDef a;
    a.kind = TMemberKind::ScalerUnit;
    a.typeTag = dtStructure;
    return a;
}
constexpr TAttributeDef AttrCustom(std::uint8_t typeTag) {
    TAttributeDef a;
    a.kind = TMemberKind::Custom;
    a.typeTag = typeTag;
    return a;
}
// A tag test with a text of the class's own ("Decode Error: STATUS_WORD").
constexpr TAttributeDef WithTagError(TAttributeDef a, const char* tagError) {
    a.tagError = tagError;
    return a;
}
constexpr TAttributeDef Scaled(TAttributeDef a, std::uint8_t scalerUnitIndex) {
    a.scaledBy = scalerUnitIndex;
    return a;
}

enum class TMethodKind : std::uint8_t {
    Fixed,    // the parameter is a fixed zero of one type: 01, the tag, 00
    Member,   // the parameter is a member the user sets: 01 and the member's encoding
    Refused,  // the class does not carry the method out: nothing is ever encoded
};

struct TMethodDef {
    TMethodKind kind = TMethodKind::Refused;
    std::uint8_t paramType = dtDontCare; // reported parameter type (Fixed: the tag sent)
    bool anyValue = false;               // Fixed: a read-back result may hold any value byte
    std::uint8_t typeTag = 0;            // Member: the member's class, by its tag
    const TRecordDef* record = nullptr;  // Member: a record parameter
    TTagSet resultTags;                  // Member: tag the read-back value must carry after 01
};

constexpr TMethodDef MethodFixed(std::uint8_t tag = dtInt8, bool anyValue = false) {
    TMethodDef m;
    m.kind = TMethodKind::Fixed;
    m.paramType = tag;
    m.anyValue = anyValue;
    return m;
}
constexpr TMethodDef MethodMember(std::uint8_t typeTag, TTagSet resultTags = {}) {
    TMethodDef m;
    m.kind = TMethodKind::Member;
    m.paramType = typeTag;
    m.typeTag = typeTag;
    m.resultTags = resultTags;
    return m;
}
constexpr TMethodDef MethodRecord(const TRecordDef& record, TTagSet resultTags = {}) {
    TMethodDef m;
    m.kind = TMethodKind::Member;
    m.paramType = record.tag;
    m.typeTag = record.tag;
    m.record = &record;
    m.resultTags = resultTags;
    return m;
}
constexpr TMethodDef MethodRefused(std::uint8_t paramType) {
    TMethodDef m;
    m.kind = TMethodKind::Refused;
    m.paramType = paramType;
    return m;
}

// One row of the class registry: everything the engine needs of a class.
struct TClassDef {
    std::int16_t classId = -1;
    const char* name = "";                   // the class name without its leading T ("DLMSClock")
    char group = 'A';                        // override group A..D
    const TAttributeDef* attributes = nullptr;  // attributes 2..n, in order
    std::uint8_t attributeCount = 0;         // n, logical_name included (0 for group A)
    const TMethodDef* methods = nullptr;
    std::uint8_t methodCount = 0;
    TDLMSObjectConstructor create = nullptr;  // the constructor the factory calls
};

template <std::size_t N>
constexpr std::uint8_t CountWithLogicalName(const TAttributeDef (&)[N]) {
    return static_cast<std::uint8_t>(N + 1);
}
template <std::size_t N>
constexpr std::uint8_t CountOf(const TMethodDef (&)[N]) {
    return static_cast<std::uint8_t>(N);
}

// The shared implementation of the TDLMSObject overrides of groups B, C and D.
class TDLMSInterfaceClass : public TDLMSObject {
public:
    explicit TDLMSInterfaceClass(const TClassDef& def);
    ~TDLMSInterfaceClass() override;

    const TClassDef& Definition() const { return def_; }

    int32_t GetMemorySize() const final;
    void AssignAttribute(const TDLMSObject& other, int index) final;
    void AssignMethodParameter(const TDLMSObject& other, int index) final;
    void DecodeAttribute(TByteView bytes, std::size_t& pos, int index) final;
    void EncodeAttribute(TBytes& bytes, int index) const final;
    void DecodeMethodResult(TByteView bytes, std::size_t& pos, int index) final;
    void EncodeMethodParameters(TBytes& bytes, int index) const final;
    int32_t GetAttributeType(int index) const final;
    TAttributeValue GetAttributeValue(int index) final;
    std::string GetAttributeText(int index) const final;
    void SetAttributeText(const std::string& text, int index, int32_t type) final;
    std::string GetMethodParameterText(int index) const final;
    void SetMethodParameterText(const std::string& text, int index) final;
    int32_t GetMethodParameterType(int index) const final;
    int GetScalerUnitAttribute(int index) const final;
    int32_t GetScaler() const final;
    int32_t GetUnit() const final;
    std::string GetUnitText() const final;
    void SetScalerUnit(int8_t scaler, uint8_t unit) final;
    std::string ScaleText(const std::string& text, int index) const final;

    // The value member of attribute index (2..n), null for the logical name,
    // a scaler_unit, a custom attribute or an index outside the table. The
    // member lives as long as the object; its address never changes.
    TDLMSDataType* Member(int index);
    const TDLMSDataType* Member(int index) const;
    // The parameter member of method index, null for a method without one.
    TDLMSDataType* MethodParameter(int index);
    const TDLMSDataType* MethodParameter(int index) const;

protected:
    // Hooks for attributes of kind Custom (an object list, for one). The
    // engine has already run the base operation and handles the valid flag.
    virtual void DecodeCustom(TByteView bytes, std::size_t& pos, int index);
    virtual void EncodeCustom(TBytes& bytes, int index) const;
    virtual std::string CustomText(int index) const;
    virtual void SetCustomText(const std::string& text, int index);
    virtual TAttributeValue CustomValue(int index);
    // The type of a custom attribute; by default the definition's typeTag.
    // A class overrides it when the type follows the value held (a choice
    // between forms).
    virtual int32_t CustomType(int index) const;
    virtual int32_t CustomMemorySize() const { return 0; }
    // Copies a custom attribute's value from other, an object of the same
    // class (the engine has checked that and copied the valid flag).
    virtual void AssignCustom(const TDLMSInterfaceClass& other, int index);

    [[noreturn]] void Raise(const char* what) const;  // what + " Error: " + name

private:
    const TAttributeDef* Attribute(int index) const;
    const TMethodDef* Method(int index) const;

    const TClassDef& def_;
    std::vector<std::unique_ptr<TDLMSDataType>> members_;     // per attribute 2..n (null if none)
    std::vector<std::unique_ptr<TDLMSDataType>> parameters_;  // per method (null if none)
    std::unique_ptr<TScalerUnitStruct> scalerUnit_;
    int scalerUnitIndex_ = 0;
};

// "value (label)": the value's text and the label of its low byte.
struct TLabel {
    int value;
    const char* key;   // text key looked up through the language; null: fixed text
    const char* text;  // English default (or the fixed text)
};
// The text of a label: looked up through the active language (gLanguage)
// with its English default, or the fixed text when it has no key.
std::string LabelText(const TLabel& label);
// "value (label)"; a value without a label shows unknown, not looked up.
std::string EnumText(const TDLMSDataType& value, const TLabel* labels, std::size_t count,
                     const char* unknown = "???");
template <std::size_t N>
std::string EnumText(const TDLMSDataType& value, const TLabel (&labels)[N], const char* unknown = "???") {
    return EnumText(value, labels, N, unknown);
}
