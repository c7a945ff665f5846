// ulvet-dlms: the workbench for DLMS/COSEM meters.
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "Application.h"
#include "Frame_profile.h"
#include "Frame_tarifs.h"
#include "Frame_user.h"
#include "Main.h"
#include "Meter_pages.h"

namespace {

// Every page registers its maker with the page factory before the main
// window is built: the frame pages, the load-profile page, the tariff pages,
// then the meter, object-list and object pages.
void RegisterPages() {
    RegisterUserFramePages();
    RegisterProfileFramePage();
    RegisterTariffPages();
    RegisterMeterPages();
}

}  // namespace

int main(int argc, char** argv) {
    TWorkbenchApplication app(argc, argv);
    RegisterPages();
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
