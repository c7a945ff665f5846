#pragma once
// Interface class "PPP setup" (class_id 44): the physical-layer setup object
// below the PPP link, the LCP and IPCP options the link negotiates, and the
// PPP authentication, which takes one of three forms or none.
//
// Each LCP or IPCP option carries data whose type is told by the tag on the
// wire (a boolean, a number, a callback structure, a list of peer addresses),
// never by the option's type number.
//
// Attribute 5 (PPP_authentication) is a CHOICE: null data for no
// authentication, or the PAP, CHAP or EAP structure. Its type and value follow
// the form held: null data (type 0; 255 until it was read or typed, like any
// value never set) or the structure of the form (type 2). The PAP form holds
// a password: the attribute is marked secret (IsSecretAttribute).

#include <string>

#include "Dlms_interface_class.h"
#include "Dlms_record.h"

extern const TRecordDef kLCPOptionsArrayDef;
extern const TRecordDef kLCPOptionsStructDef;
extern const TRecordDef kIPCPOptionsArrayDef;
extern const TRecordDef kIPCPOptionsStructDef;
extern const TRecordDef kCallbackDataStructDef;
extern const TRecordDef kPrefPeerIPArrayDef;
extern const TRecordDef kPAPLoginStructDef;
extern const TRecordDef kCHAPAlgorithmStructDef;
extern const TRecordDef kEAPParamsStructDef;

ULVET_DECLARE_RECORD(TLCPOptionsArray, kLCPOptionsArrayDef);
ULVET_DECLARE_RECORD(TLCPOptionsStruct, kLCPOptionsStructDef);
ULVET_DECLARE_RECORD(TIPCPOptionsArray, kIPCPOptionsArrayDef);
ULVET_DECLARE_RECORD(TIPCPOptionsStruct, kIPCPOptionsStructDef);
ULVET_DECLARE_RECORD(TCallbackDataStruct, kCallbackDataStructDef);
ULVET_DECLARE_RECORD(TPrefPeerIPArray, kPrefPeerIPArrayDef);
ULVET_DECLARE_RECORD(TPAPLoginStruct, kPAPLoginStructDef);
ULVET_DECLARE_RECORD(TCHAPAlgorithmStruct, kCHAPAlgorithmStructDef);
ULVET_DECLARE_RECORD(TEAPParamsStruct, kEAPParamsStructDef);

extern const TClassDef kPppSetupClass;

class TDLMSPppSetup : public TDLMSInterfaceClass {
public:
    TDLMSPppSetup();

protected:
    void DecodeCustom(TByteView bytes, std::size_t& pos, int index) override;
    void EncodeCustom(TBytes& bytes, int index) const override;
    std::string CustomText(int index) const override;
    void SetCustomText(const std::string& text, int index) override;
    TAttributeValue CustomValue(int index) override;
    int32_t CustomType(int index) const override;
    int32_t CustomMemorySize() const override;
    void AssignCustom(const TDLMSInterfaceClass& other, int index) override;

private:
    enum TChoice : std::uint8_t { kNone = 0, kPap = 1, kChap = 2, kEap = 3 };

    // The value of attribute 5 for the choice held.
    TDLMSDataType& Authentication();
    const TDLMSDataType& Authentication() const;

    TChoice choice_ = kNone;
    TDLMSDataType none_;  // no authentication: null data once read or typed, 255 before
    TPAPLoginStruct pap_;
    TCHAPAlgorithmStruct chap_;
    TEAPParamsStruct eap_;
};
