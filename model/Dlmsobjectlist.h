#pragma once
// A meter's object list: what its current association reports as object_list,
// one entry per COSEM object with class id, version, logical name and the
// access rights of every attribute and method; besides, every entry caches the
// object's scaler_unit and may own the interface-class object a page made for
// it.
//
// Wire form of one entry (A-XDR):
//   02 04                      structure {
//   12 hh ll                     class_id        long-unsigned
//   11 vv                        version         unsigned
//   09 06 b1..b6                 logical_name    octet-string(6)
//   02 02                        access_rights   structure {
//   01 n  { 02 03 0F id 16 mode selectors }      attribute_access (selectors: 00 or an array)
//   01 m  { 02 02 0F id 16 mode } }}             method_access
// Structures with more members than these are accepted; the surplus members
// are skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dlms_data_type.h"
#include "Dlmsobject.h"
#include "Logical_name.h"

class TAttributeAccessItem {
public:
    virtual ~TAttributeAccessItem() = default;
    TAttributeAccessItem() = default;
    TAttributeAccessItem(const TAttributeAccessItem&) = default;
    TAttributeAccessItem(TAttributeAccessItem&&) noexcept = default;
    TAttributeAccessItem& operator=(const TAttributeAccessItem&) = default;
    TAttributeAccessItem& operator=(TAttributeAccessItem&&) noexcept = default;

    int8_t AttributeId = 0;
    uint8_t AccessMode = 0;          // bit 0 read, bit 1 write
    TDLMSDataType AccessSelectors;   // null-data or an array of integers; unset (255) when made locally

    // "{2, 01h, <selectors>}"
    virtual std::string ToText() const;
    virtual void Decode(TByteView data, size_t& pos);
    virtual void Encode(TBytes& out) const;
};

class TMethodAccessItem {
public:
    virtual ~TMethodAccessItem() = default;
    TMethodAccessItem() = default;
    TMethodAccessItem(const TMethodAccessItem&) = default;
    TMethodAccessItem(TMethodAccessItem&&) noexcept = default;
    TMethodAccessItem& operator=(const TMethodAccessItem&) = default;
    TMethodAccessItem& operator=(TMethodAccessItem&&) noexcept = default;

    int8_t MethodId = 0;
    uint8_t AccessMode = 0;  // bit 0 execute

    // "{1, 01h}"
    virtual std::string ToText() const;
    virtual void Decode(TByteView data, size_t& pos);
    virtual void Encode(TBytes& out) const;
};

class TAccessRight {
public:
    virtual ~TAccessRight() = default;
    TAccessRight() = default;
    TAccessRight(const TAccessRight&) = default;
    TAccessRight(TAccessRight&&) noexcept = default;
    TAccessRight& operator=(const TAccessRight&) = default;
    TAccessRight& operator=(TAccessRight&&) noexcept = default;

    std::vector<TAttributeAccessItem> Attributes;  // in the order received
    std::vector<TMethodAccessItem> Methods;

    // "{[<attribute items>], [<method items>]}"
    virtual std::string ToText() const;
    // Each list is replaced by what is read.
    virtual void Decode(TByteView data, size_t& pos);
    virtual void Encode(TBytes& out) const;
};

class TDLMSObjectElement {
public:
    TDLMSObjectElement() = default;
    virtual ~TDLMSObjectElement() = default;
    TDLMSObjectElement(const TDLMSObjectElement&) = delete;  // owns its object
    TDLMSObjectElement& operator=(const TDLMSObjectElement&) = delete;

    // "{3, 0, 1-0:1.8.0*255, {[...], [...]}}"
    virtual std::string ToText() const;
    // Reads one entry; the scaler/unit cache and the owned object are left
    // alone. Fields decoded before a failure keep their new values.
    virtual void Decode(TByteView data, size_t& pos);
    virtual void Encode(TBytes& out) const;
    // Access mode of the first item with that id (compared as signed 8-bit), 0 when none.
    virtual uint8_t GetAttributeAccess(int attributeId) const;
    virtual bool CanReadAttribute(int attributeId) const;
    virtual bool CanWriteAttribute(int attributeId) const;
    virtual uint8_t GetMethodAccess(int methodId) const;
    virtual bool CanExecuteMethod(int methodId) const;

