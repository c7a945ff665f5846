#pragma once
// The workbench's application object. It gives the main window the two
// application-wide hooks the window relies on: an exception that escapes an
// event handler is counted by the main window (and logged when exception
// tracing is on) instead of ending the program, and a turn of the mouse
// wheel acts on the control under the mouse as one Up or Down key press.

#include <QApplication>

class QLocale;
class QWheelEvent;

class TWorkbenchApplication : public QApplication {
    Q_OBJECT
public:
    // Also registers the interface classes with the object factory and takes
    // the decimal separator from the system locale.
    TWorkbenchApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Values are shown with the decimal separator of this locale.
void SetDecimalSeparatorFrom(const QLocale& locale);

// The key a wheel turn stands for: Qt::Key_Up for a turn away from the user,
// Qt::Key_Down towards, 0 for none (no vertical turn).
int WheelKey(int angleDeltaY);
// Sends a wheel event to the control under the mouse as a key press; true
// when the wheel event is consumed.
bool WheelAsKeys(QObject* receiver, QWheelEvent* event);
