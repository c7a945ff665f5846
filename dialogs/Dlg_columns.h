#pragma once
// The "Columns selection" dialog of the load-profile page: one row per
// capture object of the profile ("{class, logical name, attribute, data
// index} name"), ticked when its column is shown; a box above the list ticks
// or unticks every row; OK (modal result 1) hands the ticks back. The rows
// are the dialog logic's (Dlg_columns_rows.h); this view shows them.
//
// The page opens it through its host's page dialogs (Page_dialogs.h), which
// TPageDialogs implements here: the dialog gets the request's columns, choice
// and meter, and after OK the ticks go back into the request.

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <functional>

#include "Dlg_columns_rows.h"
#include "Page_dialogs.h"

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTableView;
class TMeterNode;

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
    // The same with the objects named from meter instead of the node's meter.
    void SetColumns(const std::vector<TDLMSDataType>& captureObjects, const TColumnBits& selection,
                    const TProfileElement* meter);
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

// The real page dialogs, owned by a window and built at its current scale.
class TPageDialogs : public IPageDialogs {
public:
    // scale gives the owner's scale value at the time a dialog is built.
    TPageDialogs(QWidget* owner, std::function<int()> scale);

    // The Columns dialog with the request's columns and choice, the objects
    // named from its meter; the ticks are written into request.Chosen after OK.
    int ChooseColumns(TColumnChoice& request) override;

    // Runs each dialog (modally unless set; tests set their own).
    std::function<int(QDialog&)> Run;

private:
    QPointer<QWidget> owner_;
    std::function<int()> scale_;
};
