#pragma once
// The base of every COSEM interface-class object. It holds what every class
// shares (logical name, class id, attribute and method name tables and
// counts, one error text and one valid flag per attribute and per method),
// checks indices, recognises the program's own error record, and gives the
// neutral answers that the interface classes override.
//
// Contract of an override: the decoders, encoders, text getters and text
// setters call the base operation first (index checks, the valid flag reset
// and the error record come before the class's own work), then switch on the
// index; a decoder sets the attribute's valid flag only after its value
// decoded, a text setter after its text parsed. The type, value and
// scaler-unit getters are plain switches on the index.
//
// Attribute and method indices are 1-based; attribute 1 is the logical name.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Dlms_data_type.h"
#include "Dlms_names.h"
#include "Logical_name.h"

class TDLMSObjectList;

// The value object behind one attribute, as the object hands it out: the
// logical name (attribute 1), a data value (typed, untyped or a composite
// record), a scaler_unit, or an object list; monostate when the index has no
// value. The pointers refer into the object and live as long as it does.
using TAttributeValue =
    std::variant<std::monostate, TLogicalName*, TDLMSDataType*, TScalerUnitStruct*, TDLMSObjectList*>;

// The alternative T* of an attribute value, or nullptr.
template <class T>
T* AttributeAs(const TAttributeValue& value) {
    if (auto p = std::get_if<T*>(&value)) return *p;
    return nullptr;
}

class TDLMSObject {
public:
    // classId: the class's id (-1 for the undefined class); the name tables
    // are static and not owned; counts include logical_name.
    TDLMSObject(int16_t classId, const char* const* attributeNames, uint16_t attributeCount,
                const char* const* methodNames, uint16_t methodCount);
    // The same with the tables of the class's description (Dlms_names.h).
    explicit TDLMSObject(int16_t classId);
    virtual ~TDLMSObject() = default;
    TDLMSObject(const TDLMSObject&) = delete;
    TDLMSObject& operator=(const TDLMSObject&) = delete;

    // A new object of the same class (made by the factory) holding a copy of
    // every attribute value, method parameter, valid flag and error text, so
    // that a worker can decode into it while the original stays in use.
    // "Clone Error: DLMSObject" when the factory makes no object of this class.
    virtual std::unique_ptr<TDLMSObject> Clone() const;
    // Copies attribute index of other, an object of the same class: its
    // value, valid flag and error text. Raises "Attribute Error: Assign
    // Failed" for an index outside 1..count or an object of another class.
    virtual void AssignAttribute(const TDLMSObject& other, int index);
    // The same for the parameter of method index ("Method Error: Assign Failed").
    virtual void AssignMethodParameter(const TDLMSObject& other, int index);
    // The user changed the attribute's value through an editor that works on
    // the value object itself (GetAttributeValue): it now holds a value to
    // send, like one read or set from text.
    void MarkAttributeSet(int index) { SetAttributeValid(index, true); }
    // The attribute holds no value to send any more (its read failed).
    void MarkAttributeUnread(int index) { SetAttributeValid(index, false); }

    // Estimate of the memory the object occupies (own size, one flag byte and
    // one text per attribute and method); classes add their members.
    virtual int32_t GetMemorySize() const;

    // Base: clears the attribute's valid flag (index in 1..count) and raises
    // the text of an error record at pos; otherwise reads nothing.
    virtual void DecodeAttribute(TByteView data, size_t& pos, int index);
    // Base: "Attribute Error: Encode Failed" outside 1..count; else nothing.
    virtual void EncodeAttribute(TBytes& out, int index) const;
    // Base: as DecodeAttribute, with the method flags.
    virtual void DecodeMethodResult(TByteView data, size_t& pos, int index);
    // Base: "Method Error: Encode Failed" outside 1..count; else nothing.
    virtual void EncodeMethodParameters(TBytes& out, int index) const;

    virtual int16_t GetClassId() const { return classId_; }
    // The class name of the class id ("Register"; "Undefined").
    virtual std::string GetClassName() const;

