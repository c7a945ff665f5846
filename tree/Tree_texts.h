#pragma once
// Texts of the meter tree's files that have no entry in the table of default
// texts: looked up in the active language like the others, with the English
// default given here.

#include <string>
#include <string_view>

#include "Language.h"

// A text of the main window's table (keys "MainForm/...") in the active
// language, else the default.
inline std::string ShellText(std::string_view key, std::string_view def) {
    return gLanguage ? gLanguage->GetText(key, def) : std::string(def);
}

// A meter file name in meters.xml that is not a plain name inside the meters folder.
inline std::string BadMeterFileNameText() {
    return ShellText("MainForm/BadMeterFileNameText", "Meter file name not allowed");
}
// A meter file that meters.xml names a second time.
inline std::string DuplicateMeterFileText() {
    return ShellText("MainForm/DuplicateMeterFileText", "Meter file already in the tree");
}
// Folders or frames nested deeper than the program reads.
inline std::string TooDeepText() { return ShellText("MainForm/TooDeepText", "XML file nested too deeply"); }
// A number in a meter file's settings that the field's editor could not have stored.
inline std::string BadSettingValueText() {
    return ShellText("MainForm/BadSettingValueText", "XML file value out of range");
}
// A file that was not read in whole, kept under another name before it is replaced.
inline std::string KeptFileText() {
    return ShellText("MainForm/KeptFileText", "File not read in whole kept as");
}
