/*
 * Holds the text tables for the default mode and response time enums, plus the eight-entry
 * attribute table. It registers them as class_id 19 with no methods. Both baud rate attributes use
 * BaudRateText from the HDLC setup header.
 */
#include "Dlmslocalportsetup.h"

#include "Dlmshdlcsetup.h"

namespace {

// Fixed texts, not translated.
constexpr TLabel kModes[] = {
    {0, nullptr, "MODE A-E"},
    {1, nullptr, "HDLC"},
    {2, nullptr, "NONE"},
};
// Only the values 0 and 1 have text here; other numbers are not in the table.
constexpr TLabel kResponseTimes[] = {
    {0, nullptr, "20 ms"},
    {1, nullptr, "200 ms"},
};

// Each formatter given to AttrOnly changes only how the enum value is shown; the stored value is
// still the number.
constexpr TAttributeDef kAttributes[] = {
    AttrOnly(dtEnum, LocalPortModeText),  // default_mode
    AttrOnly(dtEnum, BaudRateText),       // default_baud
    AttrOnly(dtEnum, BaudRateText),       // prop_baud
    AttrOnly(dtEnum, ResponseTimeText),   // response_time
    AttrOnly(dtOctetString),              // device_addr
    AttrOnly(dtOctetString),              // pass_p1 (a secret)
    AttrOnly(dtOctetString),              // pass_p2 (a secret)
    AttrOnly(dtOctetString),              // pass_w5 (a secret)
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSLocalPortSetup>(); }

}  // namespace

// EnumText looks the number up in kModes, so a mode of 1 is shown as described in the header, e.g.
// "1 (HDLC)".
std::string LocalPortModeText(const TDLMSDataType& mode) { return EnumText(mode, kModes); }
std::string ResponseTimeText(const TDLMSDataType& time) { return EnumText(time, kResponseTimes); }

// Sets class_id 19 with a null method table of count 0.
const TClassDef kLocalPortSetupClass{19, "DLMSLocalPortSetup", 'B', kAttributes, CountWithLogicalName(kAttributes),
                                     nullptr, 0, Create};
