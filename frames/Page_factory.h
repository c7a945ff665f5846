#pragma once
// Which page class shows which node: the pages register a maker for a node
// kind (meter, object list, each frame type) or, for object nodes, for an
// interface class (-1: every class without a page of its own). The main
// window makes a page with a maker when a node first needs one: one shared
// page for meters, one for object lists without a page of their own and one
// per object class, a page of its own for every frame node. A kind without
// a maker shows the empty panel.

#include <functional>

class QWidget;
class TBaseFrame;

using TPageMaker = std::function<TBaseFrame*(QWidget* owner, int scale)>;

void RegisterNodePage(int kind, TPageMaker maker);
void RegisterObjectPage(int classId, TPageMaker maker);
// Removes every maker (tests).
void ClearPageMakers();

// The maker of a kind / of an object class (the class's own, else the one
// for every class); empty when none.
TPageMaker NodePageMaker(int kind);
TPageMaker ObjectPageMaker(int classId);
// Whether the class has a page maker of its own.
bool HasOwnObjectPage(int classId);
