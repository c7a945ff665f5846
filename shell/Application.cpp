/*
 * Sets up the application and routes every event through one guarded dispatch. The constructor
 * registers the interface classes and takes the system locale's decimal separator. notify turns a
 * vertical wheel turn into one Up or Down key press and release sent to the widget under the
 * mouse, or to its scroll area. Any exception thrown while an event is handled goes to the main
 * window's AppException and does not leave the event loop.
 */
#include "Application.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLocale>
#include <QWheelEvent>

#include "Dlms_class_registry.h"
#include "Logical_name.h"
#include "Main.h"

void SetDecimalSeparatorFrom(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    // A separator longer than one UTF-16 unit is ignored, so the current separator stays.
    if (point.size() == 1) SetDecimalSeparator(point.at(0).unicode());
}

// For example, a y delta of 120 gives Key_Up and -120 gives Key_Down. A purely horizontal turn has
// y 0 and gives 0, so that wheel event is handled normally.
int WheelKey(int angleDeltaY) { return angleDeltaY > 0 ? Qt::Key_Up : angleDeltaY < 0 ? Qt::Key_Down : 0; }

bool WheelAsKeys(QObject* receiver, QWheelEvent* event) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return false;
    const int key = WheelKey(event->angleDelta().y());
    if (key == 0) return false;
    // A scroll area's viewport gets the wheel; the area handles the keys.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
        widget = area;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
    return true;
}

TWorkbenchApplication::TWorkbenchApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("ulvet-dlms"));
    RegisterInterfaceClasses();
    SetDecimalSeparatorFrom(QLocale::system());
}

bool TWorkbenchApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // A wheel event that was turned into keys never reaches QApplication::notify, so the
        // widget does not also scroll by the wheel.
        if (event->type() == QEvent::Wheel && WheelAsKeys(receiver, static_cast<QWheelEvent*>(event))) return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (MainForm) MainForm->AppException(e.what());
    } catch (...) {
        if (MainForm) MainForm->AppException("Undefined exception");
    }
    // After an exception the event counts as unhandled. Without a main window the exception is
    // dropped with no report.
    return false;
}
