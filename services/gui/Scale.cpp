/*
 * Turns design sizes into sizes at the chosen scale value: each size is multiplied by 100 and
 * divided by the normalized value, so smaller values give larger widgets. ApplyScale scales a
 * widget once; TScaleRules reruns its kept functions at every new scale.
 */
#include "Scale.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFont>
#include <QSpacerItem>
#include <QWidget>

int NormalizeScale(int scalePercent) {
    for (int v : kScaleValues)
        if (v == scalePercent) return v;
    return 100;
}

int ScaledSize(int designSize, int scalePercent) {
    // Widened to long long so designSize * 100 cannot overflow int; division truncates toward
    // zero, so 25 at scale 60 gives 41 and -25 gives -41.
    const long long s = NormalizeScale(scalePercent);
    return static_cast<int>(static_cast<long long>(designSize) * 100 / s);
}

double ScaleFactor(int scalePercent) { return 100.0 / NormalizeScale(scalePercent); }

void ScaleFont(QFont& font, int scalePercent) {
    // Qt gives pointSizeF -1 for a font sized in pixels, so the pixel branch runs only for such
    // fonts.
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
    // A side at QWIDGETSIZE_MAX means no limit and is kept as it is; only a bounded side is
    // scaled.
    if (max.width() < QWIDGETSIZE_MAX || max.height() < QWIDGETSIZE_MAX)
        widget->setMaximumSize(max.width() < QWIDGETSIZE_MAX ? ScaledSize(max.width(), scalePercent) : QWIDGETSIZE_MAX,
                               max.height() < QWIDGETSIZE_MAX ? ScaledSize(max.height(), scalePercent) : QWIDGETSIZE_MAX);
    widget->resize(ScaledSize(widget->width(), scalePercent), ScaledSize(widget->height(), scalePercent));
}

QFont ScaledAppFont(const QWidget* widget, int scalePercent) {
    QFont f = widget ? QApplication::font(widget) : QApplication::font();
    ScaleFont(f, scalePercent);
    return f;
}

void TScaleRules::Add(int scalePercent, TRule rule) {
    // An empty rule is dropped; a kept rule has already run once at the current scale.
    if (!rule) return;
    rule(NormalizeScale(scalePercent));
    rules_.push_back(std::move(rule));
}

void TScaleRules::Apply(int scalePercent) const {
    const int s = NormalizeScale(scalePercent);
    for (const TRule& rule : rules_) rule(s);
}

QSpacerItem* AddScaledSpacing(TScaleRules& rules, int scalePercent, QBoxLayout* layout, int designSize) {
    auto* gap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addItem(gap);
    const bool horizontal = layout->direction() == QBoxLayout::LeftToRight || layout->direction() == QBoxLayout::RightToLeft;
    // The rule keeps raw pointers to gap and layout, so it must not run after the layout is gone;
    // the orientation is fixed when the gap is made, and invalidate makes the layout take the new
    // gap size.
    rules.Add(scalePercent, [gap, layout, horizontal, designSize](int s) {
        const int size = ScaledSize(designSize, s);
        if (horizontal)
            gap->changeSize(size, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        else
            gap->changeSize(0, size, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout->invalidate();
    });
    return gap;
}
