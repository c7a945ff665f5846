#pragma once
// Texts of the main window that have no entry in the table of default texts
// (ShellText, Tree_texts.h, looks them up).

#include "Tree_texts.h"

// Where the log dropped its oldest lines to stay within its memory.
inline std::string LogDroppedText() {
    return ShellText("MainForm/LogDroppedText", "Earlier log lines dropped");
}
