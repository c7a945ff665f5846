#pragma once
// The "Parameterize" dialog: writes the frame focused in the main window to
// the meters at up to 96 places, one serial port per place. The tool panel
// holds the number of places and Start and Stop; the grid shows one row per
// place: its number (a click switches the place on or off, a click on the
// "№" header switches every place), its port (a double click opens the port
// picker: Enter keeps the port, Escape leaves it) and its state (red with
// the error of its last write, green once written, hatched when off).
//
// The places and the batch belong to the main window and the batch runner
// (Param_batch.h); the dialog shows them and passes the user's commands on.
// Closing the dialog while a batch runs stops the batch and closes once it
// has ended. The caller scales the dialog (ScaleBy) after creating it.

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <memory>
#include <string>

#include "Param_batch.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

// The place grid's rows over the host's places and the runner's texts.
class TPlaceGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TPlaceGridModel(IParamHost& host, const TParamRunner& runner, QObject* parent);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The place count changed.
    void Reset();
    // States or texts changed.
    void Refresh();
    // The state of a row's place; a role the delegate reads.
    static constexpr int StateRole = Qt::UserRole + 1;

private:
    IParamHost& host_;
    const TParamRunner& runner_;
    int rows_ = 0;
};

// Paints the grid's cells by PlaceCellLook.
class TPlaceGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TParamDialog : public QDialog {
    Q_OBJECT
public:
    TParamDialog(QWidget* owner, IParamHost& host);
    ~TParamDialog() override;

    // Scales the dialog by the main window's scale percent (sizes times
    // 100 / percent).
    void ScaleBy(int scalePercent);

    TParamRunner& Runner() { return runner_; }

    // ---- the handlers
    // The place count typed or stepped: clamped, stored, the rows rebuilt.
    void PlaceEditChange();
    // A press of the left button on a cell (row: 1..count, 0 the header;
    // column 0..2); doubleClick for the second press of a double click.
    void StringGridMouseDown(int row, int column, bool doubleClick);
    void StartBtnClick();
    void StopBtnClick();
    // The port picker: opened over a place's port cell, committed (the
    // port stored for the place) or hidden without storing.
    void OpenPicker(int place);
    void CommitPicker();
    void HidePicker();
    // Keeps the picker over its cell (the grid scrolled or was resized).
    void StringGridTopLeftChanged();

    QWidget* ToolPanel = nullptr;
    QLabel* PlaceLabel = nullptr;
    QSpinBox* PlaceEdit = nullptr;  // the edit with its up-down arrows
    QPushButton* StartBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QTableView* StringGrid = nullptr;
    QComboBox* ComboBox = nullptr;  // the port picker, hidden until it edits a cell
    int PickerPlace = 0;  // the place the picker edits

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void ApplyTexts();
    void ShowPlaceCount();
    void ApplySizes();
    void SetRunning(bool running);
    void BatchEnded();

    IParamHost& host_;
    TParamRunner runner_;
    TPlaceGridModel* model_ = nullptr;
    int scale_ = 100;
    bool updating_ = false;
    bool closeRequested_ = false;
};
