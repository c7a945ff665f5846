/*
 * Tests the scale values: only 100, 90, 80, 70 and 60 are kept, any other becomes 100, and a size
 * is multiplied by 100 / scale with the fraction cut off. ApplyScale enlarges a widget's font,
 * size and minimum size once. TScaleRules runs each rule as soon as it is added and again with the
 * normalized value on every Apply, so sizes built from ScaledSize follow later changes of the
 * scale.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QWidget>

#include "Qt_test_app.h"
#include "Scale.h"

TEST(Scale, UnknownValuesBecomeTheDesignSize) {
    struct Case { int in, out; } cases[] = {{100, 100}, {90, 90}, {80, 80}, {70, 70}, {60, 60},
                                            {101, 100}, {0, 100}, {-60, 100}, {50, 100}, {75, 100}};
    for (auto c : cases) EXPECT_EQ(NormalizeScale(c.in), c.out) << c.in;
}

TEST(Scale, SizesGrowAsTheValueFalls) {
    // 16 * 100 / 90 = 17.8 gives 17, and -10 * 100 / 80 = -12.5 gives -12, so the fraction is cut
    // toward zero; 55 is not a known value and leaves 16 as it is.
    struct Case { int size, scale, out; } cases[] = {
        {16, 100, 16}, {16, 90, 17}, {16, 80, 20}, {16, 70, 22}, {16, 60, 26},
        {20, 60, 33}, {-10, 80, -12}, {0, 60, 0}, {16, 55, 16}};
    for (auto c : cases) EXPECT_EQ(ScaledSize(c.size, c.scale), c.out) << c.size << "@" << c.scale;
    EXPECT_DOUBLE_EQ(ScaleFactor(60), 100.0 / 60);
    EXPECT_DOUBLE_EQ(ScaleFactor(123), 1.0);
}

TEST(Scale, AWidgetIsScaledOnceWithItsFont) {
    TestApp();
    QWidget w;
    QFont f = w.font();
    f.setPointSizeF(9);
    w.setFont(f);
    w.resize(300, 120);
    w.setMinimumSize(60, 30);
    ApplyScale(&w, 60);
    EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 15);
    EXPECT_EQ(w.size(), QSize(500, 200));
    EXPECT_EQ(w.minimumSize(), QSize(100, 50));
    // A second call, even back to 100, does not change the size again.
    ApplyScale(&w, 100);
    EXPECT_EQ(w.size(), QSize(500, 200));
}

TEST(Scale, RulesRunWhenAddedAndAgainForEveryNewScale) {
    TestApp();
    QWidget w;
    auto* row = new QHBoxLayout(&w);
    TScaleRules rules;
    std::vector<int> seen;
    rules.Add(80, [&](int s) { seen.push_back(s); });
    rules.Add(80, [&](int s) { w.setFixedHeight(ScaledSize(20, s)); });
    QSpacerItem* gap = AddScaledSpacing(rules, 80, row, 16);
    rules.Add(80, nullptr);  // nothing to run
    EXPECT_EQ(seen, std::vector<int>{80});
    EXPECT_EQ(w.height(), 25);
    EXPECT_EQ(gap->sizeHint().width(), 20);
    // Every value the menu offers, and back: the same sizes as built there.
    struct Case { int scale, height, gap; } cases[] = {{60, 33, 26}, {70, 28, 22}, {90, 22, 17}, {100, 20, 16}, {75, 20, 16}};
    for (auto c : cases) {
        rules.Apply(c.scale);
        EXPECT_EQ(w.minimumHeight(), c.height) << c.scale;
        EXPECT_EQ(w.maximumHeight(), c.height) << c.scale;
        EXPECT_EQ(gap->sizeHint().width(), c.gap) << c.scale;
    }
    // 75 is not a menu value, so the rules receive it as 100.
    EXPECT_EQ(seen, (std::vector<int>{80, 60, 70, 90, 100, 100}));
    // A font of a widget's own: the application's, scaled once.
    QFont app = QApplication::font();
    EXPECT_DOUBLE_EQ(ScaledAppFont(&w, 60).pointSizeF(), app.pointSizeF() * 100 / 60);
}
