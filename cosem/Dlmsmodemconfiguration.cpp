#include "Dlmsmodemconfiguration.h"

#include "Dlms_record_kinds.h"
#include "Dlmshdlcsetup.h"

namespace {

// Request and response are whatever the octet string decoding takes (an octet
// or visible string, null data as an empty one); they go back as octet strings.
const char* const kInitNames[] = {"request", "response", "delay_after_response"};
constexpr TElementDef kInitElements[] = {ElemTyped(dtOctetString), ElemTyped(dtOctetString), ElemOnly(dtUInt16)};
constexpr TElementDef kInitElement[] = {ElemRecord(kInitializationStringStructDef)};

constexpr TElementDef kProfileElement[] = {ElemTyped(dtOctetString)};

// The modem profile names at least the 17 answers of the standard (OK,
// CONNECT, RING, ...); a meter may send more, and every one is kept so that
// writing the profile back loses none.
constexpr std::uint32_t kModemProfileAnswers = 17;

}  // namespace

const TRecordDef kInitializationStringStructDef{RecordKind::InitializationStringStruct, dtStructure,
                                                "InitializationStringStruct", "InitializationString", kInitNames, 3,
                                                kInitElements};
const TRecordDef kInitializationStringArrayDef{RecordKind::InitializationStringArray, dtArray,
                                               "InitializationStringArray", "InitializationString", nullptr, 0,
                                               kInitElement};
const TRecordDef kModemProfileArrayDef{RecordKind::ModemProfileArray, dtArray, "ModemProfileArray", "ModemProfile",
                                       nullptr, 0, kProfileElement, nullptr, kModemProfileAnswers};

namespace {

const TAttributeDef kAttributes[] = {
    AttrOnly(dtEnum, BaudRateText),             // comm_speed
    AttrRecord(kInitializationStringArrayDef),  // initialization_string
    AttrRecord(kModemProfileArrayDef),          // modem_profile
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSModemConfiguration>(); }

}  // namespace

const TClassDef kModemConfigurationClass{27, "DLMSModemConfiguration", 'B', kAttributes,
                                         CountWithLogicalName(kAttributes), nullptr, 0, Create};
