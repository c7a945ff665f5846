// The page base: its layout and popup menu, the painting rules of the
// value list, hints, the report, CFG and print commands, and the editing of
// structured values.

#include "Frame_base.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>

#include "Band.h"
#include "Device.h"
#include "Dialogs.h"
#include "Dlmsobject.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Meter_tree.h"
#include "Printing.h"
#include "Scale.h"
#include "Value_editing.h"

namespace {

// Converts a UTF-8 std::string to a QString for the widgets.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Both dialog runners stay empty until SetValueEditDialogs fills them; EditValue then returns 0
// for the structured cases instead of opening a dialog.
TStructDialogRun gStructDialog;
TCaptureObjectsDialogRun gCaptureObjectsDialog;

// Every log line of the page goes to the host's message log as a normal entry, in the colour
// given.
void LogLine(const std::string& text, uint32_t colour) { Host().ReportMessage(text, colour, kLogKindNormal); }

}  // namespace

// The two runners are shared by every page, since they are file-level variables; a later call
// replaces both.
void SetValueEditDialogs(TStructDialogRun structDialog, TCaptureObjectsDialogRun captureObjects) {
    gStructDialog = std::move(structDialog);
    gCaptureObjectsDialog = std::move(captureObjects);
}

TFramePage* AsFramePage(TBaseFrame* page) { return page; }

// ---------------------------------------------------------------- construction

TBaseFrame::TBaseFrame(QWidget* owner, int scale) : QWidget(owner), TFramePage(NormalizeScale(scale)) {
    // The page is a column with no margins: the caption bar on top, the value list filling the
    // rest. Each size rule added to ScaleRules is run again by SetScale through Apply, so sizes
    // follow the scale.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName("TopPanel");
    // The caption bar is 20 units high at the current scale, after a 16-unit gap before the
    // caption.
    ScaleRules.Add(Scale, [this](int s) { TopPanel->setFixedHeight(ScaledSize(20, s)); });
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    AddScaledSpacing(ScaleRules, Scale, top, 16);
    HeaderLabel = new QLabel(TopPanel);
    HeaderLabel->setObjectName("HeaderLabel");
    HeaderLabel->setTextFormat(Qt::PlainText);
    ScaleRules.Add(Scale, [this](int s) {
        QFont caption = HeaderLabel->font();
        caption.setPixelSize(ScaledSize(13, s));
        caption.setBold(true);
        caption.setUnderline(true);
        HeaderLabel->setFont(caption);
    });
    top->addWidget(HeaderLabel, 1);

    MainPanel = new QWidget(this);
    MainPanel->setObjectName("MainPanel");
    auto* main = new QVBoxLayout(MainPanel);
    main->setContentsMargins(0, 0, 0, 0);
    // The list gets the page twice, then moves under MainPanel so the layout places it; it starts
    // hidden.
    ValueList = new TValueList(this, this);
    ValueList->setParent(MainPanel);
    ScaleRules.Add(Scale, [this](int s) { ValueList->SetRowHeight(ScaledSize(16, s)); });
    ValueList->hide();
    main->addWidget(ValueList);
    layout->addWidget(TopPanel);
    layout->addWidget(MainPanel, 1);

    // The model asks the page for texts, editability, edits and looks through these callbacks,
    // which call the page's virtual methods; the destructor clears them again.
    TValueListModel& m = ValueList->Model();
    m.Text = [this](const TValueRow& row, int column) { return ValueListGetText(row, column); };
    m.Editable = [this](const TValueRow& row, int column) { return ValueListEditable(row, column); };
    m.NewText = [this](const TValueRow& row, int column, const std::string& text) {
        ValueListNewText(row, column, text);
    };
    // The page's painting rule runs first; a write mark then sets only the bar, so text and
    // background stay as the rule chose.
    m.Look = [this](const TValueRow& row, int column, bool focused, TCellPaint& paint) {
        ValueListCellPaint(row, column, focused, paint);
        // The write mark is the cell's bar.
        switch (ValueListWriteMark(row, column)) {
        case TWriteMark::Marked: paint.Bar = frame_colours::kMarkMarked; break;
        case TWriteMark::Method: paint.Bar = frame_colours::kMarkMethod; break;
        case TWriteMark::Attribute: paint.Bar = frame_colours::kMarkAttribute; break;
        case TWriteMark::None: break;
        }
    };

    Timer = new QTimer(this);

    // Each popup item starts without a caption; ApplyTexts sets them all once the actions exist.
    PopupMenu = new QMenu(this);
    // A menu is a window of its own: it takes no font from the page.
    ScaleRules.Add(Scale, [this](int s) { PopupMenu->setFont(ScaledAppFont(PopupMenu, s)); });
    CopyCellMenu = PopupMenu->addAction(QString());
    PopupMenu->addSeparator();
    SaveCfgMenu = PopupMenu->addAction(QString());
    LoadCfgMenu = PopupMenu->addAction(QString());
    PopupMenu->addSeparator();
    SaveTxtMenu = PopupMenu->addAction(QString());
    SaveXlsMenu = PopupMenu->addAction(QString());
    PopupMenu->addSeparator();
    WriteModeMenu = PopupMenu->addAction(QString());
    // The report and CFG items are the main window's commands; the popup
    // keeps them hidden.
    for (QAction* a : {SaveCfgMenu, LoadCfgMenu, SaveTxtMenu, SaveXlsMenu}) a->setVisible(false);
    WriteModeMenu->setVisible(false);
    connect(PopupMenu, &QMenu::aboutToShow, this, &TBaseFrame::PopupMenuPopup);
    connect(CopyCellMenu, &QAction::triggered, this, &TBaseFrame::CopyCellMenuClick);
    connect(WriteModeMenu, &QAction::triggered, this, &TBaseFrame::WriteModeMenuClick);
    connect(SaveTxtMenu, &QAction::triggered, this, &TBaseFrame::SaveTxtMenuClick);
    connect(SaveXlsMenu, &QAction::triggered, this, &TBaseFrame::SaveXlsMenuClick);
    connect(SaveCfgMenu, &QAction::triggered, this, &TBaseFrame::SaveCfgMenuClick);
    connect(LoadCfgMenu, &QAction::triggered, this, &TBaseFrame::LoadCfgMenuClick);

    ApplyTexts();
}

