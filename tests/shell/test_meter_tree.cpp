// The meter tree: where new nodes go, the object and frame subtrees of a
// meter, moves and deletes, the texts and pictures of nodes, and the item
// model that shows it.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <map>

#include "Dlmsobjectlist.h"
#include "Meter_tree_model.h"
#include "Node_text.h"
#include "Qt_test_app.h"
#include "Shell_test_util.h"

using namespace shell_test;

namespace {

// Node titles (folders) and profile names (meters) in pre-order, with the
// level of each, as "name@level".
std::string Order(TMeterTree& tree) {
    std::string s;
    tree.ForEach([&](TMeterNode* n) {
        if (n->Data.Kind == kNodeFolder) s += n->Data.Title + "@" + std::to_string(n->Level()) + " ";
        if (n->Data.Kind == kNodeMeter) s += n->Data.Profile->ProfileName + "@" + std::to_string(n->Level()) + " ";
    });
    return s;
}

}  // namespace

// Each case gives the kind to add, where to add it and the number, and the expected pre-order;
// cases two and three show that, with a folder as the parent, number 0 puts the new node after
// that folder on its level and number 1 puts it inside.
TEST(MeterTree, FoldersAndMetersGoWhereTheRulesSay) {
    // Tree: A{ m1 m2 } B   (m1 with its object list)
    struct Case {
        const char* what;
        int16_t kind;
        const char* parent;  // node to add at: "", "A", "B", "m1", "list"
        int number;
        const char* order;
    } cases[] = {
        {"folder, no parent: end of the top level", kNodeFolder, "", 0, "A@0 m1@1 m2@1 B@0 new@0 "},
        {"folder after a folder", kNodeFolder, "A", 0, "A@0 m1@1 m2@1 new@0 B@0 "},
        {"folder into a folder", kNodeFolder, "A", 1, "A@0 m1@1 m2@1 new@1 B@0 "},
        {"folder after a meter", kNodeFolder, "m1", 0, "A@0 m1@1 new@1 m2@1 B@0 "},
        {"meter, no parent", kNodeMeter, "", 0, "A@0 m1@1 m2@1 B@0 new@0 "},
        {"meter after a meter", kNodeMeter, "m1", 0, "A@0 m1@1 new@1 m2@1 B@0 "},
        {"meter into a folder", kNodeMeter, "B", 0, "A@0 m1@1 m2@1 B@0 new@1 "},
        {"meter at another kind: the end", kNodeMeter, "list", 0, "A@0 m1@1 m2@1 B@0 new@0 "},
    };
    // A fresh fixture for every case, so the nodes added by one case never show up in the order of
    // the next.
    for (const auto& c : cases) {
        TreeFixture f;
        TMeterNode* a = f.Folder(nullptr, "A");
        TMeterNode* m1 = f.Meter(a, "m1");
        f.Meter(a, "m2");
        TMeterNode* b = f.Folder(nullptr, "B");
        const std::string p = c.parent;
        // "list" is m1's first child, the object-list node a fixture meter comes with; an empty
        // name gives no parent.
        TMeterNode* parent = p == "A" ? a : p == "B" ? b : p == "m1" ? m1 : p == "list" ? m1->FirstChild() : nullptr;
        TProfileElement* profile = nullptr;
        // Only meters get a profile. It goes into the fixture's profile store, and Order prints
        // its name "new" in the same way that it prints a folder's title.
        if (c.kind == kNodeMeter) {
            profile = f.profiles.Add(std::make_unique<TProfileElement>());
            profile->ProfileName = "new";
        }
        // Folders carry their name as the title; meters are added with an empty title and take
        // their name from the profile.
        TMeterNode* n = AddNode(f.tree, parent, c.kind, c.kind == kNodeFolder ? "new" : "", c.number, {}, profile);
        // The node's data points back to the node itself, so code holding only the data can find
        // its place in the tree.
        EXPECT_EQ(n->Data.Node, n) << c.what;
        EXPECT_EQ(Order(f.tree), c.order) << c.what;
    }
}

