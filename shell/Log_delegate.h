#pragma once
// The log's cells as the main window draws them: the colour swatch of the
// line, the marker column (red for an error, ">" on the selected row) and
// the text on alternating backgrounds.

#include <QStyledItemDelegate>

class TLogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
