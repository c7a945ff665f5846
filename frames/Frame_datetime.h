#pragma once
// TDateTimeFrame, the date-and-time page (frame type 101): a frame of
// parameters with one more row, the computer's local time, right after the
// meter clock's time. The page repaints ten times a second, so the row shows
// the computer time as it runs; marked for writing (after a read has given
// it the clock's object), it sets the meter clock to the computer's time at
// the moment of writing. Everything else is the frame of parameters'.
//
// The page binds to the node of its first SetNode: that call rebuilds the
// frame's parameter list with the computer-time row and starts the timer;
// later calls only lay the grid out again. A first SetNode without a meter
// or frame leaves the page without rows for good.

#include "Datetime_frame_logic.h"
#include "Frame_user.h"

class TDateTimeFrame : public TUserFrame {
    Q_OBJECT
public:
    TDateTimeFrame(QWidget* owner, int scale);
    ~TDateTimeFrame() override;

    // The page's logic.
    TDateTimeFrameLogic& Logic() const { return static_cast<TDateTimeFrameLogic&>(TUserFrame::Logic()); }

    void SetNode(TMeterNode* node) override;
    void NodeForgotten() override;
    // The timer's tick: the rows are painted again.
    void TimerTimer();
};
