#pragma once
// Where the program keeps its files.

#include <string>

// The program folder: the folder of the executable, or the value of the
// environment variable ULVET_DLMS_HOME when it is set and not empty. Ends
// without a slash.
std::string ProgramFolder();

// Joins a folder and a name with one slash.
std::string JoinPath(const std::string& folder, const std::string& name);
