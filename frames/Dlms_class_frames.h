#pragma once
// The nineteen class pages: the object page (Dlms_frame.h) under a class of
// its own for each interface class that has one. A class page differs from
// the plain object page only by its caption, the name of its class followed
// by ":", and by its read worker's class; rows, editing, writing, running
// methods, hints and painting are the object page's.

#include <QWidget>
#include <cstdint>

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

using TDataFrame = TDLMSClassFrame<1>;
using TRegisterFrame = TDLMSClassFrame<3>;
using TExtendedRegisterFrame = TDLMSClassFrame<4>;
using TDemandRegisterFrame = TDLMSClassFrame<5>;
using TProfileGenericFrame = TDLMSClassFrame<7>;
using TClockFrame = TDLMSClassFrame<8>;
using TScriptTableFrame = TDLMSClassFrame<9>;
using TSpecialDaysTableFrame = TDLMSClassFrame<11>;
using TAssociationLogicalNameFrame = TDLMSClassFrame<15>;
using TSapAssignmentFrame = TDLMSClassFrame<17>;
using TImageTransferFrame = TDLMSClassFrame<18>;
using TLocalPortSetupFrame = TDLMSClassFrame<19>;
using TActivityCalendarFrame = TDLMSClassFrame<20>;
using TActionSheduleFrame = TDLMSClassFrame<22>;
using THDLCSetupFrame = TDLMSClassFrame<23>;
using TAutoConnectFrame = TDLMSClassFrame<29>;
using TGPRSSetupFrame = TDLMSClassFrame<45>;
using TGSMDiagnosticFrame = TDLMSClassFrame<47>;
using TSecuritySetupFrame = TDLMSClassFrame<64>;

using TDataFrameReadThread = TDLMSClassFrameReadThread<1>;
using TRegisterFrameReadThread = TDLMSClassFrameReadThread<3>;
using TExtendedRegisterFrameReadThread = TDLMSClassFrameReadThread<4>;
using TDemandRegisterFrameReadThread = TDLMSClassFrameReadThread<5>;
using TProfileGenericFrameReadThread = TDLMSClassFrameReadThread<7>;
using TClockFrameReadThread = TDLMSClassFrameReadThread<8>;
using TScriptTableFrameReadThread = TDLMSClassFrameReadThread<9>;
using TSpecialDaysTableFrameReadThread = TDLMSClassFrameReadThread<11>;
using TAssociationLogicalNameFrameReadThread = TDLMSClassFrameReadThread<15>;
using TSapAssignmentFrameReadThread = TDLMSClassFrameReadThread<17>;
using TImageTransferFrameReadThread = TDLMSClassFrameReadThread<18>;
using TLocalPortSetupFrameReadThread = TDLMSClassFrameReadThread<19>;
using TActivityCalendarFrameReadThread = TDLMSClassFrameReadThread<20>;
using TActionSheduleFrameReadThread = TDLMSClassFrameReadThread<22>;
using THDLCSetupFrameReadThread = TDLMSClassFrameReadThread<23>;
using TAutoConnectFrameReadThread = TDLMSClassFrameReadThread<29>;
using TGPRSSetupFrameReadThread = TDLMSClassFrameReadThread<45>;
using TGSMDiagnosticFrameReadThread = TDLMSClassFrameReadThread<47>;
using TSecuritySetupFrameReadThread = TDLMSClassFrameReadThread<64>;

// The page of an object of the class: its class page, or the plain object
// page for a class without one.
TDLMSFrame* MakeObjectPage(int classId, QWidget* owner, int scale);
