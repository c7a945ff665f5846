/*
 * Draws every tool and tree picture in code on a 32-unit grid and hands it out as a QIcon.
 * Drawings maps each picture name to a function that paints with shared shape helpers (Folder,
 * Meter, Page) and corner badges (Plus, Cross, Pencil); Paint renders one such function into an
 * image at twice the grid. ShellIcon looks a name up, paints it on first use and caches the
 * result, and TreeImage turns a tree picture index into a name for ShellIcon.
 */
#include "Shell_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

namespace {

// Every picture is drawn on a 32 x 32 grid and handed to QIcon, which scales
// it to the size asked for.
constexpr int kGrid = 32;

// Shared colours of the folder and meter outlines and fills and of the badges and arrows; pictures
// derive further shades from them with lighter and darker.
const QColor kFolderFill(242, 200, 92);
const QColor kFolderLine(176, 128, 32);
const QColor kMeterFill(226, 230, 236);
const QColor kMeterLine(96, 104, 118);
const QColor kBlue(40, 110, 200);
const QColor kGreen(40, 160, 70);
const QColor kRed(210, 50, 45);
const QColor kOrange(232, 140, 30);

using TDraw = std::function<void(QPainter&)>;

// Renders onto a 64 by 64 transparent image with the painter scaled by 2, so drawings keep 32-grid
// coordinates but give QIcon twice the pixels to scale from.
QIcon Paint(const TDraw& draw) {
    QImage image(kGrid * 2, kGrid * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    draw(p);
    // The painter must end before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

// Round caps and joins, width 2 unless given.
QPen Pen(const QColor& c, qreal w = 2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void Folder(QPainter& p, const QRectF& r) {
    QPainterPath path;
    // The tab spans 40% of the width, 10.4 units for the 26-wide folder, and its slanted right
    // edge drops 3 units to the body's top.
    const qreal tab = r.width() * 0.4;
    path.moveTo(r.left(), r.top() + 3);
    path.lineTo(r.left() + 2, r.top());
    path.lineTo(r.left() + tab, r.top());
    path.lineTo(r.left() + tab + 3, r.top() + 3);
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(kFolderLine, 1.5));
    p.setBrush(kFolderFill);
    p.drawPath(path);
    p.setPen(Pen(kFolderLine.lighter(130), 1));
    p.drawLine(QPointF(r.left() + 1, r.top() + 7), QPointF(r.right() - 1, r.top() + 7));
}

void Meter(QPainter& p, const QRectF& r) {
    p.setPen(Pen(kMeterLine, 1.5));
    p.setBrush(kMeterFill);
    p.drawRoundedRect(r, 3, 3);
    // The display band is inset 3 units and takes 32% of the height: for r = (6, 3, 20, 26) it is
    // 14 by 8.32 at (9, 6).
    const QRectF display(r.left() + 3, r.top() + 3, r.width() - 6, r.height() * 0.32);
    p.setBrush(QColor(60, 70, 60));
    p.setPen(Qt::NoPen);
    p.drawRect(display);
    p.setPen(Pen(QColor(120, 230, 120), 1.5));
    // Four short strokes across the middle of the display, starting 2 units in and spaced a
    // quarter of the width less 4 apart: x = 11, 13.5, 16 and 18.5 for the meter above.
    for (int i = 0; i < 4; ++i) {
        const qreal x = display.left() + 2 + i * (display.width() - 4) / 4;
        p.drawLine(QPointF(x + 1, display.center().y()), QPointF(x + display.width() / 4 - 2, display.center().y()));
    }
    p.setPen(Pen(kMeterLine, 1.5));
    p.setBrush(Qt::white);
    // The dial's diameter is 28% of the height, and it sits centred 3 units above the bottom.
    const qreal d = r.height() * 0.28;
    p.drawEllipse(QRectF(r.center().x() - d / 2, r.bottom() - d - 3, d, d));
}

void Page(QPainter& p, const QRectF& r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    // The upper right corner is cut off by 6 units.
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(kMeterLine, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// Badges in the lower right corner.
void Plus(QPainter& p, const QColor& c = kGreen) {
    // A 15-unit white disc behind a 13-unit coloured one sets the badge apart from the shape under
    // it; together they fill the square from 17 to 32, the grid's lower right corner.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(17, 17, 15, 15));
    p.setBrush(c);
    p.drawEllipse(QRectF(18, 18, 13, 13));
    p.setPen(Pen(Qt::white, 2.2));
    p.drawLine(QPointF(24.5, 20.5), QPointF(24.5, 28.5));
    p.drawLine(QPointF(20.5, 24.5), QPointF(28.5, 24.5));
}

void Cross(QPainter& p) {
    // Same disc pair and corner as Plus, so the two badges cover the same place.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(17, 17, 15, 15));
    p.setBrush(kRed);
    p.drawEllipse(QRectF(18, 18, 13, 13));
    p.setPen(Pen(Qt::white, 2.2));
    p.drawLine(QPointF(21.5, 21.5), QPointF(27.5, 27.5));
    p.drawLine(QPointF(27.5, 21.5), QPointF(21.5, 27.5));
}

void Pencil(QPainter& p) {
    // save and restore keep the translate and rotate from reaching later drawing; the pencil is
    // drawn upright around (24, 24) and turned 45 degrees onto the badge corner.
    p.save();
    p.translate(24, 24);
    p.rotate(45);
    p.setPen(Pen(QColor(80, 60, 30), 1));
    p.setBrush(QColor(250, 210, 80));
    p.drawRect(QRectF(-2.5, -10, 5, 14));
    p.setBrush(QColor(240, 170, 150));
    p.drawRect(QRectF(-2.5, -12, 5, 3));
    QPainterPath tip;
    tip.moveTo(-2.5, 4);
    tip.lineTo(2.5, 4);
    tip.lineTo(0, 9);
    tip.closeSubpath();
    p.setBrush(QColor(230, 200, 160));
    p.drawPath(tip);
    p.restore();
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal width = 3) {
    p.setPen(Pen(c, width));
    p.drawLine(from, to);
    // The line runs from the tip back to the tail, so its angle points back along the shaft; two
    // 7-unit strokes at 35 degrees either side of it form the head at to.
    const QLineF line(to, from);
    QLineF a = line;
    a.setLength(7);
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(7);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void Gear(QPainter& p, QPointF c, qreal r, const QColor& colour) {
    p.save();
    p.translate(c);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Eight teeth, each drawn at the top of the circle of radius r and then turned 45 degrees, go
    // once round; save and restore undo the translate and the rotations.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.2, -r - 2.5, 4.4, 5));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), r, r);
    p.setBrush(Qt::white);
    // The centre hole is 40% of the radius, drawn in white over the body.
    p.drawEllipse(QPointF(0, 0), r * 0.4, r * 0.4);
    p.restore();
}

const std::map<QString, TDraw>& Drawings() {
    // Built once on the first call; a name not in this map gets an empty icon from ShellIcon.
    static const std::map<QString, TDraw> drawings = {
        {"folder", [](QPainter& p) { Folder(p, QRectF(3, 6, 26, 21)); }},
        {"folder-new",
         [](QPainter& p) {
             // With a badge the base shape shrinks and moves to the upper left, leaving the lower
             // right corner to the badge.
             Folder(p, QRectF(1, 4, 24, 19));
             Plus(p);
         }},
        {"folder-insert",
         [](QPainter& p) {
             Folder(p, QRectF(1, 4, 24, 19));
             // A smaller second folder overlaps the first in the lower right.
             Folder(p, QRectF(14, 16, 17, 13));
         }},
        {"folder-edit",
         [](QPainter& p) {
             Folder(p, QRectF(1, 4, 24, 19));
             Pencil(p);
         }},
        {"folder-delete",
         [](QPainter& p) {
             Folder(p, QRectF(1, 4, 24, 19));
             Cross(p);
         }},
        {"meter", [](QPainter& p) { Meter(p, QRectF(6, 3, 20, 26)); }},
        {"meter-new",
         [](QPainter& p) {
             Meter(p, QRectF(3, 1, 19, 25));
             Plus(p);
         }},
        {"meter-edit",
         [](QPainter& p) {
             Meter(p, QRectF(3, 1, 19, 25));
             Pencil(p);
         }},
        {"meter-delete",
         [](QPainter& p) {
             Meter(p, QRectF(3, 1, 19, 25));
             Cross(p);
         }},
        {"connect",
         [](QPainter& p) {
             // Two stubs at opposite corners and, between them, two rounded blocks joined by two
             // short bars, the blocks and bars turned -45 degrees around the centre.
             p.setPen(Pen(kMeterLine, 3));
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(3, 29), QPointF(10, 22));
             p.drawLine(QPointF(22, 10), QPointF(29, 3));
             p.setBrush(kGreen);
             p.setPen(Pen(kGreen.darker(140), 1.5));
             p.save();
             p.translate(16, 16);
             p.rotate(-45);
             p.drawRoundedRect(QRectF(-11, -6, 9, 12), 2, 2);
             p.drawRoundedRect(QRectF(2, -6, 9, 12), 2, 2);
             p.setPen(Pen(kMeterLine, 2));
             p.drawLine(QPointF(-2, -3), QPointF(2, -3));
             p.drawLine(QPointF(-2, 3), QPointF(2, 3));
             p.restore();
         }},
        {"read",
         [](QPainter& p) {
             Meter(p, QRectF(2, 2, 14, 18));
             Arrow(p, QPointF(18, 10), QPointF(25, 27), kBlue);
         }},
        {"read-cycle",
         [](QPainter& p) {
             p.setPen(Pen(kBlue, 3));
             p.setBrush(Qt::NoBrush);
             // drawArc takes angles in sixteenths of a degree: the arc starts at 60 degrees and
             // runs 280, leaving an 80-degree gap at the upper right where the arrow head sits.
             p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
             Arrow(p, QPointF(24, 6), QPointF(24.5, 12.5), kBlue, 3);
             p.setPen(Pen(kBlue, 3));
             p.drawLine(QPointF(24.5, 12.5), QPointF(18.5, 12));
         }},
        {"write",
         [](QPainter& p) {
             Meter(p, QRectF(16, 2, 14, 18));
             Arrow(p, QPointF(7, 27), QPointF(14, 10), kRed);
         }},
        {"param", [](QPainter& p) { Gear(p, QPointF(16, 16), 9, QColor(110, 118, 130)); }},
        {"stop",
         [](QPainter& p) {
             QPolygonF octagon;
             for (int i = 0; i < 8; ++i) {
                 // Each vertex lies 13 units from the centre; starting at 112.5 degrees and
                 // stepping 45 puts one edge flat along the top.
                 QLineF l(QPointF(16, 16), QPointF(16, 3));
                 l.setAngle(90 + 22.5 + i * 45);
                 octagon << l.p2();
             }
             p.setPen(Pen(kRed.darker(130), 1.5));
             p.setBrush(kRed);
             p.drawPolygon(octagon);
             p.setPen(Pen(Qt::white, 3));
             p.drawLine(QPointF(11, 16), QPointF(21, 16));
         }},
        {"save-cfg",
         [](QPainter& p) {
             p.setPen(Pen(QColor(30, 50, 110), 1.5));
             p.setBrush(QColor(60, 90, 170));
             p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
             p.setBrush(Qt::white);
             p.setPen(Qt::NoPen);
             p.drawRect(QRectF(8, 5, 16, 9));
             p.setBrush(QColor(200, 205, 215));
             p.drawRect(QRectF(10, 19, 12, 9));
         }},
        {"load-cfg",
         [](QPainter& p) {
             Folder(p, QRectF(2, 8, 24, 20));
             Arrow(p, QPointF(24, 27), QPointF(24, 10), kBlue);
         }},
        {"save-txt",
         [](QPainter& p) {
             Page(p, QRectF(6, 3, 20, 26));
             p.setPen(Pen(kMeterLine, 1.5));
             for (int i = 0; i < 5; ++i) p.drawLine(QPointF(10, 11 + i * 3.5), QPointF(i % 2 ? 19 : 22, 11 + i * 3.5));
         }},
        {"save-xls",
         [](QPainter& p) {
             Page(p, QRectF(6, 3, 20, 26));
             p.setPen(Pen(kGreen, 1.2));
             for (int i = 0; i < 4; ++i) p.drawLine(QPointF(9, 11 + i * 4.5), QPointF(23, 11 + i * 4.5));
             for (int i = 0; i < 3; ++i) p.drawLine(QPointF(9 + i * 7, 11), QPointF(9 + i * 7, 24.5));
         }},
        {"graph",
         [](QPainter& p) {
             p.setPen(Pen(kMeterLine, 2));
             p.drawLine(QPointF(5, 4), QPointF(5, 27));
             p.drawLine(QPointF(5, 27), QPointF(29, 27));
             p.setPen(Pen(kBlue, 2.5));
             QPolygonF line;
             line << QPointF(7, 22) << QPointF(12, 15) << QPointF(17, 19) << QPointF(22, 9) << QPointF(28, 12);
             p.drawPolyline(line);
         }},
        {"print",
         [](QPainter& p) {
             p.setPen(Pen(kMeterLine, 1.5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(9, 3, 14, 10));
             p.setBrush(kMeterFill);
             p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(9, 19, 14, 10));
         }},
        {"expand",
         [](QPainter& p) {
             p.setPen(Pen(kMeterLine, 1.5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(6, 6, 20, 20));
             p.setPen(Pen(kBlue, 2.5));
             p.drawLine(QPointF(16, 10), QPointF(16, 22));
             p.drawLine(QPointF(10, 16), QPointF(22, 16));
         }},
        {"collapse",
         [](QPainter& p) {
             p.setPen(Pen(kMeterLine, 1.5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(6, 6, 20, 20));
             p.setPen(Pen(kBlue, 2.5));
             p.drawLine(QPointF(10, 16), QPointF(22, 16));
         }},
        {"about",
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             p.drawEllipse(QRectF(3, 3, 26, 26));
             p.setBrush(Qt::white);
             // A dot over a rounded bar, both 4 units wide and centred on x = 16.
             p.drawEllipse(QRectF(14, 7.5, 4, 4));
             p.drawRoundedRect(QRectF(14, 13.5, 4, 11), 1, 1);
         }},
        {"exit",
         [](QPainter& p) {
             p.setPen(Pen(kMeterLine, 2));
             p.setBrush(kMeterFill);
             p.drawRect(QRectF(4, 3, 14, 26));
             Arrow(p, QPointF(13, 16), QPointF(29, 16), kRed);
         }},
        {"object-list",
         [](QPainter& p) {
             Page(p, QRectF(5, 3, 22, 26));
             p.setPen(Pen(kBlue, 2));
             for (int i = 0; i < 4; ++i) {
                 // A dot and a line for each row, rows 4.5 units apart.
                 p.drawPoint(QPointF(10, 10 + i * 4.5));
                 p.drawLine(QPointF(13, 10 + i * 4.5), QPointF(22, 10 + i * 4.5));
             }
         }},
        {"object",
         [](QPainter& p) {
             QPolygonF top, left, right;
             // Three faces of a box meeting at (16, 16); each face takes a different shade of
             // kBlue.
             top << QPointF(16, 4) << QPointF(28, 10) << QPointF(16, 16) << QPointF(4, 10);
             left << QPointF(4, 10) << QPointF(16, 16) << QPointF(16, 29) << QPointF(4, 23);
             right << QPointF(16, 16) << QPointF(28, 10) << QPointF(28, 23) << QPointF(16, 29);
             p.setPen(Pen(kBlue.darker(140), 1.2));
             p.setBrush(kBlue.lighter(150));
             p.drawPolygon(top);
             p.setBrush(kBlue);
             p.drawPolygon(left);
             p.setBrush(kBlue.darker(120));
             p.drawPolygon(right);
         }},
        {"frame",
         [](QPainter& p) {
             Page(p, QRectF(5, 3, 22, 26));
             p.setPen(Pen(kOrange, 1.5));
             for (int i = 0; i < 4; ++i) p.drawLine(QPointF(9, 10 + i * 4.5), QPointF(23, 10 + i * 4.5));
             p.drawLine(QPointF(14, 9), QPointF(14, 24));
         }},
        {"attributes",
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             // attributes and methods draw the same three bars; only the colour differs.
             for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(5, 6 + i * 8, 22, 5), 2, 2);
         }},
        {"attribute",
         [](QPainter& p) {
             p.setPen(Pen(kGreen.darker(140), 1.5));
             p.setBrush(kGreen);
             p.drawEllipse(QRectF(9, 9, 14, 14));
         }},
        {"methods",
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kOrange);
             for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(5, 6 + i * 8, 22, 5), 2, 2);
         }},
        {"method",
         [](QPainter& p) {
             QPolygonF d;
             d << QPointF(16, 7) << QPointF(25, 16) << QPointF(16, 25) << QPointF(7, 16);
             p.setPen(Pen(kOrange.darker(140), 1.5));
             p.setBrush(kOrange);
             p.drawPolygon(d);
         }},
    };
    return drawings;
}

}  // namespace

QIcon ShellIcon(const QString& name) {
    // Caches every name asked for, unknown names included as empty icons, so each picture is
    // painted at most once while the program runs.
    static std::map<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    const auto& drawings = Drawings();
    auto d = drawings.find(name);
    QIcon icon = d == drawings.end() ? QIcon() : Paint(d->second);
    cache.emplace(name, icon);
    return icon;
}

QIcon TreeImage(int imageIndex) {
    // Indexes follow the tree's picture numbers; index 5 has no picture.
    static const char* const names[] = {"folder", "meter",      "object-list", "object",  "frame",
                                        "",       "attributes", "attribute",   "methods", "method"};
    // An index out of range, -1 included, or one with an empty name gives an empty icon.
    if (imageIndex < 0 || imageIndex >= static_cast<int>(std::size(names)) || !*names[imageIndex]) return QIcon();
    return ShellIcon(names[imageIndex]);
}
