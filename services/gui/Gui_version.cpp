// The version texts of the window (about box, settings file, reports).
#include "Gui_version.h"

#include "Build_date.h"
#include "Version.h"

const char* GuiVersionString() { return ULVET_VERSION_STRING; }
const char* GuiDescription() { return ULVET_DESCRIPTION; }
const char* GuiBuildDate() { return ULVET_BUILD_DATE; }
