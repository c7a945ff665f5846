/*
 * Describes the disconnect control class (class_id 70) and the display texts of its two
 * enumerations. control_state maps 0 to 2 to translated labels. control_mode is shown as its bare
 * number and is flagged only when it is above the highest defined mode.
 */
#include "Dlmsdisconnectcontrol.h"

namespace {

constexpr TLabel kControlStates[] = {
    {0, "DLMS/DisconnectedText", "Disconnected"},
    {1, "DLMS/ConnectedText", "Connected"},
    {2, "DLMS/ReadyForReconnectionText", "Ready for reconnection"},
};

// The control modes defined for the breaker (0..6); they carry no label.
constexpr unsigned kHighestControlMode = 6;

constexpr TAttributeDef kAttributes[] = {
    AttrOnly(dtBoolean),                 // output_state
    AttrOnly(dtEnum, ControlStateText),  // control_state
    AttrOnly(dtEnum, ControlModeText),   // control_mode
};

constexpr TMethodDef kMethods[] = {
    MethodFixed(),  // remote_disconnect
    MethodFixed(),  // remote_reconnect
};

std::unique_ptr<TDLMSObject> Create() { return std::make_unique<TDLMSDisconnectControl>(); }

}  // namespace

std::string ControlStateText(const TDLMSDataType& state) { return EnumText(state, kControlStates); }

std::string ControlModeText(const TDLMSDataType& mode) {
    std::string text = mode.ToText();
    if ((mode.Scalar & 0xFF) > kHighestControlMode) text += " (\?\?\?)";
    return text;
}

const TClassDef kDisconnectControlClass{70, "DLMSDisconnectControl", 'C', kAttributes,
                                        CountWithLogicalName(kAttributes), kMethods, CountOf(kMethods), Create};
