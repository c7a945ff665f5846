// The registry of page makers.

#include "Page_factory.h"

#include <map>

namespace {
// Built on first call, so the maps exist whichever register or lookup comes first.
std::map<int, TPageMaker>& NodeMakers() {
    static std::map<int, TPageMaker> makers;
    return makers;
}
std::map<int, TPageMaker>& ObjectMakers() {
    static std::map<int, TPageMaker> makers;
    return makers;
}
}  // namespace

// A second maker for the same kind replaces the first.
void RegisterNodePage(int kind, TPageMaker maker) { NodeMakers()[kind] = std::move(maker); }

void RegisterObjectPage(int classId, TPageMaker maker) { ObjectMakers()[classId] = std::move(maker); }

void ClearPageMakers() {
    NodeMakers().clear();
    ObjectMakers().clear();
}

TPageMaker NodePageMaker(int kind) {
    auto it = NodeMakers().find(kind);
    return it == NodeMakers().end() ? TPageMaker() : it->second;
}

TPageMaker ObjectPageMaker(int classId) {
    auto it = ObjectMakers().find(classId);
    if (it != ObjectMakers().end()) return it->second;
    // A class with no maker of its own falls back to the one under -1; with neither, the maker is
    // empty.
    it = ObjectMakers().find(-1);
    return it == ObjectMakers().end() ? TPageMaker() : it->second;
}

// -1 is the shared fallback, so it never counts as a class's own page.
bool HasOwnObjectPage(int classId) { return classId != -1 && ObjectMakers().count(classId) != 0; }
