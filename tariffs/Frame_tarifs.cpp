// The tariff editor pages: the editor's widgets inside the family page, the
// reports, the gated write worker and the page makers.

#include "Frame_tarifs.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "Frame_host.h"
#include "Language.h"
#include "Meter_tree.h"
#include "Page_factory.h"
#include "Scale.h"
#include "Tariff_text_report.h"
#include "Tariff_view.h"
#include "Tariff_write_gate.h"
#include "Tariff_xls_layout.h"
#include "User_frame_worker.h"

// ---------------------------------------------------------------- the parts

TTariffPageParts::TTariffPageParts(TUserFrame& page, TTariffEditor& editor) : Editor(editor), page_(page) {
    const TFamily family = editor.Family();
    // No edit and no rebuild while an operation works on the page's meter.
    Editor.OperationRunning = [&page] {
        return page.Running() || (page.Node && (page.Node->Data.Flags & kNodeActivePath) != 0);
    };
    // At a new scale the grids are built again at that scale from the
    // editor, which holds everything they show.
    page.ScaleRules.Add(page.Scale, [this, family](int scale) {
        designHeight_ = ScaledSize(family == TFamily::Tiben ? 146 : 181, scale);
        page_.ValueList->setFixedHeight(designHeight_);
        MakeView(scale);
    });
}

void TTariffPageParts::MakeView(int scale) {
    if (View) {
        View->CommitEdits();
        delete View;
    }
    View = new TTariffView(page_.MainPanel, Editor, scale, [this] { page_.MainPanel->setFocus(Qt::MouseFocusReason); });
    static_cast<QVBoxLayout*>(page_.MainPanel->layout())->addWidget(View, 1);
}

TTariffPageParts::~TTariffPageParts() {
    // The widgets show the editor: they go first.
    delete View;
}

void TTariffPageParts::Refresh() {
    page_.ValueList->Model().Refresh();
    FitValueList();
    View->Refresh();
}

void TTariffPageParts::FitValueList() {
    // The family's design height, or what the rows need in this font: the
    // rows are never scrolled.
    TValueList& list = *page_.ValueList;
    const int rows = list.Model().TopLevelCount();
    const int rowHeight = rows > 0 ? std::max(list.RowHeight(), list.sizeHintForRow(0)) : list.RowHeight();
    const int header = std::max(list.header()->height(), list.header()->sizeHint().height());
    int needed = 2 * list.frameWidth() + header + rows * rowHeight;
    if (list.horizontalScrollBar()->isVisible()) needed += list.horizontalScrollBar()->sizeHint().height();
    list.setFixedHeight(std::max(designHeight_, needed));
}

void TTariffPageParts::CommitEdits() { View->CommitEdits(); }

void TTariffPageParts::Forget() {
    View->CommitEdits();
    Editor.ResetData();
    View->Refresh();
}

TValueListSnapshot TTariffPageParts::Snapshot() const {
    const TPageTable table = page_.ReportTable();
    return TValueListSnapshot{table.Columns, table.Rows};
}

void TTariffPageParts::SaveReport(const std::string& progressKey, TReportSaver save, const std::string& fileName) {
    View->CommitEdits();
    const TValueListSnapshot values = Snapshot();
    {
        auto progress = PageHost().Dialogs().ShowProgress(Translate(progressKey), static_cast<int>(values.Rows.size()));
        save(Editor, page_.Caption(), values, fileName, [&](int done) { progress->SetPosition(done); });
    }
    View->Refresh();
}

void TTariffPageParts::SaveTxt(const std::string& fileName) {
    SaveReport("MainForm/SavingTxtText", SaveTariffTextReport, fileName);
}

void TTariffPageParts::SaveXls(const std::string& fileName) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SaveReport("MainForm/SavingXlsText", SaveTariffXlsReport, fileName);
    QApplication::restoreOverrideCursor();
}

void TTariffPageParts::LoadCfg(TTariffPageLogic& logic, const std::string& fileName) {
    page_.CancelInPlaceEdit();
    const int count = logic.Frame() ? logic.Frame()->Params.Count() : 0;
    auto progress = PageHost().Dialogs().ShowProgress(Translate("MainForm/LoadingCfgText"), count);
    logic.LoadCfg(fileName, [&](int done) { progress->SetPosition(done); });
}

// ---------------------------------------------------------------- the write

TTariffWriteThread::TTariffWriteThread(TUserFrame* page, const TTariffPageLogic& logic)
    : TUserFrameWriteThread(page), family_(logic.Family()), editor_(&logic.Editor) {}

void TTariffWriteThread::Execute() {
    // Asked and told on the window thread only (inside the run's steps).
    TTariffWriteGate gate(family_, editor_);
    TWriteRowGate rows;
    rows.MaySend = [&gate](const TParamElement& row, std::string& reason) { return gate.MaySend(row, &reason); };
    rows.Sent = [&gate](const TParamElement& row, bool ok) { gate.Sent(row, ok); };
    WriteRows(std::move(rows));
}

// ---------------------------------------------------------------- page makers

void RegisterTariffPages() {
    RegisterNodePage(kFrameTibenTariffs,
                     [](QWidget* owner, int scale) -> TBaseFrame* { return new TTarifsTibenFrame(owner, scale); });
    RegisterNodePage(kFrameUlvetTariffs,
                     [](QWidget* owner, int scale) -> TBaseFrame* { return new TTarifsUlvetFrame(owner, scale); });
    RegisterNodePage(kFrameMorvaskTariffs,
                     [](QWidget* owner, int scale) -> TBaseFrame* { return new TTarifsMorvaskFrame(owner, scale); });
}
