/*
 * Builds lookup tables at compile time: unit names by unit code, class names by class id from the
 * picker table CosemClasses, attribute and method names per class id with a mask of secret
 * attributes, and data type names by tag. Every class lookup goes through ClassIndex, which sends
 * ids outside the tables, negative ones included, to row 0. Row 0 holds "Undefined" and an
 * undescribed row, so unknown ids give empty names and zero counts. Attribute and method names are
 * 1-based, matching attribute numbering.
 */
#include "Dlms_names.h"

#include <array>
#include <initializer_list>

#include "Cosem_classes.h"

namespace {

// Unit names, built at compile time: every code "?" unless named below.
struct UnitTable {
    // Indexed directly by the unit code byte, so every code 0..255 has an entry.
    const char* names[256];
    constexpr UnitTable() : names() {
        // Codes not named below, such as 59 or 66..69 beyond the listed "?" entries and 73..253,
        // read as "?".
        for (auto& n : names) n = "?";
        const char* named[] = {
            "???", "a", "mo", "wk", "d", "h", "min", "s", "°", "°C",                       // 0..9
            "currency", "m", "m/s", "m³", "m³", "m³/h", "m³/h", "m³/d", "m³/d", "l",        // 10..19
            "kg", "N", "Nm", "Pa", "bar", "J", "J/h", "W", "VA", "var",                    // 20..29
            "W·h", "VA·h", "var·h", "A", "C", "V", "V/m", "F", "Ω", "Ωm²/m",               // 30..39
            "Wb", "T", "A/m", "H", "Hz", "1/(W·h)", "1/(var·h)", "1/(VA·h)", "V²·h", "A²·h",  // 40..49
            "kg/s", "S,mho", "K", "1/(V²·h)", "1/(A²·h)", "1/m³", "%", "A·h", "?", "?",    // 50..59
            "W·h/m³", "J/m³", "Mol%", "g/m³", "Pa s", "J/kg", "?", "?", "?", "?",          // 60..69
            "dBm", "dbμV", "dB",                                                          // 70..72
        };
        // Copies the 73 listed names onto codes 0..72; the count comes from the array size, so
        // adding a name extends the range.
        for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) names[i] = named[i];
        names[254] = "other";
        names[255] = "";
    }
};
// Being constexpr, the table is ready before any dynamic initialisation runs, so other static
// objects may read UnitNames safely in any order.
constexpr UnitTable kUnits;

// ---------------------------------------------------------------- class names

// Class names by class id: the picker table's name of every id it holds,
// "Undefined" for the others.
struct ClassNameTable {
    // Ids at or above kClassNameCount have no slot and are skipped by the loop below.
    const char* names[kClassNameCount];
    constexpr ClassNameTable() : names() {
        for (auto& n : names) n = "Undefined";
        // The pointers refer to the picker table's own name storage; id 0 is skipped, so row 0
        // always stays "Undefined". A later entry with the same id overwrites an earlier one.
        for (const TCosemClassDescr& c : CosemClasses)
            if (c.ClassId > 0 && c.ClassId < kClassNameCount) names[c.ClassId] = c.Name.data();
    }
};
constexpr ClassNameTable kClassNames;

// ---------------------------------------------------------------- class descriptions

constexpr const char* kData[] = {"logical_name", "value"};
// Each array lists names in attribute order, so element 0 is attribute 1; method arrays count
// methods the same way.
constexpr const char* kRegister[] = {"logical_name", "value", "scaler_unit"};
constexpr const char* kReset[] = {"reset"};
constexpr const char* kExtendedRegister[] = {"logical_name", "value", "scaler_unit", "status", "capture_time"};
constexpr const char* kDemandRegister[] = {"logical_name", "current_average_value", "last_average_value",
                                           "scaler_unit", "status", "capture_time", "start_time_current",
                                           "period", "number_of_periods"};
constexpr const char* kDemandRegisterM[] = {"reset", "next_period"};
constexpr const char* kRegisterActivation[] = {"logical_name", "register_assignment", "mask_list", "active_mask"};
constexpr const char* kRegisterActivationM[] = {"add_register", "add_mask", "delete_mask"};
constexpr const char* kProfileGeneric[] = {"logical_name", "buffer", "capture_objects", "capture_period",
                                           "sort_method", "sort_object", "entries_in_use", "profile_entries"};
constexpr const char* kProfileGenericM[] = {"reset", "capture", "reserved", "reserved"};
constexpr const char* kClock[] = {"logical_name", "time", "time_zone", "status", "daylight_savings_begin",
                                  "daylight_savings_end", "daylight_savings_deviation",
                                  "daylight_savings_enabled", "clock_base"};