    int GetAttributeAccessCount() const { return static_cast<int>(access_.Attributes.size()); }
    int GetMethodAccessCount() const { return static_cast<int>(access_.Methods.size()); }
    const TAccessRight& GetAccessRight() const { return access_; }

    uint16_t GetClassId() const { return classId_; }
    void SetClassId(uint16_t classId) { classId_ = classId; }
    uint8_t GetVersion() const { return version_; }
    void SetVersion(uint8_t version) { version_ = version; }
    const TLogicalName& GetLogicalName() const { return logicalName_; }
    void SetLogicalNameBytes(const uint8_t bytes[6]) { logicalName_.SetBytes(bytes); }
    // True when n <= 6 and the first n bytes of the logical name equal bytes.
    bool LogicalNameEquals(const uint8_t* bytes, uint16_t n) const;

    // The cached scaler_unit; unit 0: none cached.
    int8_t GetScaler() const { return scalerUnit_.GetScaler(); }
    uint8_t GetUnit() const { return scalerUnit_.GetUnit(); }
    // A unit of 0 keeps the stored pair.
    void SetScalerUnit(int8_t scaler, uint8_t unit);

    // An id of 1 or less empties the list first (a loader rebuilds the rights
    // in order from id 1); the item's selectors are unset.
    void AddAttributeAccess(int8_t attributeId, uint8_t accessMode);
    void AddMethodAccess(int8_t methodId, uint8_t accessMode);

    // The interface-class object made for this entry (owned), or nullptr.
    TDLMSObject* GetObject() const { return object_.get(); }
    void SetObject(std::unique_ptr<TDLMSObject> object) { object_ = std::move(object); }
    std::unique_ptr<TDLMSObject> ReleaseObject() { return std::move(object_); }

private:
    uint16_t classId_ = 0;
    uint8_t version_ = 0;
    TLogicalName logicalName_;
    TScalerUnitStruct scalerUnit_;
    TAccessRight access_;
    std::unique_ptr<TDLMSObject> object_;
};

class TDLMSObjectList {
public:
    TDLMSObjectList() = default;
    ~TDLMSObjectList() { Clear(); }
    TDLMSObjectList(const TDLMSObjectList&) = delete;
    TDLMSObjectList& operator=(const TDLMSObjectList&) = delete;

    // Deletes every entry (and the object it owns).
    void Clear();
    void Add(std::unique_ptr<TDLMSObjectElement> element);
    size_t Count() const { return elements_.size(); }
    bool Empty() const { return elements_.empty(); }
    TDLMSObjectElement* At(size_t index) const { return elements_.at(index).get(); }
    TDLMSObjectElement* operator[](size_t index) const { return elements_[index].get(); }
    auto begin() const { return elements_.begin(); }
    auto end() const { return elements_.end(); }

    // The first entry whose class id equals classId (0: any class) and whose
    // logical name equals all six bytes; failing that, the first whose name
    // equals the first five bytes (any F); else nullptr. Class ids are
    // compared as signed 16-bit values.
    TDLMSObjectElement* FindObjectElement(const uint8_t logicalName[6], int16_t classId) const;

    // Replaces the whole content (used by the decoder).
    void Swap(std::vector<std::unique_ptr<TDLMSObjectElement>>& elements) { elements_.swap(elements); }

private:
    std::vector<std::unique_ptr<TDLMSObjectElement>> elements_;
};

// Decodes the object_list attribute (an array of entries) at pos into list,
// replacing what it held; pos moves past the array. An error record in place
// of the array raises its text (the failure of the read). On any failure the list
// is left empty and an Exception is raised with the decoder's message
// ("Decode Error: ARRAY", ...); a failure that is not an Exception becomes
// "Parse error". The previous content survives until every entry decoded: the
// list never holds a mix of old and new entries.
void DecodeObjectList(TByteView data, size_t& pos, TDLMSObjectList& list);
