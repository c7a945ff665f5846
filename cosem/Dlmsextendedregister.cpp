/*
 * Describes the extended register class (class_id 4): a scaled value with its scaler_unit, status
 * and capture time, plus a reset method that sends a fixed parameter.
 */
#include "Dlmsextendedregister.h"

namespace {

// Scaled's 3 is scaler_unit's attribute number, since it is entry 1. Unlike the demand register's
// averages, this value does not use whole-text parsing; it carries kCutAtBlank.
constexpr TAttributeDef kAttributes[] = {
    Scaled(AttrUntyped(kTypeArgSetsTag | kCutAtBlank), 3),  // value
    AttrScalerUnit(),                                       // scaler_unit
    AttrUntyped(),                                          // status
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),     // capture_time
};

constexpr TMethodDef kMethods[] = {
    MethodFixed(),  // reset
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSExtendedRegister>(); }

}  // namespace

const TClassDef kExtendedRegisterClass{4, "DLMSExtendedRegister", 'D', kAttributes,
                                       CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
