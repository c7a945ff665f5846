#pragma once
// Small pictures of the dialogs, painted at run time: the tool buttons of the
// frame tree and the pictures of its rows (frame, parameter without object,
// attribute, method).

#include <QIcon>

enum class TToolIcon { Expand, Collapse, AddFrame, InsertFrame, EditFrame, DelFrame, AddParam, EditParam, DelParam };

QIcon ToolIcon(TToolIcon kind);
// The picture of a frame-tree image index (4 frame, 5 parameter without
// object, 7 attribute, 9 method); a null icon for any other.
QIcon TreeImage(int imageIndex);
