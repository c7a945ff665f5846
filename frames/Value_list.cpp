// The value list of a page: its model of rows, its header, the painting of
// its cells and its keys and mouse.

#include "Value_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>


namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Paints one cell of a page's list as its model's roles say.
class TValueListDelegate : public QStyledItemDelegate {
public:
    // Parented to the list, so the list deletes it; list_ supplies the row height and the model.
    explicit TValueListDelegate(TValueList* list) : QStyledItemDelegate(list), list_(list) {}

    // A cell is measured (and edited) by its text in the list's font; its
    // colours and weight are for painting only.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        option->index = index;
        const QVariant text = index.data(Qt::DisplayRole);
        if (text.isValid() && !text.isNull()) {
            option->features |= QStyleOptionViewItem::HasDisplay;
            option->text = displayText(text, option->locale);
        }
        option->backgroundBrush = QBrush();
        option->styleObject = nullptr;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Height is the list's row height, or the font height plus 4 if that is more: row height
        // 16 and font height 13 give 17.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(s.width() + 8);  // the text's indent and the grid lines
        // Room below the text for the grid lines, so that they do not hide an underscore.
        s.setHeight(std::max(list_->RowHeight(), option.fontMetrics.height() + 4));
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // An index whose row cannot be resolved paints nothing.
        if (!list_->Model().RowOf(index)) return;
        const int column = index.column();
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, index.data(Qt::BackgroundRole).value<QColor>());
        QFont f = option.font;
        // The font role carries only boldness; resolve takes every other attribute from the
        // option's font.
        if (const QVariant weight = index.data(Qt::FontRole); weight.isValid())
            f = weight.value<QFont>().resolve(option.font);
        p->setFont(f);
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        // The text is inset 5 px at the left and 2 px at the right and bottom, so it stays clear
        // of the grid lines drawn next.
        p->drawText(r.adjusted(5, 0, -2, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        // Grid lines: silver right and bottom edges; column 0 raised.
        p->setPen(frame_colours::kSilver);
        p->drawLine(r.right(), r.top(), r.right(), r.bottom());
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        // White top and left edges with a grey inner shadow on the bottom and right, drawn inside
        // the silver grid lines.
        if (column == 0) {
            p->setPen(Qt::white);
            p->drawLine(r.left(), r.top(), r.right(), r.top());
            p->drawLine(r.left(), r.top() + 1, r.left(), r.bottom());
            p->setPen(frame_colours::kGrey);
            p->drawLine(r.left() + 1, r.bottom() - 1, r.right(), r.bottom() - 1);
            p->drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom());
        }
        // The bar (a write mark): three vertical lines at the cell's left.
        if (const QVariant bar = index.data(TValueListModel::BarRole); bar.isValid()) {
            p->setPen(bar.value<QColor>());
            // Columns left+1 to left+3, kept 4 px from the cell's top and bottom.
            for (int x = 1; x <= 3; ++x) p->drawLine(r.left() + x, r.top() + 4, r.left() + x, r.bottom() - 4);
        }
        p->restore();
    }

private:
    TValueList* list_;
};

}  // namespace

// ---------------------------------------------------------------- rows

TValueListModel::TValueListModel(QObject* parent) : QAbstractItemModel(parent) {}

TValueListModel::~TValueListModel() = default;

// A reset, because a new column count invalidates every existing index.
void TValueListModel::SetColumns(std::vector<std::string> titles) {
    beginResetModel();
    columns_ = std::move(titles);
    endResetModel();
}

void TValueListModel::Clear() {
    // Inside BeginRebuild/EndRebuild no reset of its own is emitted; the outer one covers it. Bulk
    // rows and any records made for them are dropped.
    if (!rebuilding_) beginResetModel();
    root_.Children.clear();
    bulk_ = TBulkRows();
    if (!rebuilding_) endResetModel();
}