TEST(MeterTree, OtherKindsBecomeTheLastChild) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "m");
    // The meter already holds its object list at row 0, so row 1 shows that the frame was appended
    // after it and not put first.
    TMeterNode* frame = AddNode(f.tree, m, kFrameManual, {}, 0, {}, m->Data.Profile);
    EXPECT_EQ(m->LastChild(), frame);
    EXPECT_EQ(frame->Row(), 1);
    // A node of another kind with no parent lands at the top level, at level 0.
    TMeterNode* top = AddNode(f.tree, nullptr, kNodeObject, {}, 0, {}, nullptr);
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_EQ(top->Level(), 0);
}

TEST(MeterTree, FindsTheMeterObjectListAndObjectOfANode) {
    TreeFixture f;
    TMeterNode* folder = f.Folder(nullptr, "F");
    TMeterNode* m = f.Meter(folder, "m");
    TProfileElement* p = m->Data.Profile;
    auto e = std::make_unique<TDLMSObjectElement>();
    e->SetClassId(3);
    p->ObjectList.Add(std::move(e));
    TMeterNode* list = m->FirstChild();
    BuildObjectNodes(f.tree, list);
    TMeterNode* object = list->FirstChild();
    // The second member of the object's first group. The lookups walk upward from it through the
    // group, the object and the list to the meter.
    TMeterNode* attribute = object->FirstChild()->Child(1);
    EXPECT_EQ(FindMeterNode(attribute), m);
    EXPECT_EQ(FindObjectListNode(attribute), list);
    EXPECT_EQ(FindObjectNode(attribute), object);
    // An object node counts as its own object, while a meter sits above the object level, so
    // FindObjectNode returns null for it.
    EXPECT_EQ(FindObjectNode(object), object);
    // A folder has no meter above it, so every lookup from it returns null, as one from null does.
    EXPECT_EQ(FindMeterNode(folder), nullptr);
    EXPECT_EQ(FindObjectListNode(folder), nullptr);
    EXPECT_EQ(FindObjectNode(m), nullptr);
    EXPECT_EQ(FindMeterNode(nullptr), nullptr);
}

TEST(MeterTree, ObjectNodesFollowTheClassTables) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "m");
    TProfileElement* p = m->Data.Profile;
    // The comment below names these as a clock, a data object, an association SN and a class with
    // no table.
    for (uint16_t classId : {8, 1, 12, 9999}) {
        auto e = std::make_unique<TDLMSObjectElement>();
        e->SetClassId(classId);
        p->ObjectList.Add(std::move(e));
    }
    TMeterNode* list = m->FirstChild();
    BuildObjectNodes(f.tree, list);
    ASSERT_EQ(list->ChildCount(), 4);
    // Clock: 9 attributes and 6 methods; data: 2 attributes, no method group;
    // association SN and an unknown class: no group at all.
    EXPECT_EQ(list->Child(0)->ChildCount(), 2);
    EXPECT_EQ(list->Child(0)->Child(0)->ChildCount(), 9);
    EXPECT_EQ(list->Child(0)->Child(1)->ChildCount(), 6);
    // Members are numbered from 1, so the sixth method, at child index 5, has Number 6.
    EXPECT_EQ(list->Child(0)->Child(1)->Child(5)->Data.Number, 6);
    EXPECT_EQ(list->Child(1)->ChildCount(), 1);
    EXPECT_EQ(list->Child(2)->ChildCount(), 0);
    EXPECT_EQ(list->Child(3)->ChildCount(), 0);
    // Rebuilding replaces the old nodes.
    p->ObjectList.Clear();
    BuildObjectNodes(f.tree, list);
    EXPECT_EQ(list->ChildCount(), 0);
    // Only the meter and its object list remain: the four objects and all their groups and members
    // were removed and counted out.
    EXPECT_EQ(f.tree.Count(), 2u);
}

