/*
 * Describes the demand register class (class_id 5): eight attributes, from the current and last
 * averages to the number of periods, and two methods, reset and next_period, that each send a
 * fixed parameter.
 */
#include "Dlmsdemandregister.h"

namespace {

// The 4 passed to Scaled is scaler_unit's attribute number: entry i is attribute i + 2, and
// scaler_unit is entry 2.
constexpr TAttributeDef kAttributes[] = {
    Scaled(AttrUntyped(), 4),                            // current_average_value (parsed whole: no unit is cut off)
    Scaled(AttrUntyped(), 4),                            // last_average_value
    AttrScalerUnit(),                                    // scaler_unit
    AttrUntyped(),                                       // status
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),  // capture_time
    AttrTyped(dtDateTime, {dtOctetString, dtDateTime}),  // start_time_current
    AttrOnly(dtUInt32),                                  // period (seconds)
    AttrOnly(dtUInt16),                                  // number_of_periods
};

constexpr TMethodDef kMethods[] = {
    MethodFixed(),  // reset
    MethodFixed(),  // next_period
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSDemandRegister>(); }

}  // namespace

const TClassDef kDemandRegisterClass{5, "DLMSDemandRegister", 'D', kAttributes,
                                     CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
