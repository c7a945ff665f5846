#include "Dlmsdata.h"

namespace {

// value: any element; a typed text's type becomes its tag.
constexpr TAttributeDef kAttributes[] = {
    AttrUntyped(),
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSData>(); }

}  // namespace

const TClassDef kDataClass{1, "DLMSData", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr, 0, Create};