// StopAndWait runs first so no worker uses the page while its widgets are destroyed.
TBaseFrame::~TBaseFrame() {
    // The workers end before the widgets go.
    StopAndWait();
    // A page destroyed while shown is hidden by the widget base after the
    // page's own parts have gone; the list's layout must not ask them for
    // texts then.
    if (ValueList) {
        // With the callbacks cleared, a late layout or paint of the list finds nothing to call on
        // the half-destroyed page.
        TValueListModel& model = ValueList->Model();
        model.Text = nullptr;
        model.Editable = nullptr;
        model.NewText = nullptr;
        model.Look = nullptr;
    }
}

// The scale is normalized first, so the rules and UpdateView all see the same value; the repaint
// comes last, after the sizes and column widths have changed.
void TBaseFrame::SetScale(int scale) {
    Scale = NormalizeScale(scale);
    ScaleRules.Apply(Scale);
    // The columns fitted again to their texts in the window's new font.
    UpdateView(nullptr);
    InvalidateView();
}

// The report and CFG items take the main window's caption keys, so they read the same as the main
// window's commands.
void TBaseFrame::ApplyTexts() {
    CopyCellMenu->setText(Q(Translate("Frame/CopyCellMenuCaption")));
    SaveTxtMenu->setText(Q(Translate("MainForm/SaveTxtMenuCaption")));
    SaveXlsMenu->setText(Q(Translate("MainForm/SaveXlsMenuCaption")));
    SaveCfgMenu->setText(Q(Translate("MainForm/SaveCfgMenuCaption")));
    LoadCfgMenu->setText(Q(Translate("MainForm/LoadCfgMenuCaption")));
    WriteModeMenu->setText(Q(Translate("Frame/WriteModeMenuCaption")));
}

// The caption is whatever the header label shows.
std::string TBaseFrame::Caption() const { return HeaderLabel->text().toStdString(); }

void TBaseFrame::SetCaption(const std::string& text) { HeaderLabel->setText(Q(text)); }

// ---------------------------------------------------------------- slots

void TBaseFrame::EditCell(TValueRow*, int) {}

// Base answers: no method parameter is edited (0) and every hint is empty; pages override what
// they support.
int TBaseFrame::EditMethodParam(TDLMSObject*, int) { return 0; }

std::string TBaseFrame::GetCellInfoHint(const THitInfo&) { return {}; }
std::string TBaseFrame::GetCellStatusHint(const THitInfo&) { return {}; }
std::string TBaseFrame::GetCellHint(const THitInfo&) { return {}; }
std::string TBaseFrame::GetHeaderInfoHint(const THitInfo&) { return {}; }
std::string TBaseFrame::GetHeaderStatusHint(const THitInfo&) { return {}; }
std::string TBaseFrame::GetHeaderHint(const THitInfo&) { return {}; }

