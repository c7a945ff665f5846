/*
 * Describes the IEC HDLC setup class (class_id 23) and formats its communication-speed
 * enumeration. Of the eight attributes, only comm_speed has a text function, BaudRateText; the
 * rest are plain numbers. The class has no methods.
 */
#include "Dlmshdlcsetup.h"

namespace {

// Fixed texts: the baud rates are not translated.
constexpr TLabel kBaudRates[] = {
    {0, nullptr, "300"},   {1, nullptr, "600"},   {2, nullptr, "1200"},  {3, nullptr, "2400"},
    {4, nullptr, "4800"},  {5, nullptr, "9600"},  {6, nullptr, "19200"}, {7, nullptr, "38400"},
    {8, nullptr, "57600"}, {9, nullptr, "115200"},
};

constexpr TAttributeDef kAttributes[] = {
    AttrOnly(dtEnum, BaudRateText),  // comm_speed
    AttrOnly(dtUInt8),               // window_size_transmit
    AttrOnly(dtUInt8),               // window_size_receive
    AttrOnly(dtUInt16),              // max_info_field_length_transmit
    AttrOnly(dtUInt16),              // max_info_field_length_receive
    AttrOnly(dtUInt16),              // inter_octet_time_out
    AttrOnly(dtUInt16),              // inactivity_time_out
    AttrOnly(dtUInt16),              // device_address
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSHdlcSetup>(); }

}  // namespace

// Example: 5 gives "5 (9600)", while 10 has no label and gets EnumText's default text. The local
// port setup and the modem configuration use this same function.
std::string BaudRateText(const TDLMSDataType& speed) { return EnumText(speed, kBaudRates); }

const TClassDef kHdlcSetupClass{23, "DLMSHdlcSetup", 'B', kAttributes, CountWithLogicalName(kAttributes), nullptr, 0,
                                Create};
