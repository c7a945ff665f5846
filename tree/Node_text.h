#pragma once
// What the meter tree shows for a node: its text and its picture. Plain
// functions of the node's record.

#include <string>

struct TMeterNodeData;

// The node's text: a folder's title, a meter's profile name, "Objects" for
// an object list, an object's logical name, "1 logical_name [r-]" for an
// attribute, "1 reset [x]" for a method, a frame's title; fallback texts
// ("?PFL?", "?OBJ?", ...) where the record lacks what the kind needs.
std::string NodeText(const TMeterNodeData* data);

// Picture index of the node (-1: none): 0 folder, 1 meter, 2 object list,
// 3 object, 4 frame, 6 attribute group, 7 attribute, 8 method group, 9 method.
int NodeImageIndex(const TMeterNodeData* data);
