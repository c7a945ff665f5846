/*
 * Builds the PPP setup's LCP and IPCP option records, where the data element is chosen by its tag,
 * and hand-codes PPP_authentication. That attribute is either null data or one of three structure
 * shapes: PAP, CHAP or EAP. The object keeps one value for each form plus choice_, and
 * Authentication() returns whichever one choice_ selects. Decoding, encoding, text, value, type
 * and assignment all go through Authentication(). Only DecodeCustom changes choice_, based on the
 * shape the meter sends, so typed text fills in the current form but never switches to another
 * one.
 */
#include "Dlmspppsetup.h"

#include "Dlms_record_kinds.h"
#include "Exception.h"

namespace {

// The data of an option, by the tag found at its position.
constexpr TTagChoice kLcpData[] = {
    {dtStructure, TElementKind::Record, 0, &kCallbackDataStructDef},
    {dtBoolean, TElementKind::Typed, dtBoolean, nullptr},
    {dtUInt32, TElementKind::Typed, dtUInt32, nullptr},
    {dtUInt8, TElementKind::Typed, dtUInt8, nullptr},
    {dtUInt16, TElementKind::Typed, dtUInt16, nullptr},
};
// The count 4 passed to ElemByTag below must equal the number of entries; an array tag selects the
// preferred peer IP list.
constexpr TTagChoice kIpcpData[] = {
    {dtArray, TElementKind::Record, 0, &kPrefPeerIPArrayDef},
    {dtBoolean, TElementKind::Typed, dtBoolean, nullptr},
    {dtUInt32, TElementKind::Typed, dtUInt32, nullptr},
    {dtUInt16, TElementKind::Typed, dtUInt16, nullptr},
};

// The count 5 given to ElemByTag must equal the number of entries in kLcpData; a structure tag
// means callback data.
const char* const kLcpNames[] = {"LCP_Option_Type", "LCP_Option_Length", "LCP_Option_Data"};
constexpr TElementDef kLcpElements[] = {
    ElemOnly(dtUInt8),
    ElemOnly(dtUInt8),
    ElemByTag(kLcpData, 5, "LCP_Option_Data"),
};
constexpr TElementDef kLcpElement[] = {ElemRecord(kLCPOptionsStructDef)};

const char* const kIpcpNames[] = {"IPCP_Option_Type", "IPCP_Option_Length", "IPCP_Option_Data"};
constexpr TElementDef kIpcpElements[] = {
    ElemOnly(dtUInt8),
    ElemOnly(dtUInt8),
    ElemByTag(kIpcpData, 4, "IPCP_Option_Data"),
};
constexpr TElementDef kIpcpElement[] = {ElemRecord(kIPCPOptionsStructDef)};

const char* const kCallbackNames[] = {"callback_active", "callback_data_length", "callback_operation",
                                      "callback_message"};
constexpr TElementDef kCallbackElements[] = {ElemOnly(dtBoolean), ElemOnly(dtUInt8), ElemOnly(dtUInt8),
                                             ElemOnly(dtOctetString)};

// Each peer address is one 32-bit number, just like the IPv4 addresses.
constexpr TElementDef kPeerElement[] = {ElemTyped(dtUInt32)};

// The PAP and CHAP shapes both start with an octet string, so only the second tag tells them apart
// in DecodeCustom.
const char* const kPapNames[] = {"user-name", "PAP-password"};
constexpr TElementDef kPapElements[] = {ElemTyped(dtOctetString), ElemTyped(dtOctetString)};

const char* const kChapNames[] = {"user-name", "algorithm_id"};
constexpr TElementDef kChapElements[] = {ElemTyped(dtOctetString), ElemOnly(dtUInt8)};

const char* const kEapNames[] = {"md5_challenge", "one_time_password", "generic_token_card"};
constexpr TElementDef kEapElements[] = {ElemOnly(dtBoolean), ElemOnly(dtBoolean), ElemOnly(dtBoolean)};

}  // namespace

