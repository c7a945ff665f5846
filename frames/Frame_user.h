#pragma once
// TUserFrame, the page of a frame of parameters (frame type 100), and its
// read and write workers.
//
// The page is a TBaseFrame whose value list shows the frame's parameters as
// a grid (TUserFrameLogic lays it out: rows by title, columns by column
// title). It reads every row with TUserFrameReadThread and writes the rows
// marked for writing with TUserFrameWriteThread; it saves and loads CFG
// files, edits cells (value dialogs or the in-place editor), toggles write
// marks (Space, the popup's Write mode), paints errors and the cell a worker
// is working on, and gives the Ctrl and Shift hints.
//
// The page owns its logic, a TUserFrameLogic (User_frame_logic.h): the grid,
// the cells and the hooks that the workers and the CFG loader call on the
// window thread. Pages built on it (date and time, load profile, the tariff
// families) derive from TUserFrame for their widgets and give it a logic of
// their own, derived from TUserFrameLogic, that overrides the hooks; the
// workers take the logic from the page (Logic). What the logic changes on
// its own it tells the page through its one change callback, which the page
// answers in LogicChanged.
//
// SetNode binds the page to the node's meter and frame and lays the grid
// out (BuildRows); a family page calls BuildRows with its row table from its
// own SetNode. Read and Write answer -1 (nothing to do) for a node without
// a frame. While a worker runs on the page, cells are not edited, marks not
// toggled and CFG files not loaded; an in-place editor open when a worker
// starts is closed without storing its text.

#include <memory>
#include <optional>
#include <string>

#include "Frame_base.h"
#include "Frame_thread.h"
#include "User_frame_logic.h"
#include "User_frame_worker.h"

class TUserFrame : public TBaseFrame {
    Q_OBJECT
public:
    // With the page's logic (null: a frame of parameters' own).
    TUserFrame(QWidget* owner, int scale, std::unique_ptr<TUserFrameLogic> logic = nullptr);
    ~TUserFrame() override;

    // The page's logic (window thread; its workers take it from here).
    TUserFrameLogic& Logic() const { return *logic_; }

    // ---- layout
    // Lays the grid out (with a family's row table, the frame's parameters
    // become the table's rows that the mask shows) and shows it.
    const TFrameLayout& BuildRows(const TConstParamDescr* table, int count, uint8_t mask);
    // Shows the layout made last (after a layout made by the logic alone).
    void ShowLayout();
    // Appends a value-list row for a grid row (from 1).
    TValueRow* AddRow(TValueRow* parent, int32_t kind, int32_t gridRow);
    // The frame row of a value-list row; none for none.
    std::optional<TUserRowData> RowData(const TValueRow* row) const;
    // The top-level value-list row of a grid row; null for none.
    TValueRow* FindRow(int32_t gridRow) const;
    // Columns as wide as their texts, the rest of the panel's width shared
    // out among them (on every resize of the panel and after each run).
    void MainPanelResize();

    // ---- what the main window calls
    void SetNode(TMeterNode* node) override;
    void UpdateView(TMeterNode* node) override;
    void NodeForgotten() override;
    int Read() override;
    int Write() override;
    void ShowGraph() override;
    void SaveCfg(const std::string& fileName) override;
    void LoadCfg(const std::string& fileName) override;
    // The reports' table: the cells as ReportCellText gives them.
    TPageTable ReportTable() const override;

    // ---- cells
    void EditCell(TValueRow* row, int column) override;
    std::string GetCellInfoHint(const THitInfo& hit) override;
    std::string GetCellStatusHint(const THitInfo& hit) override;
    std::string GetHeaderInfoHint(const THitInfo& hit) override;
    std::string ValueListGetText(const TValueRow& row, int column) const override;
    bool ValueListEditable(const TValueRow& row, int column) const override;
    void ValueListNewText(const TValueRow& row, int column, const std::string& text) override;
    void ValueListDblClick(TValueRow* row, int column) override;
    void ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const override;
    // Space: toggles the write mark of the focused cell; false when the
    // rules refuse (no cell, locked, not writable, a worker runs).
    bool ToggleFocusedWriteMark();
    // Closes an open in-place editor without storing its text.
    void CancelInPlaceEdit();

protected:
    // What the logic changed on its own: the page shows the new layout after
    // Rows, and its values again after Values.
    virtual void LogicChanged(TFrameChange change);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Starts a worker made for this page (0), after closing the editor.
    int StartFrameWorker(TBaseFrameThread* worker);
    // Whether the page's node is the node of the operation and has a frame.
    bool HasFrameToRun() const;

private:
    std::unique_ptr<TUserFrameLogic> logic_;
};

// Reads the frame's rows (TUserFrameReader) for the active node.
class TUserFrameReadThread : public TBaseFrameThread {
    Q_OBJECT
public:
    explicit TUserFrameReadThread(TUserFrame* page);

protected:
    void Execute() override;
    TUserFrame* const Page;
    TUserFrameLogic& Logic;             // the page's, taken on the window thread
    TFrameElement* const FrameElement;  // the active node's frame, taken on the window thread
};

// Writes the rows marked for writing (TUserFrameWriter); in a batch
// parameterization its first error becomes the place's error text.
class TUserFrameWriteThread : public TBaseFrameThread {
    Q_OBJECT
public:
    explicit TUserFrameWriteThread(TUserFrame* page);

protected:
    void Execute() override;
    // Writes the marked rows, each asked of rows first when it asks, and
    // tells the page and a batch place the outcome.
    void WriteRows(TWriteRowGate rows);
    TUserFrame* const Page;
    TUserFrameLogic& Logic;
    TFrameElement* const FrameElement;
};
