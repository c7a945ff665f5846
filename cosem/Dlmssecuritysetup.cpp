#include "Dlmssecuritysetup.h"

namespace {

// Plain values: each keeps the tag it arrived with and is written back with it.
constexpr TAttributeDef kAttributes[] = {
    AttrUntyped(kTypeArgSetsTag, {dtEnum}, "ENUM"),                 // security_policy
    AttrUntyped(kTypeArgSetsTag, {dtEnum}, "ENUM"),                 // security_suite
    AttrUntyped(kTypeArgSetsTag, {dtOctetString}, "OCTET_STRING"),  // client_system_title
    AttrUntyped(kTypeArgSetsTag, {dtOctetString}, "OCTET_STRING"),  // server_system_title
    AttrUntyped(),                                                  // certificates: whatever the meter sends
};

constexpr TMethodDef kMethods[] = {
    MethodRefused(dtEnum),         // security_activate
    MethodRefused(dtArray),        // key_transfer
    MethodRefused(dtArray),        // key_agreement
    MethodRefused(dtEnum),         // generate_key_pair
    MethodRefused(dtEnum),         // generate_certificate_request
    MethodRefused(dtOctetString),  // import_certificate
    MethodRefused(dtStructure),    // export_certificate
    MethodRefused(dtStructure),    // remove_certificate
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSSecuritySetup>(); }

}  // namespace

const TClassDef kSecuritySetupClass{64, "DLMSSecuritySetup", 'C', kAttributes, CountWithLogicalName(kAttributes),
                                    kMethods, CountOf(kMethods), Create};
