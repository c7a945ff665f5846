#pragma once
// The user interface scale. The main window's scale value S is one of 100,
// 90, 80, 70 or 60; every page and dialog is drawn at 100 / S times its
// design size (100 is the design size, 60 the largest). Qt cannot rescale a
// built widget in place, so each widget applies the factor once, when it is
// built: fonts, fixed sizes and the initial size all go through ScaledSize.

class QWidget;
class QFont;

// The five scale values in menu order.
constexpr int kScaleValues[5] = {100, 90, 80, 70, 60};

// A value that is not one of kScaleValues becomes 100.
int NormalizeScale(int scalePercent);

// A design size in pixels (or points) at scale S: size * 100 / S, rounded
// towards zero; negative sizes keep their sign.
int ScaledSize(int designSize, int scalePercent);

// The factor 100 / S as a real number (1.0 at 100, 5/3 at 60).
double ScaleFactor(int scalePercent);

// Scales a font's point or pixel size by 100 / S.
void ScaleFont(QFont& font, int scalePercent);

// Scales a freshly built widget: its font, its fixed or minimum sizes and its
// current size. Children take the parent's scaled font through Qt's font
// propagation unless they set their own; call it once, after the widget's
// children are built and before it is shown.
void ApplyScale(QWidget* widget, int scalePercent);
