#pragma once
// The object-list page, TObjectListFrame: the page the main window shows for
// a meter's object-list node. One row per entry of the meter's object list
// (logical name, interface class, the description from the meter's device
// file, which the user may edit); a double click on a logical name selects
// that object's node in the tree. Its Read reads the object list and the
// registers' scalers and units from the meter on a TObjectListFrameReadThread
// (the logic and the read are Objectlist_frame_logic.h's).
//
// A read builds the new list apart and swaps it in on the window thread only
// when it completed; then every object-list page that shows the meter fills
// its rows again before the old entries go, and the main window rebuilds the
// object nodes and writes the list into the meter file.

#include "Frame_base.h"
#include "Frame_thread.h"
#include "Objectlist_frame_logic.h"

class TObjectListFrame : public TBaseFrame {
    Q_OBJECT
public:
    TObjectListFrame(QWidget* owner, int scale);
    ~TObjectListFrame() override;

    TObjectListFrameLogic& Logic() { return logic_; }
    const TObjectListFrameLogic& Logic() const { return logic_; }

    // Rows again from the object list of the node's meter (none: unchanged).
    void FillObjectList();
    // Every object-list page whose rows show the meter's list fills them again.
    static void RefillPages(const TProfileElement* profile);

    // ---- what the main window calls
    void SetNode(TMeterNode* node) override;
    void UpdateView(TMeterNode* node) override;
    int Read() override;
    void NodeForgotten() override;

    // ---- the value list
    void EditCell(TValueRow* row, int column) override;
    std::string GetHeaderInfoHint(const THitInfo& hit) override;
    std::string ValueListGetText(const TValueRow& row, int column) const override;
    bool ValueListEditable(const TValueRow& row, int column) const override;
    void ValueListNewText(const TValueRow& row, int column, const std::string& text) override;
    void ValueListDblClick(TValueRow* row, int column) override;
    void ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void ValueListViewportResized() override { FitColumns(); }

private:
    // The rows of the logic into the value list.
    void FillRows();
    // The name and class columns as wide as their texts, the description the
    // rest. A hidden page fits them once it is shown: its view would lay out
    // every row for them first, however long the list.
    void FitColumns();

    TObjectListFrameLogic logic_;
    bool fitWhenShown_ = false;
};

// Reads the object list and the registers' scalers and units of the active
// node's meter, as the main window's requests ask.
class TObjectListFrameReadThread : public TBaseFrameThread {
    Q_OBJECT
public:
    explicit TObjectListFrameReadThread(TObjectListFrame* page);

protected:
    void Execute() override;

private:
    TObjectListFrame* page_;
    TMeterNode* const meterNode_;  // the active node's meter node (its parent)
};