TValueRow* TValueListModel::AddRow(TValueRow* parent, int32_t kind, int32_t id, void* data) {
    TValueRow* container = parent ? parent : &root_;
    // A row after the bulk rows: they become rows of their own first.
    if (container == &root_ && bulk_.Count > 0) OwnBulkRows();
    auto row = std::make_unique<TValueRow>();
    row->Kind = kind;
    row->Id = id;
    row->Data = data;
    row->Parent = container;
    TValueRow* added = row.get();
    const int at = static_cast<int>(container->Children.size());
    // Rows are only appended, never removed one at a time, so the append position stays the row's
    // index.
    row->Position = at;
    // Children hang on column 0 of their parent, as Qt trees expect.
    if (!rebuilding_) beginInsertRows(container == &root_ ? QModelIndex() : IndexOf(container, 0), at, at);
    container->Children.push_back(std::move(row));
    if (!rebuilding_) endInsertRows();
    return added;
}

void TValueListModel::AddRows(int count, int32_t kind, int32_t firstId) {
    if (count <= 0) return;
    // One run of them at a time: an earlier one becomes rows of its own.
    if (bulk_.Count > 0) OwnBulkRows();
    const int at = TopLevelCount();
    // With 5 rows already present, AddRows(100, ...) inserts rows 5 to 104.
    if (!rebuilding_) beginInsertRows(QModelIndex(), at, at + count - 1);
    bulk_.Count = count;
    bulk_.Kind = kind;
    bulk_.FirstId = firstId;
    if (!rebuilding_) endInsertRows();
}

void TValueListModel::OwnBulkRows() {
    // A reset rather than inserts, because the indexes of these rows carried odd numbers and now
    // must carry pointers, so every existing index of them changes.
    if (!rebuilding_) beginResetModel();
    const int count = bulk_.Count;
    const int32_t kind = bulk_.Kind;
    const int32_t firstId = bulk_.FirstId;
    // Replacing bulk_ frees the lazily made blocks; pointers into them become invalid.
    bulk_ = TBulkRows();
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<TValueRow>();
        row->Kind = kind;
        row->Id = firstId + i;
        row->Parent = &root_;
        row->Position = static_cast<int32_t>(root_.Children.size());
        root_.Children.push_back(std::move(row));
    }
    if (!rebuilding_) endResetModel();
}

TValueRow* TValueListModel::BulkRow(int i) const {
    if (i < 0 || i >= bulk_.Count) return nullptr;
    // Example: i = 2500 lies in block 2 at offset 452, with Id FirstId + 2500 and Position owned
    // count + 2500.
    const size_t block = static_cast<size_t>(i / kBulkBlock);
    // bulk_ is mutable, so this const method can grow the block list. Moving the unique_ptrs does
    // not move the arrays, so records already returned keep their addresses.
    if (bulk_.Blocks.size() <= block) bulk_.Blocks.resize(block + 1);
    std::unique_ptr<TValueRow[]>& rows = bulk_.Blocks[block];
    if (!rows) {
        rows = std::make_unique<TValueRow[]>(kBulkBlock);
        const int first = static_cast<int>(block) * kBulkBlock;
        const int own = static_cast<int>(root_.Children.size());
        // The whole block is filled, including slots past Count in the last block; the range check
        // above keeps those from ever being returned.
        for (int j = 0; j < kBulkBlock; ++j) {
            TValueRow& r = rows[static_cast<size_t>(j)];
            r.Kind = bulk_.Kind;
            r.Id = bulk_.FirstId + first + j;
            r.Parent = const_cast<TValueRow*>(&root_);
            r.Position = own + first + j;
        }
    }
    return &rows[static_cast<size_t>(i % kBulkBlock)];
}

bool TValueListModel::IsBulk(const TValueRow* row) const {
    // Owned root rows have Position below the owned count, so this comparison alone tells bulk
    // records apart.
    return row && row->Parent == &root_ && row->Position >= static_cast<int32_t>(root_.Children.size());
}

void TValueListModel::BeginRebuild() {
    // A nesting counter: only the outermost Begin/End pair emits the reset, and an EndRebuild
    // without a matching Begin is ignored.
    if (rebuilding_++ == 0) beginResetModel();
}

void TValueListModel::EndRebuild() {
    if (rebuilding_ > 0 && --rebuilding_ == 0) endResetModel();
}

bool TValueListModel::HasChildRows() const {
    // Only owned rows are checked, since bulk rows never get children.
    for (const auto& row : root_.Children)
        if (!row->Children.empty()) return true;
    return false;
}