constexpr const char* kClockM[] = {"adjust_to_quarter", "adjust_to_measuring_period", "adjust_to_minute",
                                   "adjust_to_preset_time", "preset_adjusting_time", "shift_time"};
constexpr const char* kScriptTable[] = {"logical_name", "scripts"};
constexpr const char* kScriptTableM[] = {"execute"};
constexpr const char* kSpecialDays[] = {"logical_name", "entries"};
constexpr const char* kSpecialDaysM[] = {"insert", "delete"};
constexpr const char* kAssociationLN[] = {"logical_name", "object_list", "associated_partners_id",
                                          "application_context_name", "xDLMS_context_info",
                                          "authentication_mechanism_name", "secret", "association_status",
                                          "security_setup_reference", "user_list", "current_user"};
constexpr const char* kAssociationLNM[] = {"reply_to_HLS_authentication", "change_HLS_secret", "add_object",
                                           "remove_object", "add_user", "remove_user"};
constexpr const char* kSapAssignment[] = {"logical_name", "SAP_assignment_list"};
constexpr const char* kSapAssignmentM[] = {"connect_logical_device"};
constexpr const char* kImageTransfer[] = {"logical_name", "image_block_size", "image_transferred_blocks_status",
                                          "image_first_not_transferred_block_number", "image_transfer_enabled",
                                          "image_transfer_status", "image_to_activate_info"};
constexpr const char* kImageTransferM[] = {"image_transfer_initiate", "image_block_transfer", "image_verify",
                                           "image_activate"};
constexpr const char* kLocalPortSetup[] = {"logical_name", "default_mode", "default_baud", "prop_baud",
                                           "response_time", "device_addr", "pass_p1", "pass_p2", "pass_w5"};
constexpr const char* kActivityCalendar[] = {"logical_name", "calendar_name_active", "season_profile_active",
                                             "week_profile_table_active", "day_profile_table_active",
                                             "calendar_name_passive", "season_profile_passive",
                                             "week_profile_table_passive", "day_profile_table_passive",
                                             "activate_passive_calendar_time"};
constexpr const char* kActivityCalendarM[] = {"activate_passive_calendar"};
constexpr const char* kRegisterMonitor[] = {"logical_name", "thresholds", "monitored_value", "actions"};
constexpr const char* kActionSchedule[] = {"logical_name", "executed_script", "type", "execution_time"};
constexpr const char* kHdlcSetup[] = {"logical_name", "comm_speed", "window_size_transmit", "window_size_receive",
                                      "max_info_field_length_transmit", "max_info_field_length_receive",
                                      "inter_octet_time_out", "inactivity_time_out", "device_address"};
constexpr const char* kModemConfiguration[] = {"logical_name", "comm_speed", "initialization_string",
                                               "modem_profile"};
constexpr const char* kAutoAnswer[] = {"logical_name", "mode", "listening_window", "status", "number_of_calls",
                                       "number_of_rings", "list_of_allowed_callers"};
constexpr const char* kAutoConnect[] = {"logical_name", "mode", "repetitions", "repetition_delay",
                                        "calling_window", "destination_list"};
constexpr const char* kAutoConnectM[] = {"connect"};
constexpr const char* kPushSetup[] = {"logical_name", "push_object_list", "send_destination_and_method",
                                      "communication_window", "randomisation_start_interval",
                                      "number_of_retries", "repetition_delay"};
constexpr const char* kPushSetupM[] = {"push"};
constexpr const char* kTcpUdpSetup[] = {"logical_name", "TCP-UDP_port", "IP_reference", "MSS", "nb_of_sim_conn",
                                        "inactivity_time_out"};
constexpr const char* kIp4Setup[] = {"logical_name", "DL_reference", "IP_address", "multicast_IP_address",
                                     "IP_options", "subnet_mask", "gateway_IP_address", "use_DHCP_flag",
                                     "primary_DNS_address", "secondary_DNS_address"};
constexpr const char* kIp4SetupM[] = {"add_mc_IP_address", "delete_mc_IP_address", "get_nbof_mc_IP_addresses"};
constexpr const char* kPppSetup[] = {"logical_name", "PHY_reference", "LCP_options", "IPCP_options",
                                     "PPP_authentication"};
constexpr const char* kGprsSetup[] = {"logical_name", "APN", "PIN_code", "quality_of_service"};
constexpr const char* kGsmDiagnostic[] = {"logical_name", "operator", "status", "cs_attachment", "ps_status",
                                          "cell_info", "adjacent_cells", "capture_time"};
