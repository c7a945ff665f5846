/*
 * Describes the GPRS modem setup class (class_id 45) and its quality-of-service records.
 * quality_of_service is a structure of two QoSStructs, default and requested, and each QoSStruct
 * holds five UInt8 parameters. The class has no methods.
 */
#include "Dlmsgprssetup.h"

#include "Dlms_record_kinds.h"

namespace {

const char* const kQoSNames[] = {"precedence", "delay", "reliability", "peak_throughput", "mean_throughput"};
constexpr TElementDef kQoSElements[] = {ElemOnly(dtUInt8), ElemOnly(dtUInt8), ElemOnly(dtUInt8), ElemOnly(dtUInt8),
                                        ElemOnly(dtUInt8)};

const char* const kQualityNames[] = {"default", "requested"};
constexpr TElementDef kQualityElements[] = {ElemRecord(kQoSStructDef), ElemRecord(kQoSStructDef)};

}  // namespace

// The count 5 must match both kQoSNames and kQoSElements. Both elements of QualityOfServiceStruct
// reuse this one definition.
const TRecordDef kQoSStructDef{RecordKind::QoSStruct, dtStructure, "QoSStruct", "QoSElement", kQoSNames, 5,
                               kQoSElements};
const TRecordDef kQualityOfServiceStructDef{RecordKind::QualityOfServiceStruct, dtStructure, "QualityOfServiceStruct",
                                            "QualityOfService", kQualityNames, 2, kQualityElements};

namespace {

const TAttributeDef kAttributes[] = {
    AttrOnly(dtOctetString),                 // APN
    AttrOnly(dtUInt16),                      // PIN_code (a secret)
    AttrRecord(kQualityOfServiceStructDef),  // quality_of_service
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSGprsSetup>(); }

}  // namespace

const TClassDef kGprsSetupClass{45, "DLMSGprsSetup", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr, 0,
                                Create};
