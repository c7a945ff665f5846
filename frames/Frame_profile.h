#pragma once
// TProfileFrame, the load-profile page (frame type 102): a frame of
// parameters whose capture_objects and buffer rows of a profile generic
// object become a table, one row per record and one column per shown
// capture object. The page's top panel chooses what a read asks for: every
// record, a period (two date and time pairs) or a range of record numbers;
// the Columns button chooses the columns. The working is TProfilePage's
// (Profile_page.h); this class is its widgets.
//
// The selection controls write into TProfilePage::Selection whenever they
// change; a read takes the values they show when it starts (an edit still
// being typed in a picker is committed first), so a change while a read
// runs acts on the next read. The page's text and spreadsheet reports are
// the load-profile reports of its table; the Graph command asks the main
// window for the chart of the frame (its records, one curve per column)
// unless a worker runs on the page.

#include <string>

#include "Frame_user.h"
#include "Profile_page.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class TProfileFrame : public TUserFrame, public TProfilePage {
    Q_OBJECT
public:
    TProfileFrame(QWidget* owner, int scale);
    ~TProfileFrame() override;

    // The hooks are the load-profile page's.
    using TProfilePage::GetAccessSelection;
    using TProfilePage::ProcessData;
    using TProfilePage::ShowValue;

    // Puts the language texts on the selection items and the Columns button.
    void ApplySelectionTexts();

    // ---- the controls' handlers
    // The selection box changed: the period pickers for "For period", the
    // record numbers for "Records", neither for "All records".
    void cbSelectionChange();
    // The column choice dialog (nothing before a read has taken over the
    // capture objects); its choice acts at the next read.
    void ColumnsBtnClick();

    // ---- what the main window calls
    void SetNode(TMeterNode* node) override;
    void NodeForgotten() override;
    void LoadCfg(const std::string& fileName) override;
    void SaveCfg(const std::string& fileName) override;
    void SaveTxt(const std::string& fileName) override;
    void SaveXls(const std::string& fileName) override;
    void ShowGraph() override;
    void EditCell(TValueRow* row, int column) override;

    // ---- hooks
    void ResetData() override;

    QWidget* SelectionPanel = nullptr;
    QComboBox* cbSelection = nullptr;
    QWidget* PeriodPanel = nullptr;
    QDateEdit* PeriodDatePickerFrom = nullptr;
    QTimeEdit* PeriodTimePickerFrom = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* PeriodDatePickerTo = nullptr;
    QTimeEdit* PeriodTimePickerTo = nullptr;
    QWidget* EntryPanel = nullptr;
    QSpinBox* FromEdit = nullptr;
    QLabel* Label2 = nullptr;
    QSpinBox* ToEdit = nullptr;
    QPushButton* ColumnsBtn = nullptr;

protected:
    void RowsRebuilt() override;
    void ColumnsButtonChanged(bool enabled) override;

private:
    void BuildSelectionPanel();
    // Controls -> Selection, and Selection -> controls.
    void TakeSelection();
    void ShowSelection();
    bool showing_ = false;
};

// Registers the load-profile page's maker (frame type 102) with the main
// window's page factory.
void RegisterProfileFramePage();