constexpr const char* kIp6Setup[] = {"logical_name", "DL_reference", "address_config_mode",
                                     "unicast_IPv6_addresses", "multicast_IPv6_addresses",
                                     "gateway_IPv6_addresses", "primary_DNS_address", "secondary_DNS_address",
                                     "traffic_class", "neighbor_discovery_setup"};
constexpr const char* kIp6SetupM[] = {"add_IPv6_address", "remove_IPv6_address"};
constexpr const char* kStatusMapping[] = {"logical_name", "status_word", "mapping_table"};
constexpr const char* kSecuritySetup[] = {"logical_name", "security_policy", "security_suite",
                                          "client_system_title", "server_system_title", "certificates"};
constexpr const char* kSecuritySetupM[] = {"security_activate", "key_transfer", "key_agreement",
                                           "generate_key_pair", "generate_certificate_request",
                                           "import_certificate", "export_certificate", "remove_certificate"};
constexpr const char* kDisconnectControl[] = {"logical_name", "output_state", "control_state", "control_mode"};
constexpr const char* kDisconnectControlM[] = {"remote_disconnect", "remote_reconnect"};
constexpr const char* kLimiter[] = {"logical_name", "monitored_value", "threshold_active", "threshold_normal",
                                    "threshold_emergency", "min_over_threshold_duration",
                                    "min_under_threshold_duration", "emergency_profile",
                                    "emergency_profile_group_id_list", "emergency_profile_active", "actions"};

// Describes a class with attributes only; the count comes from the array length, and the trailing
// flag is true, against false in the default rows.
template <size_t A>
constexpr TClassDescription Attrs(const char* const (&a)[A]) {
    return {a, static_cast<uint8_t>(A), nullptr, 0, true};
}
template <size_t A, size_t M>
constexpr TClassDescription Both(const char* const (&a)[A], const char* const (&m)[M]) {
    return {a, static_cast<uint8_t>(A), m, static_cast<uint8_t>(M), true};
}
// The same description with the given attributes marked secret.
constexpr TClassDescription WithSecrets(TClassDescription d, std::initializer_list<int> indices) {
    // Bit i stands for attribute i, so bit 0 stays unused and indices must stay below 32; for
    // example {7, 8, 9} gives the mask 0x380.
    for (int i : indices) d.SecretAttributes |= uint32_t(1) << i;
    return d;
}
// A class the program models without describing its attributes.
constexpr TClassDescription kEmptyDescribed{nullptr, 0, nullptr, 0, true};

struct DescriptionTable {
    TClassDescription rows[kClassNameCount];
    constexpr DescriptionTable() : rows() {
        // Ids not set below stay undescribed: no names, zero counts and the flag false.
        for (auto& r : rows) r = {nullptr, 0, nullptr, 0, false};
        rows[1] = Attrs(kData);
        rows[3] = Both(kRegister, kReset);
        rows[4] = Both(kExtendedRegister, kReset);
        rows[5] = Both(kDemandRegister, kDemandRegisterM);
        rows[6] = Both(kRegisterActivation, kRegisterActivationM);
        rows[7] = Both(kProfileGeneric, kProfileGenericM);
        rows[8] = Both(kClock, kClockM);
        rows[9] = Both(kScriptTable, kScriptTableM);
        rows[11] = Both(kSpecialDays, kSpecialDaysM);
        // Attribute 7 of this list is "secret" (logical_name is 1).
        rows[15] = WithSecrets(Both(kAssociationLN, kAssociationLNM), {7});  // secret
        rows[17] = Both(kSapAssignment, kSapAssignmentM);
        rows[18] = Both(kImageTransfer, kImageTransferM);
        // Attributes 7, 8 and 9 are the three pass_* names of kLocalPortSetup.
        rows[19] = WithSecrets(Attrs(kLocalPortSetup), {7, 8, 9});  // pass_p1, pass_p2, pass_w5
        rows[20] = Both(kActivityCalendar, kActivityCalendarM);
        rows[21] = Attrs(kRegisterMonitor);
        rows[22] = Attrs(kActionSchedule);
        rows[23] = Attrs(kHdlcSetup);
        rows[27] = Attrs(kModemConfiguration);
        rows[28] = Attrs(kAutoAnswer);
        rows[29] = Both(kAutoConnect, kAutoConnectM);
        rows[40] = Both(kPushSetup, kPushSetupM);
        rows[41] = Attrs(kTcpUdpSetup);
        rows[42] = Both(kIp4Setup, kIp4SetupM);
        rows[44] = WithSecrets(Attrs(kPppSetup), {5});  // PPP_authentication
        rows[45] = WithSecrets(Attrs(kGprsSetup), {3});  // PIN_code
        rows[47] = Attrs(kGsmDiagnostic);
        rows[48] = Both(kIp6Setup, kIp6SetupM);
        rows[63] = Attrs(kStatusMapping);
        rows[64] = Both(kSecuritySetup, kSecuritySetupM);
        rows[70] = Both(kDisconnectControl, kDisconnectControlM);
        rows[71] = Attrs(kLimiter);
        // These ids are marked as described but have no names, so their counts are 0 and every
        // name lookup gives "".
        for (int id : {10, 12, 24, 25, 26, 43, 46, 61, 65, 72, 73, 74}) rows[id] = kEmptyDescribed;
    }
};
constexpr DescriptionTable kDescriptions;

