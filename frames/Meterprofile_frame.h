#pragma once
// The meter-profile page, TMeterProfileFrame: the page the main window shows
// for a meter node. Side by side for the client (this program) and the
// server (the meter) it shows what the meter's DLMS client and its link
// layer used and received last: whether the association is alive, the HDLC
// addresses, the elements of the last association request and response and
// the negotiated sizes (the rows are Meterprofile_frame_logic.h's). It reads
// nothing from the meter; a 200 ms timer shows the figures again, also while
// an operation of the meter runs. Connect and disconnect are the page
// base's; there is nothing to read or write.

#include "Frame_base.h"
#include "Meterprofile_frame_logic.h"

class TMeterProfileFrame : public TBaseFrame {
    Q_OBJECT
public:
    TMeterProfileFrame(QWidget* owner, int scale);
    ~TMeterProfileFrame() override;

    const TMeterProfileFrameLogic& Logic() const { return logic_; }

    // ---- what the main window calls
    void SetNode(TMeterNode* node) override;
    void UpdateView(TMeterNode* node) override;
    void NodeForgotten() override;

    std::string GetHeaderInfoHint(const THitInfo& hit) override;
    std::string ValueListGetText(const TValueRow& row, int column) const override;

    // The rows of the node's meter (none: unchanged).
    void BuildRows();
    // Takes the meter's figures again and repaints.
    void TimerTimer();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void ValueListViewportResized() override { ValueListResize(); }

private:
    // Every column the same width, together the list's width; on a
    // narrow page the captions keep their width and the figures share the rest.
    void ValueListResize();

    TMeterProfileFrameLogic logic_;
    bool ticking_ = false;
};
