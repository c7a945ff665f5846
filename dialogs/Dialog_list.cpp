// The dialogs' list painting (see Dialog_list.h).
#include "Dialog_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "Scale.h"

// The colours that paint uses for the focused, selected and odd lines and for the grid lines.
const QColor kListFocusColour(0, 120, 215);
const QColor kListSelectedColour(204, 228, 247);
const QColor kListOddColour(255, 255, 225);
const QColor kListGridColour(192, 192, 192);

// view_ is read in paint to find the current index. The view is also the delegate's QObject
// parent, so the delegate is deleted with it.
TDialogListDelegate::TDialogListDelegate(QAbstractItemView* view, int scale)
    : QStyledItemDelegate(view), view_(view), scale_(scale) {}

void TDialogListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The focus comes from the view's current index, not from the option's state. Every cell of
    // the current row counts as focused, or only the current cell when FocusCellOnly is set.
    const QModelIndex current = view_->currentIndex();
    const bool nameCell = NameColumnShaded && index.column() == 0;
    const bool atFocus =
        current.isValid() && current.row() == index.row() && (!FocusCellOnly || current.column() == index.column());
    const bool selected = opt.state & QStyle::State_Selected;
    // The focus colour marks the focused line only while it is selected; a
    // focused line that is not is framed, so that it never looks chosen.
    const bool focused = atFocus && selected;
    // Name cells are never framed because they already have their own raised frame.
    const bool framed = atFocus && !selected && !nameCell;

    // The first matching case wins: name shading, then focus, then selection, then odd rows. For
    // example, an unselected row 3 (the fourth line) gives 3 % 2 == 1 and is yellow, while row 0
    // never is.
    QColor background = opt.palette.color(QPalette::Base);
    QColor text = opt.palette.color(QPalette::Text);
    if (nameCell) {
        background = opt.palette.color(QPalette::Button);
        text = opt.palette.color(QPalette::ButtonText);
    } else if (focused) {
        background = kListFocusColour;
        text = Qt::white;
    } else if (selected) {
        background = kListSelectedColour;
    } else if (index.row() % 2 == 1) {
        background = kListOddColour;
    }
    const QRect r = opt.rect;
    painter->fillRect(r, background);
    // The background is filled here and the brush is cleared, so the style does not paint the
    // model's background over it.
    opt.backgroundBrush = Qt::NoBrush;
    // The text keeps clear of the edit mark.
    if (EditMarks && index.column() >= 1) opt.rect.adjust(4, 0, 0, 0);
    // Clearing these states stops the style from drawing its own highlight and focus rectangle
    // over the colours chosen above.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // A check box that cannot be changed is drawn disabled; its text is not.
    const bool checkable = index.flags() & Qt::ItemIsUserCheckable;
    if ((opt.features & QStyleOptionViewItem::HasCheckIndicator) && !checkable)
        opt.state &= ~QStyle::State_Enabled;
    // The text colour is set in every colour group, and as the highlighted text too, so an
    // inactive window or a disabled cell keeps the chosen colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        opt.palette.setColor(group, QPalette::Text, text);
        opt.palette.setColor(group, QPalette::HighlightedText, text);
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // save and restore keep the grid pens from leaking into later painting with the same painter.
    painter->save();
    painter->setPen(kListGridColour);
    // Each cell draws only its right and bottom edges; the neighbours' lines complete the grid.
    painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    // White top and left lines with gray bottom and right lines, one pixel inside the grid lines,
    // make the raised frame.
    if (nameCell) {
        painter->setPen(Qt::white);
        painter->drawLine(r.left(), r.top(), r.right() - 1, r.top());
        painter->drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        painter->setPen(Qt::gray);
        painter->drawLine(r.left(), r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        painter->drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom() - 1);
    }
    if (framed) {
        QPen pen(Qt::gray);
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        // The rectangle is shrunk by 2 so the dotted frame stays inside the grid lines.
        painter->drawRect(r.adjusted(0, 0, -2, -2));
    }
    if (EditMarks && index.column() >= 1) {
        painter->setPen(QColor(0, 255, 0));
        // Three one-pixel columns at x + 1 to x + 3, kept 4 pixels clear of the top and the
        // bottom.
        for (int x = 1; x <= 3; ++x) painter->drawLine(r.left() + x, r.top() + 4, r.left() + x, r.bottom() - 4);
    }
    painter->restore();
}

QSize TDialogListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The height is the base hint but never less than 16 pixels at the scale.
    s.setHeight(std::max(s.height(), ScaledSize(16, scale_)));
    return s;
}

QTableView* MakeDialogValueList(QWidget* parent, QAbstractItemModel* model, int scale, QObject* keyFilter) {
    auto* list = new QTableView(parent);
    list->setObjectName(QStringLiteral("ValueList"));
    list->setModel(model);
    auto* delegate = new TDialogListDelegate(list, scale);
    // EditMarks stays off here; the owner turns it on on the returned list's delegate while values
    // may be edited.
    delegate->FocusCellOnly = true;
    delegate->NameColumnShaded = true;
    list->setItemDelegate(delegate);
    list->verticalHeader()->hide();
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter is installed on the viewport as well, because mouse events reach the viewport
    // rather than the table.
    list->installEventFilter(keyFilter);
    list->viewport()->installEventFilter(keyFilter);
    return list;
}

void FitDialogListRows(QTableView* list, int scale) {
    // The row height is the larger of 16 and a font line plus 4, both scaled. For example, if
    // ScaledSize returns 16 and 4, a font 15 pixels high gives 19.
    list->verticalHeader()->setDefaultSectionSize(
        std::max(ScaledSize(16, scale), list->fontMetrics().height() + ScaledSize(4, scale)));
}

void CopyToClipboard(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard is cleared first, so no other format of the previous content stays alongside
    // the new text.
    clipboard->clear();
    clipboard->setText(text);
}
