#pragma once
// The value list of a page: a tree of rows (each row a record of the page:
// a kind, an id and a pointer to the page's own data) shown by a QTreeView
// with a header. The page gives the texts of the cells and may let a cell
// be edited in place; the list paints the cells (column 0 as a raised
// header column, the focused cell highlighted, odd rows on the info colour,
// grid lines, the write mark of a frame parameter), draws its own header,
// handles the page's keys, reports the mouse for the hints and opens the
// page's popup menu. What a cell shows and how it is painted (its text,
// colours, weight and bar) the view reads from the model's roles, which the
// model has from its page; for keys, edits, hints and the popup it asks its
// owner (the page, through IValueListOwner).

#include <QAbstractItemModel>
#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TValueRow;

// What lies under the mouse: a cell (row and column) or a header column.
struct THitInfo {
    const TValueRow* Row = nullptr;
    int Column = -1;
    bool OnHeader = false;
};

// Colours of the value list.
namespace frame_colours {
inline const QColor kFocused(145, 194, 234);  // focused cell, drop target
inline const QColor kGrid(243, 243, 243);
inline const QColor kTreeLines(130, 135, 144);
inline const QColor kSilver(192, 192, 192);
inline const QColor kGrey(128, 128, 128);
inline const QColor kMarkMarked(255, 0, 255);    // fuchsia: marked for writing
inline const QColor kMarkAttribute(0, 255, 0);   // lime: an attribute that may be marked
inline const QColor kMarkMethod(248, 184, 8);    // orange: a method that may be marked
}  // namespace frame_colours

// What the list asks of the page it shows.
class IValueListOwner {
public:
    // Enter on a cell.
    virtual void EditCell(TValueRow* row, int column) = 0;
    virtual void ValueListDblClick(TValueRow* row, int column) = 0;
    // The mouse over a cell or a header column (for the hints).
    virtual void ValueListMouseMove(const THitInfo& hit, Qt::KeyboardModifiers modifiers) = 0;
    // The popup menu asked for at globalPos: over a cell of the list, or
    // over the header (after the mouse move that named its column).
    virtual void ValueListPopup(const QPoint& globalPos, const THitInfo& hit) = 0;
    // The viewport changed its size (also when a scroll bar came or went).
    virtual void ValueListViewportResized() = 0;

protected:
    ~IValueListOwner() = default;
};

// How one cell is painted.
struct TCellPaint {
    QColor Background;
    QColor Text;
    bool Bold = false;
    QColor Bar;  // a bar three pixels wide at the cell's left; invalid: none
};

struct TValueRow {
    int32_t Kind = 0;  // the page's own kind; 5: a frame row, Id its grid row
    int32_t Id = 0;
    void* Data = nullptr;  // the page's record; not owned
    TValueRow* Parent = nullptr;
    std::vector<std::unique_ptr<TValueRow>> Children;
    int32_t Position = 0;  // index among the parent's rows

    // Index among the parent's children.
    int Index() const { return Position; }
};

class TValueListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TValueListModel(QObject* parent = nullptr);
    ~TValueListModel() override;

    // What the cells show, whether one may be edited, and an edited text.
    std::function<std::string(const TValueRow& row, int column)> Text;
    std::function<bool(const TValueRow& row, int column)> Editable;
    std::function<void(const TValueRow& row, int column, const std::string& text)> NewText;
    // How a cell is painted (focused: the list's focused cell, never one in
    // column 0). The model gives it as the cell's background, foreground,
    // font (bold or none) and bar roles.
    std::function<void(const TValueRow& row, int column, bool focused, TCellPaint& paint)> Look;
    // The role of the colour of the bar at a cell's left (none: no bar).
    static constexpr int BarRole = Qt::UserRole + 1;
    // The focused cell, as the list has it.
    void SetFocusedCell(const QModelIndex& index) { focused_ = index; }

    void SetColumns(std::vector<std::string> titles);
    const std::vector<std::string>& Columns() const { return columns_; }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }

    // Rows: appended below parent (null: the top level). Between
    // BeginRebuild and EndRebuild the view sees one reset.
    void Clear();
    TValueRow* AddRow(TValueRow* parent, int32_t kind, int32_t id, void* data = nullptr);
    // Appends count top-level rows of one kind, without data, whose ids run
    // from firstId, in one step whatever their number: the row records are
    // made only as rows are reached (painted, focused, asked for).
    void AddRows(int count, int32_t kind, int32_t firstId);
    void BeginRebuild();
    void EndRebuild();
    int TopLevelCount() const { return static_cast<int>(root_.Children.size()) + bulk_.Count; }
    // Whether some top-level row has rows below it.
    bool HasChildRows() const;
    TValueRow* TopLevel(int i) const;
    // The cell text as the list shows it.
    std::string CellText(const TValueRow& row, int column) const;
    // What a cell draws of its text: its start, at most kShownTextBytes
    // (the edit role and CellText give all of it).
    std::string ShownText(const TValueRow& row, int column) const;
    static constexpr size_t kShownTextBytes = 2048;
    // Every cell shows its text again (a list of more than kRefreshedRows
    // rows tells its view by Refreshed instead of the rows' dataChanged).
    void Refresh();
    static constexpr int kRefreshedRows = 4096;

    TValueRow* RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TValueRow* row, int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Every cell of a long list shows its text again.
    void Refreshed();

private:
    // The rows AddRows appended, after root_.Children: their records are
    // made a block at a time when first reached.
    struct TBulkRows {
        int Count = 0;
        int32_t Kind = 0;
        int32_t FirstId = 0;
        std::vector<std::unique_ptr<TValueRow[]>> Blocks;
    };
    static constexpr int kBulkBlock = 1024;
    TValueRow* BulkRow(int i) const;  // i from 0 among the bulk rows
    // The bulk rows become rows of their own (records of rows already
    // reached are made again: pointers to them do not survive).
    void OwnBulkRows();
    bool IsBulk(const TValueRow* row) const;
    // The model index of a bulk row carries its number (odd), not a pointer.
    static quintptr BulkId(int i) { return (static_cast<quintptr>(i) << 1) | 1; }

    TValueRow root_;
    std::vector<std::string> columns_;
    QPersistentModelIndex focused_;
    int rebuilding_ = 0;
    mutable TBulkRows bulk_;
};

// The list's header: drawn by the page's rules (background, title at the
// margin, raised lines).
class TValueListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TValueListHeader(QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class TValueList : public QTreeView {
    Q_OBJECT
public:
    // parent: the widget it lies in; owner: the page it asks (both the page).
    TValueList(QWidget* parent, IValueListOwner* owner);

    TValueListModel& Model() { return model_; }
    const TValueListModel& Model() const { return model_; }
    TValueListHeader* Header() const { return header_; }

    // The focused row and column (null, -1 when none).
    TValueRow* FocusedRow() const;
    int FocusedColumn() const;
    // Focuses a cell (null row: none).
    void FocusCell(const TValueRow* row, int column);
    // Opens the in-place editor on a cell that the page lets edit.
    bool EditCellInPlace(const TValueRow* row, int column);
    // Whether the in-place editor is open; closing it without storing.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    void CancelEditing();
    // Every column as wide as its widest text and title.
    void FitColumns();
    // The width a column needs for the widest text of its top-level rows
    // (of a long list: the first thousand and those in view, as the header
    // fits a column to its contents).
    int ContentWidth(int column) const;
    // The row height at the page's scale.
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A resize of the viewport (also when a scroll bar comes or goes) lets
    // the page fit its columns again.
    bool viewportEvent(QEvent* event) override;

private:
    // The keys of the page; true when handled.
    bool HandleKey(int key, bool ctrl);
    THitInfo HeaderMouseMove(const QPoint& pos, Qt::KeyboardModifiers modifiers);

    IValueListOwner* page_;
    TValueListModel model_;
    TValueListHeader* header_;
    int rowHeight_ = 16;
};
