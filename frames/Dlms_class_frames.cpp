// The page maker of the object pages by interface class.

#include "Dlms_class_frames.h"

TDLMSFrame* MakeObjectPage(int classId, QWidget* owner, int scale) {
    switch (classId) {
    case 1: return new TDataFrame(owner, scale);
    case 3: return new TRegisterFrame(owner, scale);
    case 4: return new TExtendedRegisterFrame(owner, scale);
    case 5: return new TDemandRegisterFrame(owner, scale);
    case 7: return new TProfileGenericFrame(owner, scale);
    case 8: return new TClockFrame(owner, scale);
    case 9: return new TScriptTableFrame(owner, scale);
    case 11: return new TSpecialDaysTableFrame(owner, scale);
    case 15: return new TAssociationLogicalNameFrame(owner, scale);
    case 17: return new TSapAssignmentFrame(owner, scale);
    case 18: return new TImageTransferFrame(owner, scale);
    case 19: return new TLocalPortSetupFrame(owner, scale);
    case 20: return new TActivityCalendarFrame(owner, scale);
    case 22: return new TActionSheduleFrame(owner, scale);
    case 23: return new THDLCSetupFrame(owner, scale);
    case 29: return new TAutoConnectFrame(owner, scale);
    case 45: return new TGPRSSetupFrame(owner, scale);
    case 47: return new TGSMDiagnosticFrame(owner, scale);
    case 64: return new TSecuritySetupFrame(owner, scale);
    default: return new TDLMSFrame(owner, scale);
    }
}
