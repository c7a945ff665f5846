// The meter-profile page's window (see the header).

#include "Meterprofile_frame.h"

#include <QHeaderView>
#include <QTimer>
#include <algorithm>

#include "Meter_tree.h"

// Fixed, unclickable headers keep the Parameter, Client, Server order that CellText's column
// numbers assume. The timer runs for the page's whole life; TimerTimer skips the work while the
// page is hidden or has no profile.
TMeterProfileFrame::TMeterProfileFrame(QWidget* owner, int scale) : TBaseFrame(owner, scale) {
    ValueList->header()->setSectionsClickable(false);
    ValueList->header()->setSectionsMovable(false);
    Timer->setInterval(200);
    connect(Timer, &QTimer::timeout, this, &TMeterProfileFrame::TimerTimer);
    Timer->start();
}

// Stops the timer first so that no tick refreshes the logic while StopAndWait runs.
TMeterProfileFrame::~TMeterProfileFrame() {
    Timer->stop();
    StopAndWait();
}

void TMeterProfileFrame::SetNode(TMeterNode* node) {
    TBaseFrame::SetNode(node);
    BuildRows();
}

// Without a profile the rows already shown stay. Each row's Id is a row id (6..27), which
// ValueListGetText hands to CellText.
void TMeterProfileFrame::BuildRows() {
    TProfileElement* profile = Node ? Node->Data.Profile : nullptr;
    if (!profile) return;
    logic_.SetProfile(profile);
    SetCaption(logic_.HeaderText());
    TValueListModel& m = ValueList->Model();
    m.SetColumns(TMeterProfileFrameLogic::Columns());
    m.BeginRebuild();
    m.Clear();
    for (int id : TMeterProfileFrameLogic::RowIds()) m.AddRow(nullptr, 0, id);
    m.EndRebuild();
    ValueList->show();
    ValueListResize();
}

// The fresh logic has no profile, so cells give empty texts and ticks do nothing until BuildRows
// runs again.
void TMeterProfileFrame::NodeForgotten() {
    logic_ = TMeterProfileFrameLogic();
    ValueList->Model().Clear();
}

void TMeterProfileFrame::UpdateView(TMeterNode* node) {
    if (!node || node->IsRoot() || !node->Data.Profile) return;
    SetCaption(logic_.HeaderText());
    const std::vector<std::string> titles = TMeterProfileFrameLogic::Columns();
    // Columns are reset only once they are set up (more than two) and the translated titles differ
    // from the ones shown.
    if (ValueList->Model().ColumnCount() > 2 && ValueList->Model().Columns() != titles) {
        ValueList->Model().SetColumns(titles);
        ValueListResize();
    }
    InvalidateView();
}

void TMeterProfileFrame::TimerTimer() {
    // ticking_ makes a tick that arrives while one is still running return at once.
    if (ticking_) return;
    ticking_ = true;
    if (isVisible() && logic_.Profile()) {
        logic_.Refresh();
        InvalidateView();
    }
    ticking_ = false;
}

std::string TMeterProfileFrame::ValueListGetText(const TValueRow& row, int column) const {
    return logic_.CellText(row.Id, column);
}

std::string TMeterProfileFrame::GetHeaderInfoHint(const THitInfo& hit) {
    return TMeterProfileFrameLogic::HeaderInfoHint(hit.Column);
}

void TMeterProfileFrame::resizeEvent(QResizeEvent* event) {
    TBaseFrame::resizeEvent(event);
    ValueListResize();
}

void TMeterProfileFrame::ValueListResize() {
    const int columns = ValueList->Model().ColumnCount();
    if (columns == 0) return;
    // Example: width 600, 3 columns gives share 200. Caption content 150 makes captions 200, equal
    // to share, so every column is 200. Caption content 300 makes rest (600-300)/2 = 150 for the
    // two figure columns.
    const int width = ValueList->viewport()->width() - 2;
    // Equal shares; on a narrow page the captions keep their width and the
    // figures share the rest.
    const int share = std::max(1, width / columns);
    const int captions = std::max(share, ValueList->ContentWidth(0));
    ValueList->setColumnWidth(0, captions);
    const int rest = columns > 1 ? std::max(1, (width - captions) / (columns - 1)) : 0;
    for (int c = 1; c < columns; ++c) ValueList->setColumnWidth(c, captions == share ? share : rest);
}
