#include "Dlmsassociationln.h"

#include <memory>
#include <vector>

#include "Exception.h"

namespace {

constexpr int kObjectList = 2;

constexpr TLabel kAssociationStates[] = {
    {0, "DLMS/NonAssociatedText", "non-associated"},
    {1, "DLMS/AssociationPendingText", "association-pending"},
    {2, "DLMS/AssociatedText", "associated"},
};

constexpr TAttributeDef kAttributes[] = {
    AttrCustom(dtArray),                                       // object_list: an array of entries, kept as a list
    AttrUntyped(),                                             // associated_partners_id
    AttrUntyped(),                                             // application_context_name
    AttrUntyped(),                                             // xDLMS_context_info
    AttrUntyped(),                                             // authentication_mechanism_name
    AttrOnly(dtOctetString),                                   // secret: shown, never logged
    AttrOnly(dtEnum, AssociationStatusText),                   // association_status
    AttrOnly(dtOctetString),                                   // security_setup_reference
    AttrUntyped(kTypeArgSetsTag, {dtArray}, "ARRAY"),          // user_list
    AttrUntyped(kTypeArgSetsTag, {dtStructure}, "STRUCTURE"),  // current_user
};

// The workbench performs no HLS authentication and manages no secrets, objects
// or users: every method is refused before anything is sent.
constexpr TMethodDef kMethods[] = {
    MethodRefused(dtOctetString),  // reply_to_HLS_authentication
    MethodRefused(dtOctetString),  // change_HLS_secret
    MethodRefused(dtStructure),    // add_object
    MethodRefused(dtStructure),    // remove_object
    MethodRefused(dtStructure),    // add_user
    MethodRefused(dtStructure),    // remove_user
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSAssociationLogicalName>(); }

}  // namespace

const TClassDef kAssociationLogicalNameClass{15, "DLMSAssociationLogicalName", 'C', kAttributes,
                                             CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods),
                                             Create};

std::string AssociationStatusText(const TDLMSDataType& status) { return EnumText(status, kAssociationStates); }

void TDLMSAssociationLogicalName::DecodeCustom(TByteView bytes, std::size_t& pos, int index) {
    if (index != kObjectList) TDLMSInterfaceClass::DecodeCustom(bytes, pos, index);
    // A new list is decoded on its own and replaces the old one only when it
    // decoded whole; a failure raises the entry's own text and leaves the old
    // list as it was (the attribute then shows as not read).
    TDLMSObjectList fresh;
    DecodeObjectList(bytes, pos, fresh);
    std::vector<std::unique_ptr<TDLMSObjectElement>> entries;
    fresh.Swap(entries);
    objectList_.Swap(entries);  // the old entries leave with `entries`
}

void TDLMSAssociationLogicalName::EncodeCustom(TBytes& bytes, int index) const {
    if (index != kObjectList) TDLMSInterfaceClass::EncodeCustom(bytes, index);
    bytes.push_back(dtArray);
    EncodeLength(bytes, static_cast<uint32_t>(objectList_.Count()));
    for (const auto& entry : objectList_) entry->Encode(bytes);
}

std::string TDLMSAssociationLogicalName::CustomText(int index) const {
    if (index != kObjectList) return TDLMSInterfaceClass::CustomText(index);
    std::string text = "[";
    bool first = true;
    for (const auto& entry : objectList_) {
        if (!first) text += ", ";
        first = false;
        text += entry->ToText();
    }
    return text + "]";
}

void TDLMSAssociationLogicalName::SetCustomText(const std::string& text, int index) {
    if (index != kObjectList) TDLMSInterfaceClass::SetCustomText(text, index);
    // An object list is read from the meter, never typed: refusing the text
    // keeps the attribute's state honest.
    throw Exception("Parse Error: ARRAY");
}

TAttributeValue TDLMSAssociationLogicalName::CustomValue(int index) {
    if (index != kObjectList) return TDLMSInterfaceClass::CustomValue(index);
    return &objectList_;
}

int32_t TDLMSAssociationLogicalName::CustomMemorySize() const {
    return static_cast<int32_t>(sizeof(objectList_) + objectList_.Count() * sizeof(TDLMSObjectElement));
}

void TDLMSAssociationLogicalName::AssignCustom(const TDLMSInterfaceClass& other, int index) {
    if (index != kObjectList) TDLMSInterfaceClass::AssignCustom(other, index);
    const auto& from = static_cast<const TDLMSAssociationLogicalName&>(other);
    // The entries are copied through their own encoding, which holds all that
    // an entry of this list carries (no scaler or object is kept here).
    TBytes bytes;
    from.EncodeCustom(bytes, kObjectList);
    std::size_t pos = 0;
    TDLMSObjectList copy;
    DecodeObjectList(bytes, pos, copy);
    std::vector<std::unique_ptr<TDLMSObjectElement>> entries;
    copy.Swap(entries);
    objectList_.Swap(entries);
}