// Only the list's viewport is repainted; rows and columns are not rebuilt.
void TBaseFrame::InvalidateView() {
    if (ValueList) ValueList->viewport()->update();
}

// ---------------------------------------------------------------- cells

std::string TBaseFrame::ValueListGetText(const TValueRow&, int) const { return {}; }

bool TBaseFrame::ValueListEditable(const TValueRow&, int) const { return false; }

void TBaseFrame::ValueListNewText(const TValueRow&, int, const std::string&) {}

void TBaseFrame::ValueListDblClick(TValueRow*, int) {}

// The first column looks like a button; a focused cell is white on the focus colour; other cells
// alternate by row index, odd rows in tooltip colours, e.g. row 3, column 2 unfocused gets
// ToolTipBase, row 4 gets Base.
void TBaseFrame::ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const {
    const QPalette& pal = ValueList->palette();
    paint.Text = pal.color(QPalette::Text);
    if (column == 0) {
        paint.Background = pal.color(QPalette::Button);
        paint.Text = pal.color(QPalette::ButtonText);
    } else if (focused) {
        paint.Background = frame_colours::kFocused;
        paint.Text = Qt::white;
    } else if (row.Index() % 2 == 1) {
        paint.Background = pal.color(QPalette::ToolTipBase);
        paint.Text = pal.color(QPalette::ToolTipText);
    } else {
        paint.Background = pal.color(QPalette::Base);
    }
}

// No mark while the page is running, without a node, for rows not of the user kind, or when the
// node has no frame element. A fresh TUserFrameLogic is set up from the node on each call, with
// the grid row id as the row.
TWriteMark TBaseFrame::ValueListWriteMark(const TValueRow& row, int column) const {
    if (Running() || !Node || row.Kind != kUserRowKind) return TWriteMark::None;
    TFrameElement* frame = Node->Data.FrameElement();
    if (!frame) return TWriteMark::None;
    TUserFrameLogic cells;
    cells.SetNodeData(Node->Data.Profile, frame);
    TUserRowData data;
    data.GridRow = row.Id;
    return cells.WriteMark(data, column, false);
}

// ---------------------------------------------------------------- hints and popup

void TBaseFrame::ValueListMouseMove(const THitInfo& hit, Qt::KeyboardModifiers modifiers) {
    // The last hit is kept for the popup menu. Ctrl is tested before Shift, so Ctrl+Shift gives
    // the info hint; Alt alone gives an empty text, and that is still passed to ShowHintText.
    MouseOnHeader = hit.OnHeader;
    MouseColumn = hit.Column;
    std::string text;
    if (modifiers.testFlag(Qt::ControlModifier))
        text = hit.OnHeader ? GetHeaderInfoHint(hit) : GetCellInfoHint(hit);
    else if (modifiers.testFlag(Qt::ShiftModifier))
        text = hit.OnHeader ? GetHeaderStatusHint(hit) : GetCellStatusHint(hit);
    else if (!modifiers.testFlag(Qt::AltModifier))
        text = hit.OnHeader ? GetHeaderHint(hit) : GetCellHint(hit);
    PageHost().ShowHintText(text);
}

void TBaseFrame::ValueListPopup(const QPoint& globalPos, const THitInfo& hit) {
    // A popup on the header keeps MouseOnHeader and MouseColumn from the last mouse move; only a
    // cell hit updates them here.
    if (!hit.OnHeader) {
        MouseOnHeader = false;
        MouseColumn = hit.Column;
    }
    ShowPopup(globalPos);
}

void TBaseFrame::ShowPopup(const QPoint& globalPos) { PopupMenu->popup(globalPos); }

// Runs as the menu is about to show. The write-mode item is hidden first and only shown again for
// a focused cell that has a write mark. On the header the column's caption becomes the copy text
// when the column is in range. When the item is disabled, CopyText keeps its old value.
void TBaseFrame::PopupMenuPopup() {
    WriteModeMenu->setVisible(false);
    const TValueListModel& m = ValueList->Model();
    if (MouseOnHeader) {
        const bool column = MouseColumn >= 0 && MouseColumn < m.ColumnCount();
        CopyCellMenu->setEnabled(column);
        if (column) CopyText = m.Columns()[static_cast<size_t>(MouseColumn)];
        return;
    }
    const TValueRow* row = ValueList->FocusedRow();
    const int column = ValueList->FocusedColumn();
    if (row && column >= 0) {
        CopyCellMenu->setEnabled(true);
        CopyText = m.CellText(*row, column);
        WriteModeMenu->setVisible(ValueListWriteMark(*row, column) != TWriteMark::None);
        return;
    }
    CopyCellMenu->setEnabled(false);
}

