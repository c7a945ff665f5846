#pragma once
// Interface class "disconnect control" (class_id 70): the breaker that
// disconnects and reconnects the supply. output_state tells whether the
// supply is on, control_state the breaker's state, control_mode how it may be
// operated; remote_disconnect and remote_reconnect operate it from the head
// end.

#include <string>

#include "Dlms_interface_class.h"

extern const TClassDef kDisconnectControlClass;

class TDLMSDisconnectControl : public TDLMSInterfaceClass {
public:
    TDLMSDisconnectControl() : TDLMSInterfaceClass(kDisconnectControlClass) {}
};

// "2 (Ready for reconnection)"; "5 (???)".
std::string ControlStateText(const TDLMSDataType& state);
// The modes 0..6 are shown as the bare number; a higher one is followed by " (???)".
std::string ControlModeText(const TDLMSDataType& mode);
