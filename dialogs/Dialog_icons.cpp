// Painted pictures of the dialogs (see Dialog_icons.h).
#include "Dialog_icons.h"

#include "Shell_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 16;

// An icon painted in a kSize square, at one and at two times that size, so
// that a dialog drawn larger shows it sharp.
template <class Paint>
QIcon Painted(Paint paint) {
    QIcon icon;
    for (int factor : {1, 2}) {
        QPixmap p(kSize * factor, kSize * factor);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.scale(factor, factor);
        paint(g);
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}

void Folder(QPainter& g) {
    g.setPen(QColor(150, 110, 20));
    g.setBrush(QColor(240, 200, 90));
    g.drawRect(1, 4, 12, 9);
    g.drawRect(1, 2, 5, 2);
}

void Sheet(QPainter& g) {
    g.setPen(QColor(90, 90, 110));
    g.setBrush(Qt::white);
    g.drawRect(2, 1, 9, 12);
    g.drawLine(4, 4, 9, 4);
    g.drawLine(4, 7, 9, 7);
    g.drawLine(4, 10, 9, 10);
}

// A badge in the lower right corner: plus, pencil, cross or arrow.
void Badge(QPainter& g, char kind) {
    QPen pen;
    pen.setWidth(2);
    switch (kind) {
    case '+':
        pen.setColor(QColor(20, 140, 20));
        g.setPen(pen);
        g.drawLine(12, 8, 12, 15);
        g.drawLine(9, 12, 15, 12);
        break;
    case 'e':
        pen.setColor(QColor(30, 80, 200));
        g.setPen(pen);
        g.drawLine(9, 15, 15, 8);
        break;
    case 'x':
        pen.setColor(QColor(200, 30, 30));
        g.setPen(pen);
        g.drawLine(9, 9, 15, 15);
        g.drawLine(15, 9, 9, 15);
        break;
    case '>':
        pen.setColor(QColor(20, 140, 20));
        g.setPen(pen);
        g.drawLine(10, 8, 10, 13);
        g.drawLine(10, 13, 15, 13);
        g.drawLine(13, 11, 15, 13);
        g.drawLine(13, 15, 15, 13);
        break;
    default:
        break;
    }
}

QIcon Boxed(bool plus) {
    return Painted([&](QPainter& g) {
        g.setPen(QColor(80, 80, 80));
        g.setBrush(Qt::white);
        g.drawRect(2, 2, 11, 11);
        g.drawLine(5, 8, 10, 8);
        if (plus) g.drawLine(8, 5, 8, 11);
    });
}

QIcon Composed(bool frame, char badge) {
    return Painted([&](QPainter& g) {
        g.setRenderHint(QPainter::Antialiasing, false);
        if (frame) {
            Folder(g);
        } else {
            Sheet(g);
        }
        Badge(g, badge);
    });
}

// An arrow filling the picture: up (dy -1) or down (dy 1), with a bar at its
// head for the moves to the top and the bottom; right (dy 0) for adding.
QIcon Arrow(int dy, bool bar) {
    return Painted([&](QPainter& g) {
        g.setRenderHint(QPainter::Antialiasing);
        const QColor colour = dy == 0 ? QColor(20, 140, 20) : QColor(30, 80, 200);
        g.setPen(Qt::NoPen);
        g.setBrush(colour);
        QPolygonF head;
        if (dy == 0) {
            g.drawRect(QRectF(2, 6, 7, 4));
            head << QPointF(8, 2) << QPointF(15, 8) << QPointF(8, 14);
        } else if (dy < 0) {
            g.drawRect(QRectF(6, 8, 4, 7));
            head << QPointF(2, 9) << QPointF(8, 3) << QPointF(14, 9);
            if (bar) g.drawRect(QRectF(2, 0.5, 12, 2));
        } else {
            g.drawRect(QRectF(6, 1, 4, 7));
            head << QPointF(2, 7) << QPointF(8, 13) << QPointF(14, 7);
            if (bar) g.drawRect(QRectF(2, 13.5, 12, 2));
        }
        g.drawPolygon(head);
    });
}

// A red cross; over the lines of a list for "all".
QIcon Cross(bool all) {
    return Painted([&](QPainter& g) {
        g.setRenderHint(QPainter::Antialiasing);
        if (all) {
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(120, 120, 130));
            for (int y : {2, 6, 10}) g.drawRect(QRectF(1, y, 14, 2.5));
        }
        QPen pen(QColor(200, 30, 30));
        pen.setWidth(2);
        g.setPen(pen);
        const int o = all ? 4 : 3;
        g.drawLine(o, o, 15 - o, 15 - o);
        g.drawLine(15 - o, o, o, 15 - o);
    });
}