// These array layouts point to the struct layouts defined just after them, which relies on the
// extern declarations in the header.
const TRecordDef kLCPOptionsArrayDef{RecordKind::LCPOptionsArray, dtArray, "LCPOptionsArray", "LCPOptions", nullptr, 0,
                                     kLcpElement};
const TRecordDef kLCPOptionsStructDef{RecordKind::LCPOptionsStruct, dtStructure, "LCPOptionsStruct", "LCPOptions",
                                      kLcpNames, 3, kLcpElements};
const TRecordDef kIPCPOptionsArrayDef{RecordKind::IPCPOptionsArray, dtArray, "IPCPOptionsArray", "IPCPOptions", nullptr,
                                      0, kIpcpElement};
const TRecordDef kIPCPOptionsStructDef{RecordKind::IPCPOptionsStruct, dtStructure, "IPCPOptionsStruct", "IPCPOptions",
                                       kIpcpNames, 3, kIpcpElements};
const TRecordDef kCallbackDataStructDef{RecordKind::CallbackDataStruct, dtStructure, "CallbackDataStruct",
                                        "CallbackData", kCallbackNames, 4, kCallbackElements};
const TRecordDef kPrefPeerIPArrayDef{RecordKind::PrefPeerIPArray, dtArray, "PrefPeerIPArray", "PrefPeerIP", nullptr, 0,
                                     kPeerElement};
const TRecordDef kPAPLoginStructDef{RecordKind::PAPLoginStruct, dtStructure, "PAPLoginStruct", "PAPLogin", kPapNames, 2,
                                    kPapElements};
const TRecordDef kCHAPAlgorithmStructDef{RecordKind::CHAPAlgorithmStruct, dtStructure, "CHAPAlgorithmStruct",
                                         "CHAPAlgorithm", kChapNames, 2, kChapElements};
const TRecordDef kEAPParamsStructDef{RecordKind::EAPParamsStruct, dtStructure, "EAPParamsStruct", "EAPParams",
                                     kEapNames, 3, kEapElements};

namespace {

// PPP_authentication is an AttrCustom, so it is read and written through the Custom methods below
// instead of the record tables.
const TAttributeDef kAttributes[] = {
    AttrOnly(dtOctetString),           // PHY_reference: shown as an octet string
    AttrRecord(kLCPOptionsArrayDef),   // LCP_options
    AttrRecord(kIPCPOptionsArrayDef),  // IPCP_options
    AttrCustom(dtStructure),           // PPP_authentication (a secret): a choice of forms
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSPppSetup>(); }

// This is [[noreturn]], so the switch cases that call it need no return after the call.
[[noreturn]] void AuthenticationError() { throw Exception("Decode Error: PPP_authentication"); }

// The tags of a structure's elements, in order.
bool HasTags(const TDLMSDataType& value, std::initializer_list<int32_t> tags) {
    // The length is checked first, so a two-element structure never matches the three-boolean EAP
    // shape even if the first tags agree.
    if (value.Items.size() != tags.size()) return false;
    std::size_t i = 0;
    for (int32_t tag : tags) {
        // Each item's tag is compared in order. For example, CHAP's {octet string, uint8} fails
        // the PAP test at the second item and then passes the CHAP test.
        if (value.Items[i++].TypeTag != tag) return false;
    }
    return true;
}

}  // namespace

const TClassDef kPppSetupClass{44, "DLMSPppSetup", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr, 0,
                               Create};

TDLMSPppSetup::TDLMSPppSetup() : TDLMSInterfaceClass(kPppSetupClass) {}

TDLMSDataType& TDLMSPppSetup::Authentication() {
    // kNone and any value outside the three forms fall through to none_.
    switch (choice_) {
        case kPap: return pap_;
        case kChap: return chap_;
        case kEap: return eap_;
        case kNone: break;
    }
    return none_;
}

