#pragma once
// Small pictures of the dialogs, painted at run time: the tool buttons of the
// frame tree, of the capture-object lists and of the chart window, and the pictures of the frame
// tree's rows (frame, parameter without object, attribute, method).

#include <QIcon>

enum class TToolIcon {
    Expand, Collapse, AddFrame, InsertFrame, EditFrame, DelFrame, AddParam, EditParam, DelParam,
    // the capture-object lists
    AddObject, Undo, DelObject, DelAllObjects, MoveTop, MoveUp, MoveDown, MoveBottom, EditObject,
    // the chart window (its save and print buttons show the main window's pictures)
    ChartLegend, PrintPreview
};

QIcon ToolIcon(TToolIcon kind);
// The picture of a frame-tree image index (4 frame, 5 parameter without
// object, 7 attribute, 9 method); a null icon for any other.
QIcon FrameTreeImage(int imageIndex);
