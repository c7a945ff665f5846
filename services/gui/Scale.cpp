#include "Scale.h"

#include <QFont>
#include <QWidget>

int NormalizeScale(int scalePercent) {
    for (int v : kScaleValues)
        if (v == scalePercent) return v;
    return 100;
}

int ScaledSize(int designSize, int scalePercent) {
    const long long s = NormalizeScale(scalePercent);
    return static_cast<int>(static_cast<long long>(designSize) * 100 / s);
}

double ScaleFactor(int scalePercent) { return 100.0 / NormalizeScale(scalePercent); }

void ScaleFont(QFont& font, int scalePercent) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * ScaleFactor(scalePercent));
    else if (font.pixelSize() > 0)
        font.setPixelSize(ScaledSize(font.pixelSize(), scalePercent));
}

void ApplyScale(QWidget* widget, int scalePercent) {
    if (!widget || NormalizeScale(scalePercent) == 100) return;
    QFont f = widget->font();
    ScaleFont(f, scalePercent);
    widget->setFont(f);
    const QSize min = widget->minimumSize();
    if (min.width() > 0 || min.height() > 0)
        widget->setMinimumSize(ScaledSize(min.width(), scalePercent), ScaledSize(min.height(), scalePercent));
    const QSize max = widget->maximumSize();
    if (max.width() < QWIDGETSIZE_MAX || max.height() < QWIDGETSIZE_MAX)
        widget->setMaximumSize(max.width() < QWIDGETSIZE_MAX ? ScaledSize(max.width(), scalePercent) : QWIDGETSIZE_MAX,
                               max.height() < QWIDGETSIZE_MAX ? ScaledSize(max.height(), scalePercent) : QWIDGETSIZE_MAX);
    widget->resize(ScaledSize(widget->width(), scalePercent), ScaledSize(widget->height(), scalePercent));
}