TValueRow* TValueListModel::TopLevel(int i) const {
    const int own = static_cast<int>(root_.Children.size());
    if (i >= 0 && i < own) return root_.Children[static_cast<size_t>(i)].get();
    // An index past the last row yields null from BulkRow.
    return BulkRow(i - own);
}

std::string TValueListModel::CellText(const TValueRow& row, int column) const {
    // Without a Text callback every cell is empty.
    return Text ? Text(row, column) : std::string();
}

void TValueListModel::Refresh() {
    // Nothing to signal when there are no rows or no columns, since index() would return invalid
    // corners. For example, 5000 rows exceed 4096 and emit Refreshed, which the list answers with
    // a full viewport repaint.
    if (TopLevelCount() == 0 || columns_.empty()) return;
    // A view finds what a change of many rows touches row by row: a long
    // list has its view repaint instead.
    if (TopLevelCount() <= kRefreshedRows)
        emit dataChanged(index(0, 0), index(TopLevelCount() - 1, ColumnCount() - 1));
    else
        emit Refreshed();
    // Child rows are refreshed through the layout.
    if (HasChildRows()) {
        // The pair makes the view ask for child rows again; no persistent indexes are remapped
        // because no row moved.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

TValueRow* TValueListModel::RowOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    const quintptr id = index.internalId();
    // Record pointers have a clear low bit because of the type's alignment, so an odd id marks a
    // bulk row, with its number in the remaining bits.
    if (id & 1) return BulkRow(static_cast<int>(id >> 1));
    return static_cast<TValueRow*>(index.internalPointer());
}

QModelIndex TValueListModel::IndexOf(const TValueRow* row, int column) const {
    // The hidden root and any parentless row have no index.
    if (!row || row == &root_ || !row->Parent) return {};
    if (IsBulk(row))
        return createIndex(row->Position, column, BulkId(row->Position - static_cast<int>(root_.Children.size())));
    return createIndex(row->Index(), column, const_cast<TValueRow*>(row));
}

QModelIndex TValueListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= ColumnCount() || row < 0) return {};
    // Top-level rows are owned rows first, then bulk rows; a row past both gets an invalid index.
    if (!parent.isValid()) {
        const int own = static_cast<int>(root_.Children.size());
        if (row < own) return createIndex(row, column, root_.Children[static_cast<size_t>(row)].get());
        if (row < own + bulk_.Count) return createIndex(row, column, BulkId(row - own));
        return {};
    }
    const TValueRow* container = RowOf(parent);
    if (!container || row >= static_cast<int>(container->Children.size())) return {};
    return createIndex(row, column, container->Children[static_cast<size_t>(row)].get());
}

QModelIndex TValueListModel::parent(const QModelIndex& child) const {
    // Bulk rows and top-level rows both report the invalid root as their parent.
    if (!child.isValid() || (child.internalId() & 1)) return {};
    const TValueRow* row = RowOf(child);
    if (!row || !row->Parent || row->Parent == &root_) return {};
    return IndexOf(row->Parent, 0);
}

int TValueListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return TopLevelCount();
    // Only column 0 has children, and bulk rows never do.
    if (parent.column() != 0 || (parent.internalId() & 1)) return 0;
    const TValueRow* container = RowOf(parent);
    return container ? static_cast<int>(container->Children.size()) : 0;
}

int TValueListModel::columnCount(const QModelIndex&) const { return ColumnCount(); }

QVariant TValueListModel::data(const QModelIndex& index, int role) const {
    const TValueRow* row = RowOf(index);
    if (!row) return {};
    // Editing sees the full text, while display sees the trimmed ShownText.
    if (role == Qt::EditRole) return Q(CellText(*row, index.column()));
    if (role == Qt::DisplayRole) return Q(ShownText(*row, index.column()));
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::FontRole && role != BarRole) return {};
    if (!Look) return {};
    TCellPaint look;
    // Look runs once per role asked, so a painted cell may call it up to four times. focused holds
    // only for the list's current cell outside column 0.
    Look(*row, index.column(), index.column() != 0 && focused_ == index, look);
    switch (role) {
    case Qt::BackgroundRole: return look.Background;
    case Qt::ForegroundRole: return look.Text;
    case Qt::FontRole: {
        // When not bold, an invalid value makes the delegate keep the option's font.
        if (!look.Bold) return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // This branch serves BarRole; an invalid colour means no bar.
    default: return look.Bar.isValid() ? QVariant(look.Bar) : QVariant();
    }
}

