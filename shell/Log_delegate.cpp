// The log's cells (see Log_delegate.h).

#include "Log_delegate.h"

#include <QPainter>

#include "Log_model.h"

namespace {

// A colour of a log line: 0x00BBGGRR, or a system colour 0xFF0000nn.
QColor LineColour(int32_t colour, const QPalette& palette) {
    // When the top byte is all ones the value is a system colour: low byte 8 takes the palette's
    // text colour and anything else its base colour. Other values are read as red, green and blue
    // from the low byte up, so 0x000000FF is pure red.
    const auto c = static_cast<uint32_t>(colour);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        switch (c & 0xFFu) {
        case 8:  // window text
            return palette.color(QPalette::Text);
        default:  // the window colour and every other system colour
            return palette.color(QPalette::Base);
        }
    }
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

void TLogDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const int32_t colour = index.data(TLogModel::ColourRole).toInt();
    // Unselected rows alternate between the Base colour on odd rows and ToolTipBase on even rows.
    QColor background = selected            ? pal.color(QPalette::Highlight)
                        : index.row() % 2   ? pal.color(QPalette::Base)
                                            : pal.color(QPalette::ToolTipBase);
    const QRect r = option.rect;
    p->save();
    if (index.column() == 0) {
        // Column 0 is only the line's colour swatch and draws no text.
        p->fillRect(r, LineColour(colour, pal));
    } else {
        // A row coloured 255, which is red in the encoding above, paints its marker and text cells
        // red with white text. Otherwise the text is white only on a selected row.
        const bool error = colour == 255;
        p->fillRect(r, error ? QColor(Qt::red) : background);
        p->setPen(selected || error ? QColor(Qt::white) : pal.color(QPalette::Text));
        if (index.column() == 1) {
            // The marker column draws ">" only on the selected row and is otherwise left blank.
            if (selected) p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ">");
        } else {
            p->setFont(option.font);
            p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
        }
    }
    p->restore();
}