    virtual void SetLogicalNameText(const std::string& text);
    virtual TLogicalName& SetLogicalName(const TLogicalName& name);
    virtual void SetLogicalNameBytes(const uint8_t bytes[6]);

    virtual int GetAttributeCount() const { return attributeCount_; }
    // The name of attribute index, "" outside 1..count.
    virtual std::string GetAttributeName(int index) const;
    // Base: 255 (no type).
    virtual int32_t GetAttributeType(int index) const;
    // Base: the logical name for index 1 (when the class has attributes),
    // monostate otherwise; classes add their members.
    virtual TAttributeValue GetAttributeValue(int index);
    // Base: "Attribute Error: Get Failed" outside 1..count; " " (one blank)
    // for an attribute 2..count that was not read; "" otherwise, which tells
    // the override to produce the value's text.
    virtual std::string GetAttributeText(int index) const;
    virtual std::string GetAttributeError(int index) const;
    // Base: "Attribute Error: Set Failed" outside 1..count; else nothing.
    virtual void SetAttributeText(const std::string& text, int index, int32_t tag);
    virtual void SetAttributeError(const std::string& text, int index);

    virtual int GetMethodCount() const { return methodCount_; }
    // Base: "Method Error: Get Failed" outside 1..count; else "".
    virtual std::string GetMethodParameterText(int index) const;
    virtual std::string GetMethodError(int index) const;
    // Base: "Method Error: Set Failed" outside 1..count; else nothing.
    virtual void SetMethodParameterText(const std::string& text, int index);
    virtual void SetMethodError(const std::string& text, int index);
    virtual std::string GetMethodName(int index) const;
    // Base: 255 (no parameter).
    virtual int32_t GetMethodParameterType(int index) const;

    // The register family's scaler and unit. Base: no scaler_unit applies.
    virtual int GetScalerUnitAttribute(int index) const;
    virtual int32_t GetScaler() const;
    virtual int32_t GetUnit() const;
    virtual std::string GetUnitText() const;
    virtual void SetScalerUnit(int8_t scaler, uint8_t unit);
    virtual std::string ScaleText(const std::string& text, int index) const;

    // Non-virtual access for callers and classes.
    const TLogicalName& GetLogicalName() const { return logicalName_; }
    bool IsAttributeIndex(int index) const { return index >= 1 && index <= attributeCount_; }
    bool IsMethodIndex(int index) const { return index >= 1 && index <= methodCount_; }
    // Whether the attribute (method parameter) holds a value read from the
    // meter or set from text; false outside the range.
    bool IsAttributeValid(int index) const;
    bool IsMethodValid(int index) const;

protected:
    // Set by the classes after a successful decode or parse; no effect
    // outside the range.
    void SetAttributeValid(int index, bool valid);
    void SetMethodValid(int index, bool valid);

    TLogicalName logicalName_;

private:
    int16_t classId_;
    const char* const* attributeNames_;
    const char* const* methodNames_;
    int attributeCount_;
    int methodCount_;
    // Element i belongs to index i; element 0 is unused. Empty when the count is 0.
    std::vector<std::string> attributeErrors_;
    std::vector<std::string> methodErrors_;
    std::vector<uint8_t> attributeValid_;
    std::vector<uint8_t> methodValid_;
};

// ---------------------------------------------------------------------------
// The error record: what the client puts into a reply in place of a failed
// item's value: 0xFA, a count byte n, then n UTF-16 code units, high byte
// first.

constexpr uint8_t kErrorRecordTag = 0xFA;

// When the byte at pos is 0xFA, reads the record and raises its text ("Decode
// Error: MY_ERROR" when the record is cut short or its text is empty, as an
// empty message would read as the user's stop). Otherwise reads nothing.
void DecodeErrorRecord(TByteView data, size_t& pos);

// Appends the record of a message (cut to 255 UTF-16 code units, never inside
// a surrogate pair).
void AppendErrorRecord(TBytes& out, const std::string& message);
