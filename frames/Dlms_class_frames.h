#pragma once
// The nineteen class pages: the object page (Dlms_frame.h) under a class of
// its own for each interface class that has one. A class page differs from
// the plain object page only by its caption, the name of its class followed
// by ":", and by its read worker's class; rows, editing, writing, running
// methods, hints and painting are the object page's.

#include <QWidget>
#include <cstdint>

#include "Cosem_classes.h"
#include "Dlms_frame.h"

// The read worker of a class page: the object page's read worker.
template <uint16_t ClassId>
class TDLMSClassFrameReadThread : public TDLMSFrameReadThread {
public:
    explicit TDLMSClassFrameReadThread(TDLMSFrame* page) : TDLMSFrameReadThread(page) {}
};

template <uint16_t ClassId>
class TDLMSClassFrame : public TDLMSFrame {
public:
    TDLMSClassFrame(QWidget* owner, int scale) : TDLMSFrame(owner, scale) { SetCaption(ClassPageHeader(ClassId)); }

protected:
    TDLMSFrameReadThread* NewReadThread() override { return new TDLMSClassFrameReadThread<ClassId>(this); }
};

using TDataFrame = TDLMSClassFrame<kClassData>;
using TRegisterFrame = TDLMSClassFrame<kClassRegister>;
using TExtendedRegisterFrame = TDLMSClassFrame<kClassExtendedRegister>;
using TDemandRegisterFrame = TDLMSClassFrame<kClassDemandRegister>;
using TProfileGenericFrame = TDLMSClassFrame<kClassProfileGeneric>;
using TClockFrame = TDLMSClassFrame<kClassClock>;
using TScriptTableFrame = TDLMSClassFrame<kClassScriptTable>;
using TSpecialDaysTableFrame = TDLMSClassFrame<kClassSpecialDaysTable>;
using TAssociationLogicalNameFrame = TDLMSClassFrame<kClassAssociationLN>;
using TSapAssignmentFrame = TDLMSClassFrame<kClassSapAssignment>;
using TImageTransferFrame = TDLMSClassFrame<kClassImageTransfer>;
using TLocalPortSetupFrame = TDLMSClassFrame<kClassLocalPortSetup>;
using TActivityCalendarFrame = TDLMSClassFrame<kClassActivityCalendar>;
using TActionSheduleFrame = TDLMSClassFrame<kClassSingleActionSchedule>;
using THDLCSetupFrame = TDLMSClassFrame<kClassHdlcSetup>;
using TAutoConnectFrame = TDLMSClassFrame<kClassAutoConnect>;
using TGPRSSetupFrame = TDLMSClassFrame<kClassGprsSetup>;
using TGSMDiagnosticFrame = TDLMSClassFrame<kClassGsmDiagnostic>;
using TSecuritySetupFrame = TDLMSClassFrame<kClassSecuritySetup>;

using TDataFrameReadThread = TDLMSClassFrameReadThread<kClassData>;
using TRegisterFrameReadThread = TDLMSClassFrameReadThread<kClassRegister>;
using TExtendedRegisterFrameReadThread = TDLMSClassFrameReadThread<kClassExtendedRegister>;
using TDemandRegisterFrameReadThread = TDLMSClassFrameReadThread<kClassDemandRegister>;
using TProfileGenericFrameReadThread = TDLMSClassFrameReadThread<kClassProfileGeneric>;
using TClockFrameReadThread = TDLMSClassFrameReadThread<kClassClock>;
using TScriptTableFrameReadThread = TDLMSClassFrameReadThread<kClassScriptTable>;
using TSpecialDaysTableFrameReadThread = TDLMSClassFrameReadThread<kClassSpecialDaysTable>;
using TAssociationLogicalNameFrameReadThread = TDLMSClassFrameReadThread<kClassAssociationLN>;
using TSapAssignmentFrameReadThread = TDLMSClassFrameReadThread<kClassSapAssignment>;
using TImageTransferFrameReadThread = TDLMSClassFrameReadThread<kClassImageTransfer>;
using TLocalPortSetupFrameReadThread = TDLMSClassFrameReadThread<kClassLocalPortSetup>;
using TActivityCalendarFrameReadThread = TDLMSClassFrameReadThread<kClassActivityCalendar>;
using TActionSheduleFrameReadThread = TDLMSClassFrameReadThread<kClassSingleActionSchedule>;
using THDLCSetupFrameReadThread = TDLMSClassFrameReadThread<kClassHdlcSetup>;
using TAutoConnectFrameReadThread = TDLMSClassFrameReadThread<kClassAutoConnect>;
using TGPRSSetupFrameReadThread = TDLMSClassFrameReadThread<kClassGprsSetup>;
using TGSMDiagnosticFrameReadThread = TDLMSClassFrameReadThread<kClassGsmDiagnostic>;
using TSecuritySetupFrameReadThread = TDLMSClassFrameReadThread<kClassSecuritySetup>;

// The page of an object of the class: its class page, or the plain object
// page for a class without one.
TDLMSFrame* MakeObjectPage(int classId, QWidget* owner, int scale);
