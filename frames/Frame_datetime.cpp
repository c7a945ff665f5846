// The date-and-time page: the first binding with the computer-time row, the
// 100 ms repaint, and its registration with the page factory.

#include "Frame_datetime.h"

#include <QTimer>

#include "Meter_tree.h"
#include "Page_factory.h"

TDateTimeFrame::TDateTimeFrame(QWidget* owner, int scale) : TUserFrame(owner, scale) {
    connect(Timer, &QTimer::timeout, this, &TDateTimeFrame::TimerTimer);
}

TDateTimeFrame::~TDateTimeFrame() {
    Timer->stop();
    // The write worker calls this page's BeforeWrite: it ends first.
    StopAndWait();
}

void TDateTimeFrame::SetNode(TMeterNode* node) {
    if (FirstBind) {
        TBaseFrame::SetNode(node);
        TProfileElement* profile = Node ? Node->Data.Profile : nullptr;
        TFrameElement* frame = Node ? Node->Data.FrameElement() : nullptr;
        if (Bind(profile, frame)) Timer->start(100);
    } else {
        Bind(nullptr, nullptr);  // keeps the first node; lays the grid out again
    }
    if (Bound) ShowLayout();
}

void TDateTimeFrame::NodeForgotten() {
    Timer->stop();
    Bound = false;
    TUserFrame::NodeForgotten();
}

void TDateTimeFrame::TimerTimer() { InvalidateView(); }