// A bent arrow turning back to the left.
QIcon UndoArrow() {
    return Painted([&](QPainter& g) {
        g.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(30, 80, 200));
        pen.setWidth(2);
        g.setPen(pen);
        g.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(5, 6);
        path.lineTo(10, 6);
        path.cubicTo(15, 6, 15, 14, 10, 14);
        path.lineTo(6, 14);
        g.drawPath(path);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(30, 80, 200));
        g.drawPolygon(QPolygonF() << QPointF(1, 6) << QPointF(6, 1.5) << QPointF(6, 10.5));
    });
}

// Lines of a list, each after a coloured mark.
QIcon LegendList() {
    return Painted([&](QPainter& g) {
        g.setRenderHint(QPainter::Antialiasing, false);
        const QColor marks[3] = {QColor(30, 80, 200), QColor(20, 140, 20), QColor(200, 30, 30)};
        for (int i = 0; i < 3; ++i) {
            g.setPen(Qt::NoPen);
            g.setBrush(marks[i]);
            g.drawRect(1, 2 + i * 5, 3, 3);
            g.setPen(QColor(90, 90, 110));
            g.drawLine(6, 3 + i * 5, 14, 3 + i * 5);
        }
    });
}

// A sheet under a magnifying glass.
QIcon Preview() {
    return Painted([&](QPainter& g) {
        Sheet(g);
        g.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(30, 80, 200));
        pen.setWidthF(1.5);
        g.setPen(pen);
        g.setBrush(QColor(255, 255, 255, 180));
        g.drawEllipse(QRectF(6.5, 6.5, 6, 6));
        pen.setWidth(2);
        g.setPen(pen);
        g.drawLine(QPointF(12, 12), QPointF(15, 15));
    });
}

}  // namespace

QIcon ToolIcon(TToolIcon kind) {
    switch (kind) {
    case TToolIcon::Expand: return Boxed(true);
    case TToolIcon::Collapse: return Boxed(false);
    case TToolIcon::AddFrame: return Composed(true, '+');
    case TToolIcon::InsertFrame: return Composed(true, '>');
    case TToolIcon::EditFrame: return Composed(true, 'e');
    case TToolIcon::DelFrame: return Composed(true, 'x');
    case TToolIcon::AddParam: return Composed(false, '+');
    case TToolIcon::EditParam: return Composed(false, 'e');
    case TToolIcon::DelParam: return Composed(false, 'x');
    case TToolIcon::AddObject: return Arrow(0, false);
    case TToolIcon::Undo: return UndoArrow();
    case TToolIcon::DelObject: return Cross(false);
    case TToolIcon::DelAllObjects: return Cross(true);
    case TToolIcon::MoveTop: return Arrow(-1, true);
    case TToolIcon::MoveUp: return Arrow(-1, false);
    case TToolIcon::MoveDown: return Arrow(1, false);
    case TToolIcon::MoveBottom: return Arrow(1, true);
    case TToolIcon::EditObject: return Composed(false, 'e');
    case TToolIcon::ChartLegend: return LegendList();
    case TToolIcon::PrintPreview: return Preview();
    }
    return QIcon();
}

QIcon FrameTreeImage(int imageIndex) {
    // The frame tree shares the meter tree's pictures; only a parameter
    // without an object has one of its own.
    switch (imageIndex) {
    case 5: return Composed(false, 0);
    case 4:
    case 7:
    case 9: return TreeImage(imageIndex);
    default: return QIcon();
    }
}
