// The date-and-time page: the first binding with the computer-time row, the
// 100 ms repaint, and its registration with the page factory.

#include "Frame_datetime.h"

#include <QTimer>

#include "Meter_tree.h"
#include "Page_factory.h"

TDateTimeFrame::TDateTimeFrame(QWidget* owner, int scale)
    : TUserFrame(owner, scale, std::make_unique<TDateTimeFrameLogic>()) {
    connect(Timer, &QTimer::timeout, this, &TDateTimeFrame::TimerTimer);
}

TDateTimeFrame::~TDateTimeFrame() {
    Timer->stop();
    // The write worker calls this page's BeforeWrite: it ends first.
    StopAndWait();
}

void TDateTimeFrame::SetNode(TMeterNode* node) {
    TDateTimeFrameLogic& logic = Logic();
    if (logic.FirstBind) {
        TBaseFrame::SetNode(node);
        TProfileElement* profile = Node ? Node->Data.Profile : nullptr;
        TFrameElement* frame = Node ? Node->Data.FrameElement() : nullptr;
        if (logic.Bind(profile, frame)) Timer->start(100);
    } else {
        logic.Bind(nullptr, nullptr);  // keeps the first node; lays the grid out again
    }
    if (logic.Bound) ShowLayout();
}

void TDateTimeFrame::NodeForgotten() {
    Timer->stop();
    Logic().Bound = false;
    TUserFrame::NodeForgotten();
}

void TDateTimeFrame::TimerTimer() { InvalidateView(); }