std::string TValueListModel::ShownText(const TValueRow& row, int column) const {
    std::string text = CellText(row, column);
    // A cell shows one line: of a very long text (a whole array) it shows
    // the start, and neither drawing nor fitting the column measures the rest.
    if (text.size() > kShownTextBytes) {
        size_t end = kShownTextBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    return text;
}

bool TValueListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const TValueRow* row = RowOf(index);
    if (!row || role != Qt::EditRole) return false;
    // The page stores the text; the call still succeeds without NewText, and dataChanged repaints
    // the cell.
    if (NewText) NewText(*row, index.column(), value.toString().toStdString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TValueListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A probe record on the stack answers for a bulk row, so laying out a long list does not
    // allocate a block for every row.
    if (index.internalId() & 1) {
        // A bulk row (the view asks every row when it lays them out): asked
        // as it is, without making its record.
        const int i = static_cast<int>(index.internalId() >> 1);
        // A stale index from a run that has since shrunk gets no flags.
        if (i >= bulk_.Count) return Qt::NoItemFlags;
        TValueRow probe;
        probe.Kind = bulk_.Kind;
        probe.Id = bulk_.FirstId + i;
        probe.Parent = const_cast<TValueRow*>(&root_);
        probe.Position = index.row();
        if (Editable && Editable(probe, index.column())) f |= Qt::ItemIsEditable;
        // ItemNeverHasChildren lets the view skip asking a bulk row for children.
        return f | Qt::ItemNeverHasChildren;
    }
    const TValueRow* row = RowOf(index);
    if (!row) return Qt::NoItemFlags;
    if (Editable && Editable(*row, index.column())) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TValueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount())
        return {};
    return Q(columns_[static_cast<size_t>(section)]);
}

// ---------------------------------------------------------------- header

TValueListHeader::TValueListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Clickable sections are needed for sectionClicked, which the list uses to clear focus.
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Drawn by hand instead of by the style, with a bold title and the same raised lines as column 0
// cells, so header and list look alike.
void TValueListHeader::paintSection(QPainter* p, const QRect& r, int logicalIndex) const {
    if (!r.isValid()) return;
    p->save();
    p->fillRect(r, palette().color(QPalette::Button));
    QFont f = font();
    f.setBold(true);
    p->setFont(f);
    p->setPen(palette().color(QPalette::ButtonText));
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    p->drawText(r.adjusted(5, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    p->setPen(frame_colours::kSilver);
    p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p->setPen(Qt::white);
    p->drawLine(r.left(), r.top() + 1, r.left(), r.bottom());
    p->setPen(frame_colours::kGrey);
    p->drawLine(r.left() + 1, r.bottom() - 1, r.right(), r.bottom() - 1);
    p->drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom());
    p->restore();
}

// ---------------------------------------------------------------- view

TValueList::TValueList(QWidget* parent, IValueListOwner* owner)
    : QTreeView(parent), page_(owner), header_(new TValueListHeader(this)) {
    setObjectName("ValueList");
    setHeader(header_);
    setModel(&model_);
    setItemDelegate(new TValueListDelegate(this));
    // Only a current cell exists, with no selection. Editing opens only through EditCellInPlace,
    // because edit() is called there directly, whatever the triggers.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uniform heights let the view place rows without asking each one, which long bulk lists
    // depend on; sizeHint gives every row the same height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    // A scroll bar only where the rows or columns do not fit.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    header_->setMouseTracking(true);
    // The filter catches the header's mouse moves for hints and its context menu for the page's
    // popup.
    header_->installEventFilter(this);
    header_->setContextMenuPolicy(Qt::DefaultContextMenu);
    // A click on the header clears the focus.
    connect(header_, &QHeaderView::sectionClicked, this, [this](int) {
        setCurrentIndex(QModelIndex());
        viewport()->update();
    });
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int section) { resizeColumnToContents(section); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // The model needs the current cell so Look can highlight it; the repaint updates both the
        // old and the new cell.
        model_.SetFocusedCell(current);
        viewport()->update();
    });
    connect(&model_, &TValueListModel::Refreshed, this, [this] { viewport()->update(); });
    // Room for the expand buttons only when some row has rows below it.
    const auto decorate = [this] { setRootIsDecorated(model_.HasChildRows()); };
    connect(&model_, &QAbstractItemModel::modelReset, this, decorate);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, decorate);
    // The model starts empty, so there are no expand buttons until decorate finds child rows.
    setRootIsDecorated(false);
}

