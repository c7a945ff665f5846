#pragma once
// The program's version information as the window shows it, all from the
// build: the description, the version and the date of the build.
const char* GuiVersionString();
// "Workbench for DLMS/COSEM electricity meters".
const char* GuiDescription();
// The date of the build, as "Apr 28 2026".
const char* GuiBuildDate();
