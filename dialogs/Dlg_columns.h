#pragma once
// The "Columns selection" dialog of the load-profile page: one row per
// capture object of the profile ("{class, logical name, attribute, data
// index} name"), ticked when its column is shown; a box above the list ticks
// or unticks every row; OK (modal result 1) hands the ticks back. The rows
// are the dialog logic's (Dlg_columns_rows.h); this view shows them.
//
// The page opens it through ChooseProfileColumns, which runs the page's
// Columns button: the dialog gets the page's capture objects and choice, and
// after OK the page takes the new choice for its next read.

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

#include "Dlg_columns_rows.h"

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTableView;
class TMeterNode;
class TProfilePage;

// The rows as an item model: column 0 the tick, column 1 the text.
class TColumnsListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TColumnsListModel(TColumnRows& rows, QObject* parent);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void Reset();
    void AllChanged();

private:
    TColumnRows& rows_;
};

class TColumnsDialog : public QDialog {
    Q_OBJECT
public:
    // node: the page's meter-tree node; its meter names the objects from the
    // device description (null, or a node without a meter: no names).
    TColumnsDialog(QWidget* owner, int scale, const TMeterNode* node);
    ~TColumnsDialog() override;

    // Fills the rows from the profile's capture objects and the column
    // choice; the list stays empty when the choice has no bits or not one
    // per capture object. Raises the definition's error for a capture
    // object without its four elements.
    void SetColumns(const std::vector<TDLMSDataType>& captureObjects, const TColumnBits& selection);
    // Writes the ticks into the choice (row i into bit i; no bit beyond it).
    void GetColumns(TColumnBits& selection) const;

    const TColumnRows& Rows() const { return rows_; }

    // The select-all box clicked: every row takes its state.
    void CheckBoxClick();
    // Turns the tick of a row.
    void ToggleRow(int row);
    // Prepares the popup menu (what opening it does) and copies.
    void PopupMenuPopup();
    void CopyCellMenuClick();

    QCheckBox* CheckBox;
    QTableView* ValueList;
    QMenu* PopupMenu;
    QAction* CopyCellMenu;
    QPushButton* EnterBtn;
    QPushButton* CancelBtn;
    QString CopyText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyTexts();

    int Scale;
    const TMeterNode* Node;
    TColumnRows rows_;
    TColumnsListModel* model_;
};

// The page's Columns button: nothing while the page has no capture objects
// (0); otherwise the dialog with the page's columns and choice, run by run
// (modally by default); after OK the page takes the ticks for its next read.
// Returns the dialog's result.
int ChooseProfileColumns(QWidget* owner, int scale, const TMeterNode* node, TProfilePage& page,
                         const std::function<int(QDialog&)>& run = {});
