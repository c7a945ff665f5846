#pragma once
// The program's shared pictures: the tool buttons of the main window and of
// the dialogs, and the meter tree's node pictures, drawn by the program
// itself (no icon theme needed).

#include <QIcon>
#include <QString>

// A tool picture by name ("folder-new", "meter-edit", "read", "stop", ...);
// an empty icon for a name it does not know.
QIcon ShellIcon(const QString& name);
// The picture of a tree node's picture index (NodeImageIndex); empty for -1.
QIcon TreeImage(int imageIndex);
