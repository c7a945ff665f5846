#pragma once
// Helpers of the main-window tests: a started controller, a tree with its profiles and storage in
// a temporary program folder, a fixed clock for meter file names, meters and
// folders made the way the window makes them.
#include <chrono>
#include <memory>
#include <string>

#include "Main_controller.h"
#include "Meter_storage.h"
#include "Meter_tree.h"
#include "TestHost.h"

namespace shell_test {

// 2024-03-05 09:07:03.042 UTC.
inline std::chrono::system_clock::time_point FixedTime() {
    using namespace std::chrono;
    return sys_days{year{2024} / 3 / 5} + hours{9} + minutes{7} + seconds{3} + milliseconds{42};
}

struct TreeFixture {
    TestHost host;
    ScopedHost scopedHost{host};
    TempDir home;
    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage storage{home.path(), tree, profiles};
    int tick = 0;

    TreeFixture() {
        storage.Clock = [this] { return FixedTime() + std::chrono::milliseconds(tick++); };
    }

    TMeterNode* Folder(TMeterNode* parent, const std::string& title) {
        return AddNode(tree, parent, kNodeFolder, title, 1, {}, nullptr);
    }
    // A meter as the loader and the add command make it: the meter node and
    // its object-list node.
    TMeterNode* Meter(TMeterNode* parent, const std::string& name) {
        TProfileElement* p = profiles.Add(std::make_unique<TProfileElement>());
        p->ProfileName = name;
        TMeterNode* m = AddNode(tree, parent, kNodeMeter, {}, 0, {}, p);
        AddNode(tree, m, kNodeObjectList, {}, 0, {}, p);
        return m;
    }
    std::string TreeText() const { return ReadTextFile(storage.TreeFileName()); }
};

// A controller as the window starts it: opened, its settings read, started.
inline std::unique_ptr<TMainController> StartedController(IDialogs& dialogs) {
    auto c = std::make_unique<TMainController>(dialogs);
    c->Open();
    c->ReadSettings();
    c->Start();
    return c;
}

// The shape of a tree as text: "[Folder{Sub{}M1 M2}]M3" style, for comparing.
inline std::string Shape(const TMeterNode* container) {
    std::string s;
    for (const TMeterNode* c = container->FirstChild(); c; c = c->NextSibling()) {
        if (c->Data.Kind == kNodeFolder)
            s += c->Data.Title + "{" + Shape(c) + "}";
        else if (c->Data.Kind == kNodeMeter)
            s += (c->Data.Profile ? c->Data.Profile->ProfileName : "!" + c->Data.Title) + ";";
    }
    return s;
}

}  // namespace shell_test
