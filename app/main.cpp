// ulvet-dlms: the workbench for DLMS/COSEM meters.
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "Application.h"
#include "Dlms_class_registry.h"
#include "Logical_name.h"
#include "Main.h"

int main(int argc, char** argv) {
    TWorkbenchApplication app(argc, argv);
    QCoreApplication::setApplicationName("ulvet-dlms");
    RegisterInterfaceClasses();
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1) SetDecimalSeparator(point.at(0).unicode());
    try {
        TMainForm window;
        window.ShowAsStored();
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ulvet-dlms: %s\n", e.what());
        QMessageBox::critical(nullptr, "ulvet-dlms", QString::fromUtf8(e.what()));
        return 1;
    }
}
