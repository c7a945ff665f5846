#pragma once
// The user interface scale. The main window's scale value S is one of 100,
// 90, 80, 70 or 60; every page and dialog is drawn at 100 / S times its
// design size (100 is the design size, 60 the largest). Fonts, fixed sizes
// and the initial size all go through ScaledSize.
//
// A dialog applies the factor once, when it is built (ApplyScale). Pages and
// windows that stay while the user chooses another scale keep their scaled
// settings as rules (TScaleRules): each rule sets one thing from the scale,
// runs when the widget is built and again for every new scale, so that a
// page rescaled while it exists looks as one built at the new scale.

#include <functional>
#include <vector>

class QBoxLayout;
class QWidget;
class QFont;
class QSpacerItem;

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

// The font of a widget class as the application gives it, scaled: for
// widgets that set a font of their own (they do not follow their window's
// font, which is scaled already).
QFont ScaledAppFont(const QWidget* widget, int scalePercent);

class TScaleRules {
public:
    using TRule = std::function<void(int scalePercent)>;
    // Runs rule at scalePercent now and keeps it.
    void Add(int scalePercent, TRule rule);
    // Runs every rule at a new scale, in the order they were added.
    void Apply(int scalePercent) const;
    bool Empty() const { return rules_.empty(); }

private:
    std::vector<TRule> rules_;
};

// A fixed gap of designSize pixels at the end of a box layout, sized by a
// rule.
QSpacerItem* AddScaledSpacing(TScaleRules& rules, int scalePercent, QBoxLayout* layout, int designSize);

// What can take a new scale while it exists: pages and open windows.
class TScalable {
public:
    virtual ~TScalable() = default;
    virtual void SetScale(int scalePercent) = 0;
};
