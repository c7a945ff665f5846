#pragma once
// TBaseFrame, the page base: the window of every page the main window shows
// for a node of the meter tree. A caption line over a value list, the
// page's popup menu (Copy, the report and CFG commands, Write mode), the
// hints and keys of the value list, the report, CFG and print commands, the
// editing of structured values, and everything of TFramePage: the node
// shown, the node of the running operation, the workers, and the slots the
// main window calls.
//
// How a page is built on it:
//   - derive from TBaseFrame; the constructor takes the owner and the scale;
//     set the columns (ValueList->Model().SetColumns), show the value list
//     and set Flags (kFrameHasCfg for CFG files);
//   - SetNode (call the base first) rebuilds the rows from the node's data
//     (ValueList->Model().BeginRebuild / AddRow / EndRebuild);
//     ValueListGetText gives each cell's text; UpdateView refreshes;
//   - Read and Write make a TBaseFrameThread descendant for the page and
//     return StartWorker(worker), or >0 (not available), <0 (nothing to do);
//   - the worker's Execute works on copies and hands results over inside
//     Synchronize; the base logs what it raises and sends the end message;
//   - a page whose destructor frees data its workers reach calls
//     StopAndWait() first;
//   - sizes and fonts taken from the scale are set by rules added to
//     ScaleRules (they run again when the user chooses another scale);
//     sizes computed while laying out read Scale.

#include <QWidget>
#include <functional>
#include <string>

#include "Frame_page.h"
#include "Frame_host.h"
#include "Page_report.h"
#include "Scale.h"
#include "User_frame_logic.h"
#include "Value_list.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QTimer;
class TDLMSDataType;
class TDLMSObject;
class TProfileElement;

// What the value editors get.
struct TValueEditRequest {
    TProfileElement* Profile = nullptr;
    TDLMSObject* Object = nullptr;
    int AttributeIndex = 0;
    std::string Description;
    bool Writable = false;
};
// The structure editor: runs modally on a copy of value; returns its modal
// result (1 = OK) and the edited value in edited.
using TStructDialogRun =
    std::function<int(QWidget* owner, const TValueEditRequest& request, const TDLMSDataType& value, TDLMSDataType& edited)>;
// The capture-object chooser of a load profile: on OK it has the object
// decode the chosen capture objects as its attribute 3; returns the result.
using TCaptureObjectsDialogRun = std::function<int(QWidget* owner, TMeterNode* node, const TValueEditRequest& request)>;
// Installed by the dialogs; unset, such values are edited in place.
void SetValueEditDialogs(TStructDialogRun structDialog, TCaptureObjectsDialogRun captureObjects);

class TBaseFrame : public QWidget, public TFramePage, public TScalable, public IValueListOwner {
    Q_OBJECT
public:
    TBaseFrame(QWidget* owner, int scale);
    ~TBaseFrame() override;

    // The page's sizes and fonts taken from the scale; pages add theirs.
    TScaleRules ScaleRules;
    // A scale chosen while the page exists: every rule runs again and the
    // columns are fitted anew, so the page looks as one built at that scale.
    void SetScale(int scale) override;

    // The controls (names of the page layout).
    QWidget* TopPanel = nullptr;
    QLabel* HeaderLabel = nullptr;
    QWidget* MainPanel = nullptr;
    TValueList* ValueList = nullptr;  // hidden until a page sets its columns
    QTimer* Timer = nullptr;          // disabled; for pages that need one
    QMenu* PopupMenu = nullptr;
    QAction* CopyCellMenu = nullptr;
    QAction* SaveCfgMenu = nullptr;
    QAction* LoadCfgMenu = nullptr;
    QAction* SaveTxtMenu = nullptr;
    QAction* SaveXlsMenu = nullptr;
    QAction* WriteModeMenu = nullptr;

    std::string CopyText;        // what Copy puts on the clipboard
    bool MouseOnHeader = false;  // the last mouse move was over the header
    int MouseColumn = 0;         // the column under the mouse then (-1 none)
    // The printer of Print, chosen already; null: the print dialog chooses.
    QPrinter* Printer = nullptr;

    void ApplyTexts();
    std::string Caption() const override;
    void SetCaption(const std::string& text);

    // ---- the page's slots (see TFramePage for the main window's)
    void EditCell(TValueRow* row, int column) override;
    // Edits a structured value in a dialog: >0 a new value was stored, 0 the
    // caller opens the in-place editor, <0 cancelled.
    virtual int EditValue(TProfileElement* profile, TDLMSObject* object, TDLMSDataType* value, int dataType,
                          int attributeIndex, const std::string& description, bool writable);
    // 0: the caller edits the parameter in place.
    virtual int EditMethodParam(TDLMSObject* object, int methodIndex);
    virtual std::string GetCellInfoHint(const THitInfo& hit);
    virtual std::string GetCellStatusHint(const THitInfo& hit);
    virtual std::string GetCellHint(const THitInfo& hit);
    virtual std::string GetHeaderInfoHint(const THitInfo& hit);
    virtual std::string GetHeaderStatusHint(const THitInfo& hit);
    virtual std::string GetHeaderHint(const THitInfo& hit);
    virtual void SaveTxt(const std::string& fileName);
    virtual void SaveXls(const std::string& fileName);
    virtual void SaveCfg(const std::string& fileName);
    virtual void LoadCfg(const std::string& fileName);
    void Print() override;
    void InvalidateView() override;

    // ---- the value list's cells
    virtual std::string ValueListGetText(const TValueRow& row, int column) const;
    virtual bool ValueListEditable(const TValueRow& row, int column) const;
    virtual void ValueListNewText(const TValueRow& row, int column, const std::string& text);
    void ValueListDblClick(TValueRow* row, int column) override;
    // How a cell is painted; the list's model gives it as the cell's roles,
    // with the write mark's colour as the bar when the cell has one. The
    // base paints column 0 as the header, the focused cell highlighted with
    // white text, odd rows (among their siblings) on the info colour.
    virtual void ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const;
    // The write mark of a cell: a frame row (kind 5) whose cell shows a
    // parameter the user may mark, while no worker runs.
    virtual TWriteMark ValueListWriteMark(const TValueRow& row, int column) const;
    // The list's viewport changed its size (the page, or a scroll bar that
    // came or went): pages that fit their columns to it do so again.
    void ValueListViewportResized() override {}

    // ---- popup and commands
    void PopupMenuPopup();
    void CopyCellMenuClick();
    void WriteModeMenuClick();
    void SaveTxtMenuClick() override;
    void SaveXlsMenuClick() override;
    void SaveCfgMenuClick() override;
    void LoadCfgMenuClick() override;
    // The table of the reports: the caption, the column titles and the
    // texts of the top-level rows.
    virtual TPageTable ReportTable() const;

    // ---- from the value list
    void ValueListMouseMove(const THitInfo& hit, Qt::KeyboardModifiers modifiers) override;
    void ValueListPopup(const QPoint& globalPos, const THitInfo& hit) override;
    void ShowPopup(const QPoint& globalPos);

private:
    void SaveReportAs(bool xls);
    void RunCfgCommand(bool save);
};
