#pragma once
// The look of the dialogs' lists: the focused line (or cell) in the focus
// colour with white text (framed only, while it is not selected), other
// selected lines in a lighter shade, lines at
// odd positions (the second, fourth, ...) in the tool-tip yellow, silver
// lines along every cell's right and bottom edges. For the structure
// editor also: the name column shaded like a header with a raised frame, a
// green mark at the left of every value cell while the list may be edited,
// and check boxes drawn disabled when they cannot be changed. Rows are at
// least 16 pixels high at the dialog's scale.

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractItemModel;
class QAbstractItemView;
class QObject;
class QString;
class QTableView;
class QWidget;

// The colours of the lists.
extern const QColor kListFocusColour;     // the focused line or cell
extern const QColor kListSelectedColour;  // other selected lines
extern const QColor kListOddColour;       // the tool-tip background
extern const QColor kListGridColour;      // silver

class TDialogListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TDialogListDelegate(QAbstractItemView* view, int scale);

    // The focus colour on the focused cell only (else on the whole line).
    bool FocusCellOnly = false;
    // Column 0 shaded like a header, with a raised frame.
    bool NameColumnShaded = false;
    // The green marks of editable value cells (columns 1 and up).
    bool EditMarks = false;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemView* view_;
    int scale_;
};

// The name-and-value list of the column and structure dialogs, named
// "ValueList", on model: the delegate above with the focus on the cell and
// the name column shaded, no row numbers, no grid, no word wrap, one whole
// line selected at a time, the popup menu left to the owner (custom context
// menu), and keyFilter watching the list's keys and its viewport's mouse.
QTableView* MakeDialogValueList(QWidget* parent, QAbstractItemModel* model, int scale, QObject* keyFilter);
// The rows of such a list at least 16 pixels and a line of the list's font
// high; call after the dialog's scale was applied.
void FitDialogListRows(QTableView* list, int scale);
// The popup menu's Copy: the text replaces the clipboard's content.
void CopyToClipboard(const QString& text);
