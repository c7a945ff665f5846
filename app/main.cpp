// ulvet-dlms: the workbench for DLMS/COSEM meters.
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "Application.h"
#include "Main.h"
#include "Meter_pages.h"

int main(int argc, char** argv) {
    TWorkbenchApplication app(argc, argv);
    RegisterMeterPages();
    try {
        TMainForm window;
        window.ShowAsStored();
        return app.exec();
    } catch (const std::exception& e) {
        // The window could not start (a settings file that is not the program's).
        std::fprintf(stderr, "ulvet-dlms: %s\n", e.what());
        QMessageBox::critical(nullptr, QStringLiteral("ulvet-dlms"), QString::fromUtf8(e.what()));
        return 1;
    }
}
