// The version texts of the window (about box, settings file, reports).
#include "Gui_version.h"

#include "Version.h"

const char* GuiVersionString() { return ULVET_VERSION_STRING; }
