#pragma once
// The program version as the window shows it.
const char* GuiVersionString();
