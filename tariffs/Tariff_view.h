#pragma once
// The widgets of a tariff-schedule editor page, below its value list: the
// schedule panel (schedule selector and calendar name) and, side by side in a
// scroll box, a group box per grid (seasons, week profiles, the day-profile
// grids with their selectors, special days). Everything shown comes from a
// TTariffEditor; what the user does (a typed cell, Escape, a cell chosen, a
// right press and a menu command, a selector moved, the name typed, a mouse
// move with Shift) goes to it, and Refresh shows the result.
//
// Window thread only.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "Tariff_editor.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class TTariffGridView;

// One grid's cell texts as a table: rows 1 .. n of the grid (row 0, the
// captions, is the header).
class TTariffGridModel : public QAbstractTableModel {
public:
    TTariffGridModel(TTariffEditor& editor, TGridId id, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows the grid as it is now (a reset only when the row count changed).
    void Refresh();

private:
    TTariffEditor& editor_;
    TGridId id_;
    int rows_ = 0;
};

// The caption row: drawn as the grid draws its caption cells (bold, red with
// white text while the grid's part of the schedule has an error).
class TTariffGridHeader : public QHeaderView {
public:
    explicit TTariffGridHeader(TTariffGridView* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TTariffGridView* grid_;
};

// Cell drawing and the in-place editor of a grid.
class TTariffCellDelegate : public QStyledItemDelegate {
public:
    explicit TTariffCellDelegate(TTariffGridView* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The in-place editor while one is open; null otherwise.
    QWidget* OpenEditor() const { return open_; }

private:
    TTariffGridView* grid_;
    mutable QPointer<QWidget> open_;
};

class TTariffView;

// One schedule grid.
class TTariffGridView : public QTableView {
public:
    TTariffGridView(TTariffView* view, TGridId id, int scale);

    TGridId Id() const { return id_; }
    TTariffEditor& Editor() const;
    TTariffView* View() const { return view_; }
    TTariffGridModel* GridModel() const { return model_; }
    TTariffCellDelegate* Delegate() const { return delegate_; }
    // The grid's row (from 1) of a table index.
    static int GridRow(const QModelIndex& index) { return index.row() + 1; }
    // Whether the grid or its in-place editor has the focus.
    bool GridFocused() const;
    // Closes an open in-place editor, taking its text as the user's entry.
    void CommitEdit();
    // The width the grid needs for its columns, its frame and a scroll bar.
    int NeededWidth() const;
    // The press of a mouse button on cell (col, row of the grid; -1 outside
    // the cells) at a global position, as a user makes it.
    void Press(int col, int row, bool rightButton, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TTariffView* view_;
    TGridId id_;
    TTariffGridModel* model_;
    TTariffCellDelegate* delegate_;
    bool selecting_ = false;  // the current cell is being set from a press
};

class TTariffView : public QWidget {
public:
    // focusPage: moves the keyboard focus to the page's main panel.
    TTariffView(QWidget* parent, TTariffEditor& editor, int scale, std::function<void()> focusPage);

    TTariffEditor& Editor() const { return editor_; }
    int Scale() const { return scale_; }

    // Shows everything from the editor.
    void Refresh();
    // Closes every open in-place editor of the grids, taking what was typed.
    void CommitEdits();

    // ---- what the user does (the widgets' handlers)
    void ScheduleChosen(int item);
    void DayProfileChosen(TGridId dayGrid, int item);
    // A menu command of the grid popup.
    void RunCommand(int tag);
    // Shows the hint over a grid cell or the name edit (empty hides it).
    void ShowHint(const std::string& text);
    void FocusPage();
    // Opens the popup of a right press and runs the chosen command. The
    // menu runs modally through PopupExec, which gives the chosen action
    // (null: none).
    void Popup(const std::vector<TPopupItem>& items, const QPoint& globalPos);
    std::function<QAction*(QMenu& menu, const QPoint& globalPos)> PopupExec;

    // ---- the controls
    QWidget* SchedulePanel = nullptr;
    QLabel* ScheduleLabel = nullptr;
    QComboBox* ScheduleType = nullptr;
    QLabel* NameLabel = nullptr;
    QLineEdit* ScheduleNameEdit = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* ScrollContent = nullptr;
    // Per grid, in the editor's order (GridIds).
    std::vector<QGroupBox*> Groups;
    std::vector<TTariffGridView*> Grids;
    // The selector of each day-profile grid, null for the other grids.
    std::vector<QComboBox*> DayCombos;

    TTariffGridView* GridView(TGridId id) const;
    QComboBox* DayComboOf(TGridId id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSchedulePanel();
    void BuildGrids();
    TTariffEditor& editor_;
    int scale_;
    std::function<void()> focusPage_;
};

// Fills a combo with the items and index of an editor selector (no signal).
void ShowCombo(QComboBox* box, const TCombo& combo);
