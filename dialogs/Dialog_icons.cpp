// Painted pictures of the dialogs (see Dialog_icons.h).
#include "Dialog_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 16;

QPixmap Blank() {
    QPixmap p(kSize, kSize);
    p.fill(Qt::transparent);
    return p;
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
    QPixmap p = Blank();
    QPainter g(&p);
    g.setPen(QColor(80, 80, 80));
    g.setBrush(Qt::white);
    g.drawRect(2, 2, 11, 11);
    g.drawLine(5, 8, 10, 8);
    if (plus) g.drawLine(8, 5, 8, 11);
    return QIcon(p);
}

QIcon Composed(bool frame, char badge) {
    QPixmap p = Blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing, false);
    if (frame) {
        Folder(g);
    } else {
        Sheet(g);
    }
    Badge(g, badge);
    return QIcon(p);
}

QIcon Letter(const QColor& colour, const QString& letter) {
    QPixmap p = Blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawEllipse(1, 1, 14, 14);
    QFont f = g.font();
    f.setPixelSize(10);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, letter);
    return QIcon(p);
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
    }
    return QIcon();
}

QIcon TreeImage(int imageIndex) {
    // Made on each call: no picture may outlive the application object.
    switch (imageIndex) {
    case 4: return Composed(true, 0);
    case 5: return Composed(false, 0);
    case 7: return Letter(QColor(40, 110, 200), QStringLiteral("A"));
    case 9: return Letter(QColor(220, 120, 20), QStringLiteral("M"));
    default: return QIcon();
    }
}
