#pragma once
// TProfileFrame, the load-profile page (frame type 102): a frame of
// parameters whose capture_objects and buffer rows of a profile generic
// object become a table, one row per record and one column per shown
// capture object. The page's top panel chooses what a read asks for: every
// record, a period (two date and time pairs) or a range of record numbers;
// the Columns button chooses the columns. The working is TProfilePage's
// (Profile_page.h), the page's logic; this class is its widgets.
//
// The selection controls write into TProfilePage::Selection whenever they
// change; a read takes the values they show when it starts (an edit still
// being typed in a picker is committed first), so a change while a read
// runs acts on the next read. The page's text and spreadsheet reports are
// the load-profile reports of its table; the Graph command asks the main
// window for the chart of the frame (its records, one curve per column)
// unless a worker runs on the page.

#include <memory>
#include <string>

#include "Frame_user.h"
#include "Profile_page.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class TProfileFrame : public TUserFrame {
    Q_OBJECT
public:
    // With the page's logic (null: a TProfilePage of its own).
    TProfileFrame(QWidget* owner, int scale, std::unique_ptr<TProfilePage> logic = nullptr);
    ~TProfileFrame() override;

    // The page's logic.
    TProfilePage& Logic() const { return static_cast<TProfilePage&>(TUserFrame::Logic()); }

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
    // Takes the controls' input (TakeInput), enables the Columns button
    // (Controls), shows the rows (Rows).
    void LogicChanged(TFrameChange change) override;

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