// The clipboard is cleared before the new text is set; the text is the one PopupMenuPopup picked
// when the menu opened.
void TBaseFrame::CopyCellMenuClick() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(Q(CopyText));
}

// The focused cell is checked again at click time; the repaint happens only when ToggleWriteMark
// reports a change, and the running state goes with it.
void TBaseFrame::WriteModeMenuClick() {
    const TValueRow* row = ValueList->FocusedRow();
    const int column = ValueList->FocusedColumn();
    if (!row || !Node || ValueListWriteMark(*row, column) == TWriteMark::None) return;
    TUserFrameLogic cells;
    cells.SetNodeData(Node->Data.Profile, Node->Data.FrameElement());
    TUserRowData data;
    data.GridRow = row->Id;
    if (cells.ToggleWriteMark(data, column, Running())) InvalidateView();
}

// ---------------------------------------------------------------- reports and CFG

TPageTable TBaseFrame::ReportTable() const {
    // Only top-level rows go into the table, one text per model column, as the list's model gives
    // them; child rows are left out.
    TPageTable t;
    t.Caption = Caption();
    const TValueListModel& m = ValueList->Model();
    t.Columns = m.Columns();
    for (int i = 0; i < m.TopLevelCount(); ++i) {
        const TValueRow& row = *m.TopLevel(i);
        std::vector<std::string> cells;
        for (int c = 0; c < m.ColumnCount(); ++c) cells.push_back(m.CellText(row, c));
        t.Rows.push_back(std::move(cells));
    }
    return t;
}

// The progress range is the number of rows; the saver reports how many are done, and the progress
// object lives until the save returns.
void TBaseFrame::SaveTxt(const std::string& fileName) {
    const TPageTable table = ReportTable();
    auto progress = PageHost().Dialogs().ShowProgress(Translate("MainForm/SavingTxtText"),
                                                      static_cast<int>(table.Rows.size()));
    SaveTextReport(table, fileName, [&](int done) { progress->SetPosition(done); });
}

// The progress object is kept in its own block so it ends before the normal cursor comes back.
void TBaseFrame::SaveXls(const std::string& fileName) {
    const TPageTable table = ReportTable();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        auto progress = PageHost().Dialogs().ShowProgress(Translate("MainForm/SavingXlsText"),
                                                          static_cast<int>(table.Rows.size()));
        SaveXlsReport(table, fileName, [&](int done) { progress->SetPosition(done); });
    }
    QApplication::restoreOverrideCursor();
}

// Base pages have no configuration to save or load; they only log an error. Pages with CFG support
// override these.
void TBaseFrame::SaveCfg(const std::string&) { LogLine(Translate("Frame/SaveConfigErrorText"), clError); }

void TBaseFrame::LoadCfg(const std::string&) { LogLine(Translate("Frame/LoadConfigErrorText"), clError); }

// An empty file name means the user cancelled, and nothing is logged. Otherwise the file is
// logged, saved, then a ready line and an empty line follow.
void TBaseFrame::SaveReportAs(bool xls) {
    const std::string title = Translate("Frame/SaveToFileCaption");
    const std::string file = PageHost().ChooseFile(xls ? TFileKind::Xls : TFileKind::Txt, title);
    if (file.empty()) return;
    LogLine(title + ": " + file, clWindow);
    if (xls)
        SaveXls(file);
    else
        SaveTxt(file);
    LogLine(Translate("MainForm/ReadyText"), clWarningPanel);
    LogLine(std::string(), clWindow);
}

// The CFG commands do nothing on pages without kFrameHasCfg; the log lines follow the same order
// as the report commands.
void TBaseFrame::RunCfgCommand(bool save) {
    if (!(Flags & kFrameHasCfg)) return;
    const std::string title = Translate(save ? "Frame/SaveConfigCaption" : "Frame/LoadConfigCaption");
    const std::string file = PageHost().ChooseFile(save ? TFileKind::SaveCfg : TFileKind::LoadCfg, title);
    if (file.empty()) return;
    LogLine(title + ": " + file, clWindow);
    if (save)
        SaveCfg(file);
    else
        LoadCfg(file);
    LogLine(Translate("MainForm/ReadyText"), clWarningPanel);
    LogLine(std::string(), clWindow);
}