TValueRow* TValueList::FocusedRow() const { return model_.RowOf(currentIndex()); }

int TValueList::FocusedColumn() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void TValueList::FocusCell(const TValueRow* row, int column) {
    setCurrentIndex(row ? model_.IndexOf(row, column) : QModelIndex());
}

bool TValueList::EditCellInPlace(const TValueRow* row, int column) {
    const QModelIndex i = model_.IndexOf(row, column);
    // Only cells the page's Editable allows can open. Success means the view really entered
    // editing, since the delegate may open no editor.
    if (!i.isValid() || !(model_.flags(i) & Qt::ItemIsEditable)) return false;
    setCurrentIndex(i);
    edit(i);
    return state() == QAbstractItemView::EditingState;
}

void TValueList::CancelEditing() {
    if (!IsEditing()) return;
    // The delegate's editors are the viewport's children.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (editor->isVisible()) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TValueList::FitColumns() {
    // The header draws its titles bold.
    QFont bold = header_->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        // First the widest cell text, then at least the bold title plus 16 px.
        resizeColumnToContents(c);
        const int title = titles.horizontalAdvance(Q(model_.Columns()[static_cast<size_t>(c)])) + 16;
        if (columnWidth(c) < title) setColumnWidth(c, title);
    }
}

int TValueList::ContentWidth(int column) const {
    QFont bold = font();
    bold.setBold(true);  // a bold text is the widest a cell draws
    const QFontMetrics metrics(bold);
    int widest = 0;
    const auto measure = [&](int i) {
        widest = std::max(widest, metrics.horizontalAdvance(Q(model_.ShownText(*model_.TopLevel(i), column))));
    };
    const int rows = model_.TopLevelCount();
    // Like the header's own fitting, it measures up to resizeContentsPrecision rows from the top,
    // then the rows in view.
    const int first = std::min(rows, header_->resizeContentsPrecision());
    for (int i = 0; i < first; ++i) measure(i);
    // The rows in view as well. Rows without child rows find the top one
    // from the scroll bar: asking the view (indexAt) would have it lay out
    // every row first, a long list on every fill.
    int top = 0;
    if (model_.HasChildRows()) {
        const QModelIndex index = indexAt(QPoint(0, 0));
        // When the top visible row is a child row, only the first rows are measured.
        if (!index.isValid() || index.parent().isValid()) return widest + 12;
        top = index.row();
    } else {
        const int value = verticalScrollBar()->value();
        // Per-item scrolling gives the row number directly; per-pixel needs a division. Example:
        // value 3200 at row height 16 is row 200, and a 400 px viewport shows 26 rows, 200 to 225.
        top = verticalScrollMode() == QAbstractItemView::ScrollPerItem ? value : value / std::max(1, rowHeight_);
    }
    const int shown = rowHeight_ > 0 ? viewport()->height() / rowHeight_ + 1 : 0;
    for (int i = std::max(first, top); i < std::min(rows, top + shown); ++i) measure(i);
    return widest + 12;  // the text's indent, its right margin and the grid lines
}

void TValueList::SetRowHeight(int height) {
    // At least 1, because ContentWidth divides by it. doItemsLayout lays the rows out again, so
    // sizeHint's new height applies.
    rowHeight_ = std::max(1, height);
    header_->setMinimumHeight(rowHeight_);
    doItemsLayout();
}

