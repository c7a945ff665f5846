// The about box's texts (see About_texts.h).
#include "About_texts.h"

#include "Dialog_texts.h"
#include "Gui_version.h"

TProgramVersionInfo ProgramVersionInfo() { return {GuiDescription(), GuiVersionString(), GuiBuildDate()}; }

TAboutTexts AboutTexts(const TProgramVersionInfo& info) {
    TAboutTexts t;
    t.Caption = DlgText("MainForm/AboutMenuCaption");
    t.OkText = DlgText("Common/BtnOKText");
    // An empty description leaves the product-name placeholder.
    t.ProductName = info.FileDescription.empty() ? kProductNamePlaceholder : info.FileDescription;
    // Without a version the build date is dropped as well, so a date is never shown on its own.
    if (info.FileVersion.empty()) {
        t.Version = kVersionPlaceholder;
    } else {
        t.Version = DlgText("Common/VersionText") + " " + info.FileVersion;
        // The build date is appended after two spaces, in parentheses.
        if (!info.BuildDate.empty()) t.Version += "  (build on " + info.BuildDate + ")";
    }
    t.Notice = "Copyright \xC2\xA9 the ulvet-dlms developers";
    t.Url = kMakerUrl;
    return t;
}