void TBaseFrame::SaveTxtMenuClick() { SaveReportAs(false); }
void TBaseFrame::SaveXlsMenuClick() { SaveReportAs(true); }
void TBaseFrame::SaveCfgMenuClick() { RunCfgCommand(true); }
void TBaseFrame::LoadCfgMenuClick() { RunCfgCommand(false); }

// The grid's first row holds the column captions. Each column is as wide as its widest text in the
// list's font plus 4 pixels, e.g. 120 gives 124; the grid width is the sum of the columns.
void TBaseFrame::Print() {
    const TPageTable table = ReportTable();
    TStringGrid grid;
    grid.Cells.push_back(table.Columns);
    for (const auto& row : table.Rows) grid.Cells.push_back(row);
    const QFontMetrics metrics(ValueList->font());
    for (size_t c = 0; c < table.Columns.size(); ++c) {
        int widest = 0;
        for (const auto& row : grid.Cells)
            if (c < row.size()) widest = std::max(widest, metrics.horizontalAdvance(Q(row[c])));
        grid.ColWidths.push_back(widest + 1 + 3);
        grid.Width += grid.ColWidths.back();
    }
    // The page prints in portrait unless the print dialog chose otherwise.
    QPrinter chosen(QPrinter::HighResolution);
    // A printer set on the page is used as it is; otherwise the dialog opens with portrait preset,
    // and a cancel ends the print.
    QPrinter* printer = Printer;
    if (!printer) {
        chosen.setPageOrientation(QPageLayout::Portrait);
        if (!ChoosePrinter(this, chosen)) return;
        printer = &chosen;
    }
    TReporter reporter;
    // Landscape (1) is only taken from a printer chosen in the dialog; a printer set on the page
    // always prints with 0.
    reporter.Orientation = printer == &chosen && chosen.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    reporter.Printer = printer;
    // The bands point at the local grid, which lives until PrintBandReport returns.
    reporter.FirstBand =
        std::make_unique<THeaderBand>(table.Caption, new TIndentBand(100, new TStringGridBand(&grid, nullptr)));
    try {
        PrintBandReport(reporter);
    } catch (const std::exception& e) {
        // A print failure is logged as the exception text, followed by the reporter's own error
        // when it has one.
        LogLine(reporter.Error.empty() ? std::string(e.what()) : e.what() + std::string(": ") + reporter.Error,
                clError);
    }
}

// ---------------------------------------------------------------- structured values

int TBaseFrame::EditValue(TProfileElement* profile, TDLMSObject* object, TDLMSDataType* value, int dataType,
                          int attributeIndex, const std::string& description, bool writable) {
    // Returns 0 when the value is not edited in a dialog (null arguments, in-place values, no
    // dialog runner, or an error shown as a message), 1 when a dialog ended with OK, and -1 when
    // it was cancelled.
    if (!object || !profile || !value) return 0;
    try {
        TValueEditRequest request;
        request.Profile = profile;
        request.Object = object;
        request.AttributeIndex = attributeIndex;
        request.Description = description;
        request.Writable = writable;
        // Whether the device has names for the elements changes which edit way is chosen; without
        // a device there are none.
        const bool names = gDevice && gDevice->HasElementNames(profile, object, attributeIndex) != 0;
        switch (ValueEditWay(object->GetClassId(), attributeIndex, dataType, names)) {
        case TValueEditWay::CaptureObjects:
            if (!gCaptureObjectsDialog) return 0;
            return gCaptureObjectsDialog(this, Node, request) == kMrOk ? 1 : -1;
        case TValueEditWay::Structure: {
            if (!gStructDialog) return 0;
            TDLMSDataType edited;
            if (gStructDialog(this, request, *value, edited) != kMrOk) return -1;
            // The value is only replaced after OK, so a cancel leaves it as it was.
            value->Assign(edited);
            return 1;
        }
        case TValueEditWay::IntegerBits: {
            if (!gStructDialog) return 0;
            // An unsigned value is edited as a structure of bits and turned back into an unsigned
            // of the same data type after OK.
            const TDLMSDataType bits = UnsignedAsBits(value->AsUInt64(), dataType);
            TDLMSDataType edited;
            if (gStructDialog(this, request, bits, edited) != kMrOk) return -1;
            value->Assign(TDLMSDataType::Unsigned(dataType, UnsignedFromBits(edited, dataType)));
            return 1;
        }
        case TValueEditWay::InPlace:
            return 0;
        }
    } catch (const std::exception& e) {
        PageHost().Dialogs().ShowMessageDlg(e.what(), Translate("Common/ErrorText"), kMsgInformation);
    }
    return 0;
}
