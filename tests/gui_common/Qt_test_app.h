#pragma once
// The one QApplication of a window test executable, created on first use on
// the test's (main) thread and kept until the process ends. Tests run with
// QT_QPA_PLATFORM=offscreen (set by CTest).
#include <QApplication>

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "ulvet-dlms-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
