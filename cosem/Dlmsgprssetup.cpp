#include "Dlmsgprssetup.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kQoSNames[] = {"precedence", "delay", "reliability", "peak_throughput", "mean_throughput"};
constexpr TElementDef kQoSElements[] = {ElemOnly(17), ElemOnly(17), ElemOnly(17), ElemOnly(17), ElemOnly(17)};

const char* const kQualityNames[] = {"default", "requested"};
constexpr TElementDef kQualityElements[] = {ElemRecord(kQoSStructDef), ElemRecord(kQoSStructDef)};

}  // namespace

const TRecordDef kQoSStructDef{RecordKind::QoSStruct, 2, "QoSStruct", "QoSElement", kQoSNames, 5, kQoSElements};
const TRecordDef kQualityOfServiceStructDef{RecordKind::QualityOfServiceStruct, 2, "QualityOfServiceStruct",
                                            "QualityOfService", kQualityNames, 2, kQualityElements};

namespace {

constexpr TAttributeDef kAttributes[] = {
    AttrOnly(9),                             // APN
    AttrOnly(18),                            // PIN_code (a secret)
    AttrRecord(kQualityOfServiceStructDef),  // quality_of_service
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSGprsSetup>(); }

}  // namespace

const TClassDef kGprsSetupClass{45, "DLMSGprsSetup", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr, 0,
                                Create};
