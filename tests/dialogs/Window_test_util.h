#pragma once
// Shows a window of a dialog test and waits until it is on screen, with the
// events its showing posted handled.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

inline void ShowAndWait(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
}
