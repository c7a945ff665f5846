#include "Dlmssecuritysetup.h"

namespace {

// Plain values: each keeps the tag it arrived with and is written back with it.
constexpr TAttributeDef kAttributes[] = {
    AttrUntyped(kTypeArgSetsTag, {22}, "ENUM"),         // security_policy
    AttrUntyped(kTypeArgSetsTag, {22}, "ENUM"),         // security_suite
    AttrUntyped(kTypeArgSetsTag, {9}, "OCTET_STRING"),  // client_system_title
    AttrUntyped(kTypeArgSetsTag, {9}, "OCTET_STRING"),  // server_system_title
    AttrUntyped(),                                      // certificates: whatever the meter sends
};

constexpr TMethodDef kMethods[] = {
    MethodRefused(22),  // security_activate
    MethodRefused(1),   // key_transfer
    MethodRefused(1),   // key_agreement
    MethodRefused(22),  // generate_key_pair
    MethodRefused(22),  // generate_certificate_request
    MethodRefused(9),   // import_certificate
    MethodRefused(2),   // export_certificate
    MethodRefused(2),   // remove_certificate
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSSecuritySetup>(); }

}  // namespace

const TClassDef kSecuritySetupClass{64, "DLMSSecuritySetup", 'C', kAttributes, CountWithLogicalName(kAttributes),
                                    kMethods, CountOf(kMethods), Create};
