#pragma once
// The object page, TDLMSFrame: the page the main window shows for an object,
// attribute or method node of a meter's object list. One row per attribute
// and per method below the object's description, class and version; reads
// the object's attributes, writes them and runs its methods on page workers.
// The rows, texts, looks, hints and edit rules are TDLMSFrameLogic's
// (Dlms_frame_logic.h), the runs TDLMSFrameReader's and TDLMSFrameWriter's
// (Dlms_frame_worker.h); this is the window around them.
//
// One page serves every object of its kind: the plain TDLMSFrame every class
// without a page of its own, the nineteen class pages (Dlms_class_frames.h)
// their class. Selecting another attribute or method of the object shown
// keeps the rows and only moves the focus; focusing another row selects the
// row's node in the tree.

#include "Dlms_frame_logic.h"
#include "Frame_base.h"
#include "Frame_thread.h"

class TDLMSFrameReadThread;

// What the object page needs of a meter-tree node (an empty reference for null).
TObjectNodeRef ObjectNodeRef(const TMeterNode* node);

class TDLMSFrame : public TBaseFrame {
    Q_OBJECT
public:
    TDLMSFrame(QWidget* owner, int scale);
    ~TDLMSFrame() override;

    TDLMSFrameLogic& Logic() { return logic_; }
    const TDLMSFrameLogic& Logic() const { return logic_; }

    // ---- what the main window calls
    void SetNode(TMeterNode* node) override;
    void UpdateView(TMeterNode* node) override;
    int Read() override;
    int Write() override;
    void NodeForgotten() override;

    // ---- the value list
    void EditCell(TValueRow* row, int column) override;
    std::string GetCellInfoHint(const THitInfo& hit) override;
    std::string GetCellStatusHint(const THitInfo& hit) override;
    std::string GetHeaderInfoHint(const THitInfo& hit) override;
    std::string ValueListGetText(const TValueRow& row, int column) const override;
    bool ValueListEditable(const TValueRow& row, int column) const override;
    void ValueListNewText(const TValueRow& row, int column, const std::string& text) override;
    void ValueListDblClick(TValueRow* row, int column) override;
    void ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const override;
    // The report shows a secret attribute's value masked.
    TPageTable ReportTable() const override;
    // Repaints the rows and fits the columns to their texts.
    void InvalidateView() override;

    // The list row of a row of the logic (null when none).
    TValueRow* ListRow(int row) const;

protected:
    // The read worker; the class pages make their own.
    virtual TDLMSFrameReadThread* NewReadThread();
    void resizeEvent(QResizeEvent* event) override;
    void ValueListViewportResized() override { FitColumns(); }

private:
    // The rows of the logic into the value list.
    void FillRows();
    // The names as wide as the widest, the values across the rest.
    void FitColumns();
    // The focused row changed: its node is selected in the tree.
    void ValueListChange();

    TDLMSFrameLogic logic_;
};

// Reads the active node's object (attributes 2..n it may read) or one attribute.
class TDLMSFrameReadThread : public TBaseFrameThread {
    Q_OBJECT
public:
    explicit TDLMSFrameReadThread(TDLMSFrame* page);

protected:
    void Execute() override;

private:
    TDLMSFrame* page_;
    const TObjectNodeRef active_;
};

// Writes the active node's object or attribute, or runs its method.
class TDLMSFrameWriteThread : public TBaseFrameThread {
    Q_OBJECT
public:
    explicit TDLMSFrameWriteThread(TDLMSFrame* page);

protected:
    void Execute() override;

private:
    TDLMSFrame* page_;
    const TObjectNodeRef active_;
};