const char* DataTypeName(uint16_t tag) {
    switch (tag) {
    case 0: return "NULLDATA";
    case 1: return "ARRAY";
    case 2: return "STRUCTURE";
    case 3: return "BOOLEAN";
    case 4: return "BITSTRING";
    case 5: return "INT32";
    case 6: return "UINT32";
    case 7: return "FLOATING_POINT";
    case 9: return "OCTET_STRING";
    case 10: return "VISIBLE_STRING";
    case 11: return "GENERALIZED_TIME";
    case 12: return "STRING_UTF8";
    case 13: return "BCD";
    case 15: return "INT8";
    case 16: return "INT16";
    case 17: return "UINT8";
    case 18: return "UINT16";
    case 19: return "COMPACT_ARRAY";
    case 20: return "INT64";
    case 21: return "UINT64";
    case 22: return "ENUM";
    case 23: return "FLOAT32";
    case 24: return "FLOAT64";
    case 25: return "DATETIME";
    case 26: return "DATE";
    case 27: return "TIME";
    case 250: return "ERROR";
    case 255: return "DONTCARE";
    default: return "???";
    }
}

// A negative id becomes a large unsigned value (-1 gives 65535), which fails the bound and maps to
// row 0, the row TDLMSUndefined also gets.
size_t ClassIndex(int16_t classId) {
    const auto id = static_cast<uint16_t>(classId);
    return id < kClassNameCount ? id : 0;
}

// 1-based: index 0, a negative index (large once unsigned), one above count or a null table give
// an empty string. For example, class 3 with index 3 returns kRegister[2], "scaler_unit".
std::string NameAt(const char* const* table, int count, int16_t index) {
    const auto i = static_cast<uint16_t>(index);
    if (!table || i < 1 || i > count) return std::string();
    return table[i - 1];
}

}  // namespace

// Binds the public name to the constexpr table's storage without copying, so the pointers stay
// valid for the whole program.
const char* const (&UnitNames)[256] = kUnits.names;

const char* const (&ClassNames)[kClassNameCount] = kClassNames.names;

// Returns a reference into static storage; unknown ids get row 0, with null names, zero counts and
// the flag false.
const TClassDescription& GetClassDescription(int16_t classId) { return kDescriptions.rows[ClassIndex(classId)]; }

// Builds a new string from the table pointer; unknown or out-of-range ids give "Undefined".
std::string GetClassName(int16_t classId) { return ClassNames[ClassIndex(classId)]; }

int GetAttributeCount(int16_t classId) { return GetClassDescription(classId).AttributeCount; }

std::string GetAttributeName(int16_t classId, int16_t index) {
    const auto& d = GetClassDescription(classId);
    return NameAt(d.AttributeNames, d.AttributeCount, index);
}

int GetMethodCount(int16_t classId) { return GetClassDescription(classId).MethodCount; }

std::string GetMethodName(int16_t classId, int16_t index) {
    const auto& d = GetClassDescription(classId);
    return NameAt(d.MethodNames, d.MethodCount, index);
}

bool IsSecretAttribute(int16_t classId, int index) {
    const auto& d = GetClassDescription(classId);
    // Index 1, logical_name, is never secret, and indices outside the described attributes are
    // never secret, whatever bits the mask holds.
    if (index < 2 || index > d.AttributeCount) return false;
    // Tests bit index of the mask: for class 19, index 8 gives 0x380 >> 8 = 3, whose low bit is 1,
    // so the attribute is secret.
    return (d.SecretAttributes >> index) & 1;
}

std::string GetDataTypeName(int16_t tag) { return DataTypeName(static_cast<uint16_t>(tag)); }