TEST(MeterTree, AnObjectsMembersAreMadeWhenFirstReached) {
    TestApp();
    TreeFixture f;
    TMeterTreeModel model(f.tree);
    QTreeView view;
    view.setModel(&model);
    view.resize(300, 400);
    view.show();
    TMeterNode* m = f.Meter(nullptr, "m");
    TProfileElement* p = m->Data.Profile;
    for (int i = 0; i < 1000; ++i) {
        auto e = std::make_unique<TDLMSObjectElement>();
        // Odd indexes are clocks and even ones association SN, so child 501 is a clock, 500 has no
        // members and 503 is a clock that was never opened.
        e->SetClassId(i % 2 ? 8 : 12);  // clocks and association SN objects (no members)
        // The last two bytes hold i's high and low byte, so each object gets a distinct logical
        // name; for i = 501 they are 1 and 245.
        const uint8_t ln[6] = {0, 0, 1, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        e->SetLogicalNameBytes(ln);
        p->ObjectList.Add(std::move(e));
    }
    TMeterNode* list = m->FirstChild();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    BuildObjectNodes(f.tree, list);
    // One insertion of the object nodes; no member made yet, also not when
    // the list is shown and scrolled through.
    EXPECT_EQ(inserted.count(), 1);
    view.expand(model.IndexOf(m));
    view.expand(model.IndexOf(list));
    view.scrollToBottom();
    QTest::qWait(20);
    // Expanding and scrolling through the list asked for no members: 1000 objects plus the meter
    // and its list.
    EXPECT_EQ(f.tree.Count(), 2u + 1000u);
    TMeterNode* clock = list->Child(501);
    TMeterNode* sn = list->Child(500);
    // HasChildren answers from the class without creating nodes, as the unchanged count just below
    // shows, so the view can still draw an expander.
    EXPECT_TRUE(clock->HasChildren());
    EXPECT_FALSE(sn->HasChildren());
    EXPECT_TRUE(model.hasChildren(model.IndexOf(clock)));
    EXPECT_FALSE(model.hasChildren(model.IndexOf(sn)));
    // ForEach walks only the nodes that exist and makes no members either.
    size_t visited = 0;
    f.tree.ForEach([&](TMeterNode*) { ++visited; });
    EXPECT_EQ(visited, 2u + 1000u);
    EXPECT_EQ(f.tree.Count(), 2u + 1000u);
    // Asked for (an object opened), they are there as they always were: 9
    // attributes, 6 methods.
    view.expand(model.IndexOf(clock));
    EXPECT_EQ(model.rowCount(model.IndexOf(clock)), 2);
    // Opening one clock makes 2 groups plus 9 attributes and 6 methods, 17 nodes in all.
    EXPECT_EQ(f.tree.Count(), 2u + 1000u + 2u + 9u + 6u);
    // Child 1 is the method group; its fourth child has Number 4 because numbering starts at 1.
    TMeterNode* method = clock->Child(1)->Child(3);
    EXPECT_EQ(method->Data.Kind, kNodeMethod);
    EXPECT_EQ(method->Data.Number, 4);
    EXPECT_EQ(method->Data.ObjectElement(), clock->Data.ObjectElement());
    EXPECT_EQ(FindObjectNode(method), clock);
    EXPECT_EQ(model.NodeOf(model.index(3, 0, model.IndexOf(clock->Child(1)))), method);
    // A node inserted below an object goes after its members.
    TMeterNode* other = list->Child(503);
    // Object 503's members did not exist yet. The insert first makes its two groups and then
    // appends the new node, which is why the count is 3 and the added node is last.
    TMeterNode* added = AddNode(f.tree, other, kNodeAttribute, {}, 99, other->Data.ObjectElement(), p);
    EXPECT_EQ(other->ChildCount(), 3);
    EXPECT_EQ(other->LastChild(), added);
    // Rebuilt, the members made so far go and are counted out.
    BuildObjectNodes(f.tree, list);
    EXPECT_EQ(f.tree.Count(), 2u + 1000u);
    f.tree.Delete(m);
    EXPECT_EQ(f.tree.Count(), 0u);
}

TEST(MeterTree, FrameNodesShowEnabledFramesAndKeepTheObjectList) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "m");
    TProfileElement* p = m->Data.Profile;
    auto frame = [](int type, uint16_t flags) {
        auto fe = std::make_unique<TFrameElement>();
        fe->Type = type;
        fe->Flags = flags;
        return fe;
    };
    // a is enabled with an enabled and a disabled subframe; b is disabled but holds an enabled
    // subframe; the third frame has a type far out of range.
    auto a = frame(kFrameManual, 1);
    a->SubFrames.Add(frame(kFrameDateTime, 1));
    a->SubFrames.Add(frame(kFrameLoadProfile, 0));
    auto b = frame(kFrameTibenTariffs, 0);
    b->SubFrames.Add(frame(kFrameManual, 1));
    p->Frames.Add(std::move(a));
    p->Frames.Add(std::move(b));
    p->Frames.Add(frame(70000, 1));
    // An existing frame node that the rebuild has to replace.
    AddNode(f.tree, m, kFrameUlvetTariffs, {}, 0, {}, p);  // an old frame node
    TMeterNode* sub = m->FirstChild();
    // A child node is passed in, yet the meter above it is rebuilt and returned. Only the object
    // list, a (with its date-time subframe alone) and the third frame remain; b is dropped
    // together with its enabled subframe.
    EXPECT_EQ(BuildFrameNodes(f.tree, sub, p), m);
    ASSERT_EQ(m->ChildCount(), 3);
    EXPECT_EQ(m->Child(0)->Data.Kind, kNodeObjectList);
    EXPECT_EQ(m->Child(1)->Data.Kind, kFrameManual);
    EXPECT_EQ(m->Child(1)->Data.FrameElement(), p->Frames[0].get());
    ASSERT_EQ(m->Child(1)->ChildCount(), 1);
    EXPECT_EQ(m->Child(1)->Child(0)->Data.Kind, kFrameDateTime);
    // 70000 does not fit the int16_t kind, so the node gets -1.
    EXPECT_EQ(m->Child(2)->Data.Kind, -1);  // a type no node kind can hold
    // Without a profile nothing is rebuilt; the meter is still returned and keeps its 3 children.
    EXPECT_EQ(BuildFrameNodes(f.tree, m, nullptr), m);
    EXPECT_EQ(m->ChildCount(), 3);
}

