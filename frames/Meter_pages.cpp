// Registration of the meter pages and the frame pages (see the header).

#include "Meter_pages.h"

#include "Dlms_class_frames.h"
#include "Dlms_frame_logic.h"
#include "Frame_datetime.h"
#include "Meter_tree.h"
#include "Meterprofile_frame.h"
#include "Objectlist_frame.h"
#include "Page_factory.h"

// Each registration maps a node kind or a class id to a factory that builds the page on owner at
// scale.
void RegisterMeterPages() {
    RegisterNodePage(kNodeMeter, [](QWidget* owner, int scale) -> TBaseFrame* {
        return new TMeterProfileFrame(owner, scale);
    });
    RegisterNodePage(kNodeObjectList, [](QWidget* owner, int scale) -> TBaseFrame* {
        return new TObjectListFrame(owner, scale);
    });
    // classId is captured by value, so each factory builds the page of its own class and not the
    // loop's last one.
    for (const TClassPageDef& def : ClassPages()) {
        const int classId = def.ClassId;
        RegisterObjectPage(classId, [classId](QWidget* owner, int scale) -> TBaseFrame* {
            return MakeObjectPage(classId, owner, scale);
        });
    }
    // Registered after the class pages, under -1, with MakeObjectPage given -1.
    RegisterObjectPage(-1, [](QWidget* owner, int scale) -> TBaseFrame* { return MakeObjectPage(-1, owner, scale); });
}

// The frame-of-parameters page gets no logic argument, so TUserFrame takes its own default.
void RegisterUserFramePages() {
    RegisterNodePage(kFrameManual, [](QWidget* owner, int scale) -> TBaseFrame* { return new TUserFrame(owner, scale); });
    RegisterNodePage(kFrameDateTime,
                     [](QWidget* owner, int scale) -> TBaseFrame* { return new TDateTimeFrame(owner, scale); });
}
