// The page maker of the object pages by interface class.

#include "Dlms_class_frames.h"

// Each listed class gets its class page, whose caption names the class; every other class id,
// including unknown ones, falls to the plain object page in the default branch.
TDLMSFrame* MakeObjectPage(int classId, QWidget* owner, int scale) {
    switch (classId) {
    case kClassData: return new TDataFrame(owner, scale);
    case kClassRegister: return new TRegisterFrame(owner, scale);
    case kClassExtendedRegister: return new TExtendedRegisterFrame(owner, scale);
    case kClassDemandRegister: return new TDemandRegisterFrame(owner, scale);
    case kClassProfileGeneric: return new TProfileGenericFrame(owner, scale);
    case kClassClock: return new TClockFrame(owner, scale);
    case kClassScriptTable: return new TScriptTableFrame(owner, scale);
    case kClassSpecialDaysTable: return new TSpecialDaysTableFrame(owner, scale);
    case kClassAssociationLN: return new TAssociationLogicalNameFrame(owner, scale);
    case kClassSapAssignment: return new TSapAssignmentFrame(owner, scale);
    case kClassImageTransfer: return new TImageTransferFrame(owner, scale);
    case kClassLocalPortSetup: return new TLocalPortSetupFrame(owner, scale);
    case kClassActivityCalendar: return new TActivityCalendarFrame(owner, scale);
    case kClassSingleActionSchedule: return new TActionSheduleFrame(owner, scale);
    case kClassHdlcSetup: return new THDLCSetupFrame(owner, scale);
    case kClassAutoConnect: return new TAutoConnectFrame(owner, scale);
    case kClassGprsSetup: return new TGPRSSetupFrame(owner, scale);
    case kClassGsmDiagnostic: return new TGSMDiagnosticFrame(owner, scale);
    case kClassSecuritySetup: return new TSecuritySetupFrame(owner, scale);
    // The plain object page, with its own read worker from TDLMSFrame::NewReadThread.
    default: return new TDLMSFrame(owner, scale);
    }
}