bool TValueList::HandleKey(int key, bool ctrl) {
    TValueRow* row = FocusedRow();
    const int column = FocusedColumn();
    // Keys on column 0, or with no focused cell, go to QTreeView, which handles expanding and
    // collapsing there.
    if (!row || column <= 0) return false;
    const int last = model_.ColumnCount() - 1;
    const int topCount = model_.TopLevelCount();
    auto focus = [this](const TValueRow* r, int c) { FocusCell(r, c); };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        page_->EditCell(row, column);
        return true;
    case Qt::Key_PageUp:
        // Without Ctrl, PageUp and PageDown keep the tree's own paging.
        if (!ctrl) return false;
        if (topCount > 0) focus(model_.TopLevel(0), column);
        return true;
    case Qt::Key_PageDown:
        if (!ctrl) return false;
        if (topCount > 0) focus(model_.TopLevel(topCount - 1), column);
        return true;
    case Qt::Key_End:
        focus(ctrl && topCount > 0 ? model_.TopLevel(topCount - 1) : row, last);
        return true;
    case Qt::Key_Home:
        // Home goes to column 1, or to 0 in a one-column list; Left and Home never focus column 0.
        focus(ctrl && topCount > 0 ? model_.TopLevel(0) : row, std::min(1, last));
        return true;
    case Qt::Key_Left:
        focus(row, ctrl ? 1 : std::max(1, column - 1));
        return true;
    case Qt::Key_Right:
        focus(row, ctrl ? last : std::min(last, column + 1));
        return true;
    default:
        return false;
    }
}

void TValueList::keyPressEvent(QKeyEvent* event) {
    // While editing, every key goes to the base view and the editor.
    if (state() != QAbstractItemView::EditingState &&
        HandleKey(event->key(), event->modifiers().testFlag(Qt::ControlModifier))) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TValueList::mousePressEvent(QMouseEvent* event) {
    // Any button focuses the cell under the mouse (a right click chooses
    // the cell of the popup menu), unless a cell is being edited.
    const QModelIndex i = indexAt(event->position().toPoint());
    if (state() != QAbstractItemView::EditingState && i.isValid()) setCurrentIndex(i);
    QTreeView::mousePressEvent(event);
}

void TValueList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    // The base handler runs first, so the view finishes its own double-click before the page
    // reacts.
    QTreeView::mouseDoubleClickEvent(event);
    if (i.isValid()) page_->ValueListDblClick(model_.RowOf(i), i.column());
}

void TValueList::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    THitInfo hit;
    hit.Row = model_.RowOf(i);
    // Over empty space below the rows, the column under the mouse is still reported, with a null
    // row.
    hit.Column = i.isValid() ? i.column() : columnAt(event->position().toPoint().x());
    page_->ValueListMouseMove(hit, event->modifiers());
    QTreeView::mouseMoveEvent(event);
}

THitInfo TValueList::HeaderMouseMove(const QPoint& pos, Qt::KeyboardModifiers modifiers) {
    THitInfo hit;
    hit.OnHeader = true;
    hit.Column = header_->logicalIndexAt(pos);
    // The hit is returned so the header's popup can pass the same column.
    page_->ValueListMouseMove(hit, modifiers);
    return hit;
}

bool TValueList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_) {
        if (event->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(event);
            HeaderMouseMove(m->position().toPoint(), m->modifiers());
        } else if (event->type() == QEvent::ContextMenu) {
            auto* c = static_cast<QContextMenuEvent*>(event);
            page_->ValueListPopup(c->globalPos(), HeaderMouseMove(c->pos(), c->modifiers()));
            // Consumed so the header's default context menu never opens; mouse moves still reach
            // the header.
            return true;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

bool TValueList::viewportEvent(QEvent* event) {
    // The base runs first, so the page sees the viewport at its new size.
    const bool handled = QTreeView::viewportEvent(event);
    if (event->type() == QEvent::Resize) page_->ValueListViewportResized();
    return handled;
}

void TValueList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex i = indexAt(event->pos());
    THitInfo hit;
    hit.Row = model_.RowOf(i);
    // Outside every row the popup gets a null row and column -1; the event does not go on to the
    // base view.
    hit.Column = i.isValid() ? i.column() : -1;
    page_->ValueListPopup(event->globalPos(), hit);
}
