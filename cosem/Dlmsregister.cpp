#include "Dlmsregister.h"

namespace {

constexpr TAttributeDef kAttributes[] = {
    // value: any element, scaled by attribute 3; a typed text may carry the
    // unit behind the number, which is cut off before parsing.
    Scaled(AttrUntyped(kTypeArgSetsTag | kCutAtBlank), 3),
    // scaler_unit
    AttrScalerUnit(),
};

constexpr TMethodDef kMethods[] = {
    MethodFixed(),  // reset
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSRegister>(); }

}  // namespace

const TClassDef kRegisterClass{3, "DLMSRegister", 'D', kAttributes, CountWithLogicalName(kAttributes),
                               kMethods, CountOf(kMethods), Create};