TEST(MeterTree, MovesKeepSubtreesAndNeverEnterTheirOwn) {
    TreeFixture f;
    TMeterNode* a = f.Folder(nullptr, "A");
    TMeterNode* inner = f.Folder(a, "inner");
    f.Meter(inner, "m");
    TMeterNode* b = f.Folder(nullptr, "B");
    // Inner lies in A's subtree and A is its own node, so both moves are refused and the tree
    // stays as it was.
    EXPECT_FALSE(f.tree.Move(a, inner, -1));
    EXPECT_FALSE(f.tree.Move(a, a, -1));
    // Position -1 appends inner, with its meter, as the last child of B; the levels of the whole
    // subtree follow.
    EXPECT_TRUE(f.tree.Move(inner, b, -1));
    EXPECT_EQ(Order(f.tree), "A@0 B@0 inner@1 m@2 ");
    EXPECT_TRUE(f.tree.Move(b, nullptr, 0));
    EXPECT_EQ(Order(f.tree), "B@0 inner@1 m@2 A@0 ");
    // With B and A on the top level, position 2 lands B after A.
    EXPECT_TRUE(f.tree.Move(b, nullptr, 2));
    EXPECT_EQ(Order(f.tree), "A@0 B@0 inner@1 m@2 ");
}

TEST(MeterTree, DeletingTellsFirstAndCountsTheSubtree) {
    TreeFixture f;
    TMeterNode* a = f.Folder(nullptr, "A");
    TMeterNode* m = f.Meter(a, "m");
    f.Folder(nullptr, "B");
    // The count covers A, m, m's object list and B.
    EXPECT_EQ(f.tree.Count(), 4u);
    std::vector<TMeterNode*> told;
    // The callback hears once, for the root of the subtree, and not for m or its list inside it.
    f.tree.OnDeleting = [&](TMeterNode* n) { told.push_back(n); };
    f.tree.Delete(a);
    EXPECT_EQ(told, std::vector<TMeterNode*>{a});
    // Three nodes went at once: A, m and the object list.
    EXPECT_EQ(f.tree.Count(), 1u);
    EXPECT_EQ(Order(f.tree), "B@0 ");
    (void)m;
    f.tree.Clear();
    EXPECT_TRUE(f.tree.Empty());
    EXPECT_EQ(f.tree.Count(), 0u);
}

