#pragma once
// Kind numbers of the composite records of the interface classes.
//
// A composite record (a structure or array value with a fixed layout, such as
// a day-profile action or the capture-object list of a load profile) carries
// its kind number in the value's format field. Format 0 is a plain value, 1 a
// six-byte octet string shown as a logical name and 2 a scaler_unit; the
// records number from 3 upward in one program-wide sequence. Copies keep the
// number, so a value can always be recognised as the record it came from.
//
// The sequence is fixed: stored configuration files and the structure editor
// read these numbers, so a number is never reused or moved. 51 has never been
// assigned.

#include <cstdint>

namespace RecordKind {

enum : std::uint8_t {
    // Profile generic
    CaptureObjectDefinitionStruct = 3,
    CaptureObjectsArray = 4,
    // Activity calendar
    DayProfileActionStruct = 5,
    DayScheduleArray = 6,
    DayProfileStruct = 7,
    DayProfileArray = 8,
    WeekProfileStruct = 9,
    WeekProfileArray = 10,
    SeasonProfileStruct = 11,
    SeasonProfileArray = 12,
    // Special days table
    SpecDayEntryStruct = 13,
    EntriesArray = 14,
    // Single action schedule
    ExecutionTimeDateStruct = 15,
    ExecutionTimeArray = 16,
    ScriptStruct = 17,
    // Auto connect
    DestinationArray = 18,
    WindowStruct = 19,
    CallingWindowArray = 20,
    // GPRS modem setup
    QoSStruct = 21,
    QualityOfServiceStruct = 22,
    // Image transfer
    ImageToActivateInfoStruct = 23,
    ImageToActivateInfoArray = 24,
    // Limiter (the register monitor reuses 25 and 29)
    ActionItemStruct = 25,
    ActionStruct = 26,
    EmergencyProfileGroupIdArray = 27,
    EmergencyProfileStruct = 28,
    ValueDefinitionStruct = 29,
    // GSM diagnostic
    AdjacentCellInfoStruct = 30,
    AdjacentCellArray = 31,
    CellInfoTypeStruct = 32,
    // Register monitor
    ActionSetStruct = 33,
    ActionsArray = 34,
    TresholdsArray = 35,
    // SAP assignment
    AssListStruct = 36,
    AssignmentArray = 37,
    // Script table
    ActionSpecificationStruct = 38,
    ActionSpecificationArray = 39,
    ScriptsStruct = 40,
    ScriptsArray = 41,
    // Status mapping
    MappingTableStruct = 42,
    // Register activation
    ObjectDefinitionArray = 43,
    ObjectDefinitionStruct = 44,
    RegisterActMaskArray = 45,
    RegisterActMaskStruct = 46,
    IndexListArray = 47,
    // PSTN modem configuration
    InitializationStringArray = 48,
    InitializationStringStruct = 49,
    ModemProfileArray = 50,
    // Auto answer
    ListeningWindowArray = 52,
    ListeningWindowStruct = 53,
    NrRingsTypeStruct = 54,
    ListOfAllowedCallersArray = 55,
    ListOfAllowedCallersStruct = 56,
    // Push setup
    PushObjectsArray = 57,
    PushObjectDefinitionStruct = 58,
    CommunicationWindowArray = 59,
    CommunicationWindowStruct = 60,
    SendDestinationAndMethodStruct = 61,
    // IPv4 setup
    MulticastIPAddressArray = 62,
    IPOptionsArray = 63,
    IPOptionsStruct = 64,
    // IPv6 setup
    IPv6AddressesArray = 65,
    AddRemIPv6AddressStruct = 66,
    NeighborDiscoverySetupArray = 67,
    NeighborDiscoverySetupStruct = 68,
    // PPP setup
    LCPOptionsArray = 69,
    LCPOptionsStruct = 70,
    IPCPOptionsArray = 71,
    IPCPOptionsStruct = 72,
    CallbackDataStruct = 73,
    PrefPeerIPArray = 74,
    PAPLoginStruct = 75,
    CHAPAlgorithmStruct = 76,
    EAPParamsStruct = 77,
};

// The numbers that are not records: plain, logical name, scaler_unit.
inline constexpr std::uint8_t First = 3;
inline constexpr std::uint8_t Last = 77;
inline constexpr std::uint8_t Unassigned = 51;
inline constexpr int Count = Last - First + 1 - 1;  // 74 records: 3..77 without 51

// Every number from First to Last names exactly one record, except Unassigned.
// The list below repeats the enumeration in order; the checks catch a typo that
// would give two records one number or leave a gap.
inline constexpr std::uint8_t kAll[] = {
    CaptureObjectDefinitionStruct, CaptureObjectsArray,
    DayProfileActionStruct, DayScheduleArray, DayProfileStruct, DayProfileArray,
    WeekProfileStruct, WeekProfileArray, SeasonProfileStruct, SeasonProfileArray,
    SpecDayEntryStruct, EntriesArray,
    ExecutionTimeDateStruct, ExecutionTimeArray, ScriptStruct,
    DestinationArray, WindowStruct, CallingWindowArray,
    QoSStruct, QualityOfServiceStruct,
    ImageToActivateInfoStruct, ImageToActivateInfoArray,
    ActionItemStruct, ActionStruct, EmergencyProfileGroupIdArray, EmergencyProfileStruct,
    ValueDefinitionStruct,
    AdjacentCellInfoStruct, AdjacentCellArray, CellInfoTypeStruct,
    ActionSetStruct, ActionsArray, TresholdsArray,
    AssListStruct, AssignmentArray,
    ActionSpecificationStruct, ActionSpecificationArray, ScriptsStruct, ScriptsArray,
    MappingTableStruct,
    ObjectDefinitionArray, ObjectDefinitionStruct, RegisterActMaskArray,
    RegisterActMaskStruct, IndexListArray,
    InitializationStringArray, InitializationStringStruct, ModemProfileArray,
    ListeningWindowArray, ListeningWindowStruct, NrRingsTypeStruct,
    ListOfAllowedCallersArray, ListOfAllowedCallersStruct,
    PushObjectsArray, PushObjectDefinitionStruct, CommunicationWindowArray,
    CommunicationWindowStruct, SendDestinationAndMethodStruct,
    MulticastIPAddressArray, IPOptionsArray, IPOptionsStruct,
    IPv6AddressesArray, AddRemIPv6AddressStruct, NeighborDiscoverySetupArray,
    NeighborDiscoverySetupStruct,
    LCPOptionsArray, LCPOptionsStruct, IPCPOptionsArray, IPCPOptionsStruct,
    CallbackDataStruct, PrefPeerIPArray, PAPLoginStruct, CHAPAlgorithmStruct,
    EAPParamsStruct,
};

constexpr bool NumbersRunWithoutGap() {
    std::uint8_t expected = First;
    for (std::uint8_t k : kAll) {
        if (expected == Unassigned) ++expected;
        if (k != expected) return false;
        ++expected;
    }
    return expected == Last + 1;
}

static_assert(sizeof(kAll) == Count, "one entry per record kind");
static_assert(NumbersRunWithoutGap(), "record kinds run from 3 to 77 in order, without a gap but 51");

}  // namespace RecordKind