const TDLMSDataType& TDLMSPppSetup::Authentication() const {
    // The const overload calls the non-const switch so both use the same selection; it only
    // returns a reference and changes nothing.
    return const_cast<TDLMSPppSetup*>(this)->Authentication();
}

// pos must point at the tag byte, and each case moves pos past what it reads; a pos at or beyond
// the end throws before anything is read.
void TDLMSPppSetup::DecodeCustom(TByteView bytes, std::size_t& pos, int) {
    if (pos >= bytes.size()) AuthenticationError();
    switch (bytes[pos]) {
        // Null data is one byte with no content, so only the tag is consumed.
        case dtNullData:
            ++pos;
            choice_ = kNone;
            none_.TypeTag = dtNullData;
            return;
        case dtStructure: {
            // Read the whole structure first; the form is chosen by its shape,
            // and nothing changes unless it has one of the three shapes.
            TDLMSDataType read;
            // Decode moves pos past the whole structure before the shape test, so pos has already
            // moved even when the shape is then rejected.
            read.Decode(bytes, pos);
            TChoice shape;
            if (HasTags(read, {dtOctetString, dtOctetString})) {
                shape = kPap;
            } else if (HasTags(read, {dtOctetString, dtUInt8})) {
                shape = kChap;
            } else if (HasTags(read, {dtBoolean, dtBoolean, dtBoolean})) {
                shape = kEap;
            } else {
                // Throwing here leaves choice_ and all four form values as they were.
                AuthenticationError();
            }
            choice_ = shape;
            // Only the chosen form's items are replaced; the other forms keep what they held
            // before.
            Authentication().Items = std::move(read.Items);
            return;
        }
        default:
            AuthenticationError();
    }
}

void TDLMSPppSetup::EncodeCustom(TBytes& bytes, int) const {
    // This encodes whichever form choice_ selects, which includes none_ when no form is chosen.
    const TDLMSDataType& value = Authentication();
    // "No authentication" goes out as null data once it was read or typed;
    // never before, and never a form that misses elements.
    if (value.TypeTag == dtDontCare || !RecordsComplete(value)) Raise("Attribute Encode");
    value.Encode(bytes);
}

std::string TDLMSPppSetup::CustomText(int) const {
    // No authentication is shown as empty text.
    if (choice_ == kNone) return std::string();
    return Authentication().ToText();
}

void TDLMSPppSetup::SetCustomText(const std::string& text, int) {
    // With no form chosen, any text just marks none_ as null data, which then makes EncodeCustom
    // accept it.
    if (choice_ == kNone) {
        // Nothing to type: the text confirms "no authentication".
        none_.TypeTag = dtNullData;
        return;
    }
    // The text is parsed into the current form only; it cannot change which form is chosen.
    Authentication().FromText(text);  // a structure: "Parse Error: STRUCTURE"
}

// The pointer refers to a member of this object: whichever form choice_ selects at the moment of
// the call.
TAttributeValue TDLMSPppSetup::CustomValue(int) { return &Authentication(); }

// This gives the tag of the selected form, for example dtNullData after a null data read.
int32_t TDLMSPppSetup::CustomType(int) const { return Authentication().TypeTag; }

int32_t TDLMSPppSetup::CustomMemorySize() const {
    // This adds up the sizes of the members only; storage that Items holds outside the object is
    // not counted.
    return static_cast<int32_t>(sizeof(none_) + sizeof(pap_) + sizeof(chap_) + sizeof(eap_) + sizeof(choice_));
}

void TDLMSPppSetup::AssignCustom(const TDLMSInterfaceClass& other, int) {
    // other must be a TDLMSPppSetup, because the static_cast does not check its type.
    const auto& from = static_cast<const TDLMSPppSetup&>(other);
    choice_ = from.choice_;
    // All four forms are copied, not just the chosen one, so a later read that switches forms
    // still finds the copied values.
    none_.Assign(from.none_);
    pap_.Assign(from.pap_);
    chap_.Assign(from.chap_);
    eap_.Assign(from.eap_);
}