// The object nodes of a list replaced: the window is told once, for the
// list's node, that everything below it goes (not once per object); a
// window that only listens for single subtrees hears of each child.
TEST(MeterTree, ReplacingAllChildrenTellsOnceForTheirParent) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "m");
    TMeterNode* list = m->FirstChild();
    TProfileElement* p = m->Data.Profile;
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<TDLMSObjectElement>();
        // Data objects have one attribute group with 2 attributes and no method group, so opening
        // one makes 3 nodes.
        e->SetClassId(1);
        p->ObjectList.Add(std::move(e));
    }
    BuildObjectNodes(f.tree, list);
    // Asking for the child count makes the members of that object.
    list->Child(1)->ChildCount();  // members made below one of them
    EXPECT_EQ(f.tree.Count(), 2u + 3u + 3u);
    std::vector<TMeterNode*> subtrees, parents;
    f.tree.OnDeleting = [&](TMeterNode* n) { subtrees.push_back(n); };
    f.tree.OnDeletingChildren = [&](TMeterNode* n) {
        parents.push_back(n);
        // The callback runs before anything is freed, while the list still holds its three
        // objects.
        EXPECT_EQ(n->ChildCount(), 3) << "told before they go";
    };
    BuildObjectNodes(f.tree, list);
    // When the children callback is set, the per-subtree one is not called for the objects.
    EXPECT_TRUE(subtrees.empty());
    EXPECT_EQ(parents, std::vector<TMeterNode*>{list});
    // The three lazily made members are counted out along with their objects.
    EXPECT_EQ(f.tree.Count(), 2u + 3u);

    f.tree.OnDeletingChildren = nullptr;
    // These pointers are only compared afterwards, never followed.
    const std::vector<TMeterNode*> before{list->Child(0), list->Child(1), list->Child(2)};
    BuildObjectNodes(f.tree, list);
    // Without the children callback, each old object is reported on its own, in row order.
    EXPECT_EQ(subtrees, before);
    EXPECT_EQ(f.tree.Count(), 2u + 3u);
}

TEST(MeterTree, DeepChainsAreFreedWithoutRecursion) {
    auto tree = std::make_unique<TMeterTree>();
    TMeterNode* n = nullptr;
    // Number 1 adds each folder inside the previous one, building a chain 200000 levels deep.
    for (int i = 0; i < 200000; ++i) n = AddNode(*tree, n, kNodeFolder, "d", 1, {}, nullptr);
    EXPECT_EQ(tree->Count(), 200000u);
    // Freeing a chain this deep one call per level would run out of stack; the test expects the
    // tree's destructor to get through it.
    tree.reset();
}

TEST(NodeText, EachKindShowsWhatItIs) {
    TProfileElement profile;
    profile.ProfileName = "Feeder";
    TDLMSObjectElement e;
    e.SetClassId(8);
    // Shown as "0-0:1.0.0*255" in the cases below.
    const uint8_t ln[6] = {0, 0, 1, 0, 0, 255};
    e.SetLogicalNameBytes(ln);
    // As the expected texts show, access 1 reads "r-" and 3 reads "rw", and an attribute with no
    // entry (number 3) reads "--"; method access 1 reads "x" and an unset method "-".
    e.AddAttributeAccess(1, 1);
    e.AddAttributeAccess(2, 3);
    e.AddMethodAccess(1, 1);
    TFrameElement frame;
    frame.Title = "Energies";
    struct Case {
        int16_t kind;
        TProfileElement* profile;
        TNodeElement element;
        int number;
        std::string title, text;
        int image;
    } cases[] = {
        {kNodeFolder, nullptr, {}, 0, "Station", "Station", 0},
        {kNodeMeter, &profile, {}, 0, "", "Feeder", 1},
        {kNodeMeter, nullptr, {}, 0, "", "?PFL?", 1},
        {kNodeMeter, nullptr, {}, 0, "m.xml", "?PFL? m.xml", 1},
        {kNodeObjectList, &profile, {}, 0, "", "Objects", 2},
        {kNodeObject, &profile, &e, 0, "", "0-0:1.0.0*255", 3},
        {kNodeObject, &profile, {}, 0, "", "?OBJ?", 3},
        {kNodeAttribute, &profile, &e, 0, "", "Attributes", 6},
        {kNodeAttribute, &profile, &e, 1, "", "1 logical_name [r-]", 7},
        {kNodeAttribute, &profile, &e, 2, "", "2 time [rw]", 7},
        {kNodeAttribute, &profile, &e, 3, "", "3 time_zone [--]", 7},
        {kNodeAttribute, &profile, {}, 3, "", "?ATR?", 7},
        {kNodeMethod, &profile, &e, 0, "", "Methods", 8},
        {kNodeMethod, &profile, &e, 1, "", "1 adjust_to_quarter [x]", 9},
        {kNodeMethod, &profile, &e, 2, "", "2 adjust_to_measuring_period [-]", 9},
        {kNodeMethod, &profile, {}, 2, "", "?MET?", 9},
        {kFrameLoadProfile, &profile, &frame, 0, "", "Energies", 4},
        {kFrameUlvetTariffs, &profile, &frame, 0, "", "Energies", 4},
        {77, &profile, {}, 0, "", "???", -1},
    };
    for (const auto& c : cases) {
        // Fresh data for each case, so no field left over from an earlier case changes the text.
        TMeterNodeData d;
        d.Kind = c.kind;
        d.Profile = c.profile;
        d.Element = c.element;
        d.Number = c.number;
        d.Title = c.title;
        EXPECT_EQ(NodeText(&d), c.text) << c.kind << "/" << c.number;
        EXPECT_EQ(NodeImageIndex(&d), c.image) << c.kind << "/" << c.number;
    }
    EXPECT_EQ(NodeText(nullptr), "?TNO?");
}

TEST(MeterTreeModel, FollowsEveryChangeOfTheTree) {
    TestApp();
    TreeFixture f;
    TMeterTreeModel model(f.tree);
    // Fatal mode stops the test at the first signal that leaves the model inconsistent with the
    // tree.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TMeterNode* a = f.Folder(nullptr, "A");
    TMeterNode* m = f.Meter(a, "m");
    auto e = std::make_unique<TDLMSObjectElement>();
    e->SetClassId(8);
    m->Data.Profile->ObjectList.Add(std::move(e));
    BuildObjectNodes(f.tree, m->FirstChild());
    TMeterNode* b = f.Folder(nullptr, "B");
    // m goes into B and then B moves to the front, so the top level holds B and A.
    f.tree.Move(m, b, -1);
    f.tree.Move(b, nullptr, 0);
    EXPECT_EQ(model.rowCount(), 2);
    const QModelIndex mi = model.IndexOf(m);
    EXPECT_EQ(model.NodeOf(mi), m);
    EXPECT_EQ(model.NodeOf(mi.parent()), b);
    EXPECT_EQ(mi.data().toString(), "m");
    EXPECT_EQ(mi.data(TMeterTreeModel::ImageIndexRole).toInt(), 1);
    BuildObjectNodes(f.tree, m->FirstChild());
    f.tree.DeleteChildren(m->FirstChild());
    // Nodes added between BeginUpdate and EndUpdate still reach the model: 3 rows afterwards.
    f.tree.BeginUpdate();
    f.Meter(nullptr, "during update");
    f.tree.EndUpdate();
    EXPECT_EQ(model.rowCount(), 3);
    f.tree.Delete(a);
    // Deleting a subtree and then clearing the whole tree both have to keep the model in step,
    // ending at 0 rows.
    f.tree.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

// A title far longer than a tree shows (a file may hold up to 64 KiB) is
// shown cut, so that a view measuring every row stays fast; the node keeps
// it whole.
TEST(MeterTreeModel, ShowsLongTitlesCut) {
    TestApp();
    TreeFixture f;
    TMeterTreeModel model(f.tree);
    struct Case {
        std::string title;
        QString shown;
    } cases[] = {
        {"Station 7", "Station 7"},
        {std::string(256, 'x'), QString(256, 'x')},
        {std::string(257, 'x'), QString(255, 'x') + QChar(0x2026)},
        {std::string(65536, 'x'), QString(255, 'x') + QChar(0x2026)},
        {std::string(1000, '\xD0') , QString()},  // not UTF-8: as the view takes it
        {std::string(254, 'x') + "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E", QString(254, 'x') + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        TMeterNode* n = f.Folder(nullptr, c.title);
        const QString shown = model.IndexOf(n).data().toString();
        if (c.shown.isNull()) {
            // Undecodable bytes are shown however they convert; only the 256 limit is checked.
            EXPECT_LE(shown.size(), 256);
        } else {
            EXPECT_EQ(shown, c.shown) << c.title.size();
        }
        // The tooltip shows the same cut text, not the whole title.
        EXPECT_EQ(model.IndexOf(n).data(Qt::ToolTipRole).toString(), shown);
        // Only the display is cut: the node still holds every byte of the title.
        EXPECT_EQ(n->Data.Title, c.title);
    }
}

TEST(MeterTree, DropsMoveFoldersAndMetersByThePlace) {
    struct Case {
        const char* dragged;
        const char* target;
        TTreeDropPlace place;
        bool moved;
        const char* shape;
    };
    // Start: A{M1;B{M2;}}M3;
    const Case cases[] = {
        {"M3", "M1", TTreeDropPlace::Above, true, "A{M3;M1;B{M2;}}"},
        {"M3", "M1", TTreeDropPlace::On, true, "A{M1;M3;B{M2;}}"},
        {"M3", "M1", TTreeDropPlace::Below, true, "A{M1;M3;B{M2;}}"},
        {"M3", "B", TTreeDropPlace::On, true, "A{M1;B{M2;M3;}}"},
        {"M1", "M3", TTreeDropPlace::Below, true, "A{B{M2;}}M3;M1;"},
        {"B", "M3", TTreeDropPlace::On, true, "A{M1;}M3;B{M2;}"},
        {"M3", "M1", TTreeDropPlace::Nowhere, false, "A{M1;B{M2;}}M3;"},
        // A folder never goes into itself or its own subtree.
        {"A", "B", TTreeDropPlace::On, false, "A{M1;B{M2;}}M3;"},
        {"A", "M2", TTreeDropPlace::Below, false, "A{M1;B{M2;}}M3;"},
        {"A", "A", TTreeDropPlace::On, false, "A{M1;B{M2;}}M3;"},
    };
    for (const Case& c : cases) {
        TreeFixture f;
        std::map<std::string, TMeterNode*> n;
        n["A"] = f.Folder(nullptr, "A");
        n["M1"] = f.Meter(n["A"], "M1");
        n["B"] = f.Folder(n["A"], "B");
        n["M2"] = f.Meter(n["B"], "M2");
        n["M3"] = f.Meter(nullptr, "M3");
        ASSERT_EQ(Shape(f.tree.Root()), "A{M1;B{M2;}}M3;");
        // DropNode returns whether anything moved, and a refused drop leaves the shape unchanged.
        EXPECT_EQ(DropNode(f.tree, n[c.dragged], n[c.target], c.place), c.moved) << c.dragged << " on " << c.target;
        EXPECT_EQ(Shape(f.tree.Root()), c.shape) << c.dragged << " on " << c.target;
    }
}

TEST(MeterTree, WhatMayBeDraggedAndExpanded) {
    TreeFixture f;
    TMeterNode* folder = f.Folder(nullptr, "F");
    TMeterNode* meter = f.Meter(folder, "M");
    TMeterNode* list = meter->FirstChild();
    TMeterNodeData lost;
    lost.Kind = kNodeMeter;
    lost.Title = "lost.xml";
    // A meter node inserted with no profile, standing for one whose file could not be loaded.
    TMeterNode* broken = f.tree.Insert(nullptr, -1, lost);
    EXPECT_TRUE(MayDragNode(folder));
    EXPECT_TRUE(MayDragNode(meter));
    // Only folders and meters with a profile may be dragged; the object list and the broken meter
    // may not, nor may anything be dropped on them.
    EXPECT_FALSE(MayDragNode(list));
    EXPECT_FALSE(MayDragNode(broken));
    EXPECT_FALSE(MayDropOn(meter, list));
    EXPECT_FALSE(MayDropOn(meter, broken));
    EXPECT_TRUE(MayExpandNode(folder));
    EXPECT_TRUE(MayExpandNode(meter));
    // The list has no children because no object nodes were built for it.
    EXPECT_FALSE(MayExpandNode(list));  // no children
    // While its object list is read a meter stays collapsed.
    meter->Data.Flags |= kNodeReadingObjectList;
    EXPECT_FALSE(MayExpandNode(meter));
    EXPECT_FALSE(MayExpandNode(nullptr));
}
