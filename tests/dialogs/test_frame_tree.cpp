// The frame tree of the meter settings dialog: building from a profile's
// frames, the commands for the current node, adding, editing, deleting,
// drag-and-drop placement and storing back.
#include <gtest/gtest.h>

#include "Frame_tree.h"

namespace {

using LN = std::array<uint8_t, 6>;

// Frames are created enabled (Flags = kFrameEnabled) unless told otherwise. The returned pointer
// stays owned by the list.
TFrameElement* AddFrame(TFrameList& list, const std::string& title, int32_t type, bool enabled = true) {
    auto f = std::make_unique<TFrameElement>();
    f->Title = title;
    f->Type = type;
    f->Flags = enabled ? kFrameEnabled : 0;
    return list.Add(std::move(f));
}

// The default flags 3 set the two low bits that the dumps read as "checked". The fixed OBIS and
// column let the cell-text and store tests compare known values.
TParamElement* AddParam(TFrameElement* frame, const std::string& title, int8_t index, uint16_t flags = 3,
                        uint16_t classId = 3, uint8_t kind = kParamKindUser) {
    auto p = std::make_unique<TParamElement>();
    p->Title = title;
    p->Index = index;
    p->Flags = flags;
    p->ClassId = classId;
    p->Kind = kind;
    p->LogicalName = {1, 0, 1, 8, 0, 255};
    p->Column = "Value";
    return frame->AddUserParam(std::move(p));
}

// "A(B(p q) r)": titles in tree order, children in brackets; unchecked nodes
// marked with "-".
std::string Dump(const TFrameNodeData& node) {
    std::string s;
    for (const auto& c : node.Children) {
        if (!s.empty()) s += " ";
        s += (c->Checked ? "" : "-") + c->Title;
        // Leaves get no brackets, so "a" and "Clock" appear without "()".
        if (!c->Children.empty()) s += "(" + Dump(*c) + ")";
    }
    return s;
}

// Sub-frames are written before parameters, which is the order the tree builds them in. A stored
// frame counts as unchecked when its Flags are zero. A parameter counts as unchecked when neither
// of its two low flag bits is set.
std::string Dump(const TFrameList& frames) {
    std::string s;
    for (const auto& f : frames) {
        if (!s.empty()) s += " ";
        s += (f->Flags ? "" : "-") + f->Title;
        std::string children = Dump(f->SubFrames);
        for (const auto& p : f->Params) {
            if (!children.empty()) children += " ";
            children += ((p->Flags & 3) ? "" : "-") + p->Title;
        }
        if (!children.empty()) s += "(" + children + ")";
    }
    return s;
}

// The search is depth-first and returns the first title that matches, so the fixtures keep titles
// unique.
TFrameNodeData* Find(TFrameNodeData& node, const std::string& title) {
    for (auto& c : node.Children) {
        if (c->Title == title) return c.get();
        if (TFrameNodeData* f = Find(*c, title)) return f;
    }
    return nullptr;
}

// Manual(a b Sub(c)) Tariff Clock, with a parameter on the tariff frame.
void Sample(TFrameList& frames) {
    TFrameElement* manual = AddFrame(frames, "Manual", kFrameManual);
    // Sub is disabled, so every dump of the sample shows it as "-Sub".
    TFrameElement* sub = AddFrame(manual->SubFrames, "Sub", kFrameManual, false);
    AddParam(sub, "c", 2);
    AddParam(manual, "a", 2);
    // The flags 0x203 combine the check bits 3 with 0x200. The build test expects 0x200 as the
    // node's Format once the check bits are removed.
    AddParam(manual, "b", -1, 0x203);
    TFrameElement* tariff = AddFrame(frames, "Tariff", kFrameTibenTariffs);
    // This parameter sits on a tariff frame, which the tree does not show. It therefore never
    // appears in the tree dumps.
    AddParam(tariff, "hidden", 2);
    AddFrame(frames, "Clock", kFrameDateTime);
}

// Editor output used by the add and edit tests. Class 1, the logical name 0-0:96.1.0*255 and the
// column "Col" differ from the fixture's parameters, so an edit shows up.
TParamValues Values(const std::string& title, int32_t number = 2, uint16_t format = 0) {
    TParamValues v;
    v.Title = title;
    v.Number = number;
    v.ClassId = 1;
    v.LogicalName = {0, 0, 96, 1, 0, 255};
    v.Column = "Col";
    v.Format = format;
    return v;
}

}  // namespace

// Build puts sub-frames before a frame's parameters and hides parameters that are not the user's.
// That covers the tariff frame's row, the profile's cell row (kParamKindProfileCell) and a
// default-constructed parameter. The profile's own user parameter stays. Building alone does not
// count as a change.
TEST(FrameTree, BuildsFramesWithSubFramesFirstAndOnlyTheUsersParameters) {
    TFrameList frames;
    Sample(frames);
    TFrameElement* profile = AddFrame(frames, "Profile", kFrameLoadProfile);
    AddParam(profile, "own", 2);
    AddParam(profile, "cell", 2, kParamProfileCell, 3, kParamKindProfileCell);
    AddFrame(frames, "Never defined", kFrameManual)->Params.Add(std::make_unique<TParamElement>());
    TFrameTree tree;
    tree.Build(frames);
    EXPECT_EQ(Dump(tree.Root()), "Manual(-Sub(c) a b) Tariff Clock Profile(own) Never defined");
    EXPECT_FALSE(tree.Changed());
    const TFrameNodeData* b = Find(tree.Root(), "b");
    ASSERT_TRUE(b);
    // Index -1 becomes Number -1. The flags 0x203 lose their check bits, which leaves Format
    // 0x200.
    EXPECT_EQ(b->Number, -1);
    EXPECT_EQ(b->Format, 0x200);
    EXPECT_EQ(b->Kind, fnParam);
}

TEST(FrameTree, CellTextsAndPictures) {
    struct Case {
        int kind;
        int32_t number;
        uint16_t classId;
        const char* columns[5];
        int image;
    } cases[] = {
        {fnFrame, 100, 0, {"T", "Manual", "", "", ""}, 4},
        {fnFrame, 101, 0, {"T", "Date and time", "", "", ""}, 4},
        {fnFrame, 102, 0, {"T", "Profile", "", "", ""}, 4},
        {fnFrame, 150, 0, {"T", "Morvask.Tariff schedule", "", "", ""}, 4},
        {fnFrame, 151, 0, {"T", "Tiben.Tariff schedule", "", "", ""}, 4},
        {fnFrame, 152, 0, {"T", "Ulvet.Tariff schedule", "", "", ""}, 4},
        {fnFrame, -1, 0, {"T", "???", "", "", ""}, 4},
        {fnParam, 2, 3, {"T", "1-0:1.8.0*255", "3 - Register", "2", "C"}, 7},
        {fnParam, -2, 8, {"T", "1-0:1.8.0*255", "8 - Clock", "-2", "C"}, 9},
        {fnParam, 2, 9999, {"T", "1-0:1.8.0*255", "0 - ", "2", "C"}, 7},
        {fnParam, 2, 0, {"T", "1-0:1.8.0*255", "", "2", "C"}, 5},
        {fnParam, 0, 3, {"T", "1-0:1.8.0*255", "3 - Register", "0", "C"}, 5},
    };
    for (const auto& c : cases) {
        TFrameNodeData n;
        n.Kind = c.kind;
        n.Title = "T";
        n.Number = c.number;
        n.ClassId = c.classId;
        if (c.kind == fnParam) {
            n.LogicalName = {1, 0, 1, 8, 0, 255};
            n.Column = "C";
        }
        for (int col = 0; col < 5; ++col) EXPECT_EQ(TFrameTree::CellText(n, col), c.columns[col]) << col;
        EXPECT_EQ(TFrameTree::ImageIndex(n), c.image) << c.number;
    }
}

// Each flag follows the order of the lambda's arguments. With no current node only the first
// command is available. Any frame enables the next four, but the tariff frame leaves out the fifth
// (adding a parameter). The untyped frame keeps it, like a manual frame. A current parameter
// enables only the last three.
TEST(FrameTree, CommandsFollowTheCurrentNode) {
    TFrameList frames;
    Sample(frames);
    AddFrame(frames, "Untyped", -1);
    TFrameTree tree;
    tree.Build(frames);
    auto cmds = [](bool af, bool inf, bool ef, bool df, bool ap, bool ep, bool dp) {
        return TFrameCommands{af, inf, ef, df, ap, ep, dp};
    };
    struct Case {
        const char* current;
        TFrameCommands expected;
    } cases[] = {
        {nullptr, cmds(1, 0, 0, 0, 0, 0, 0)},       {"Manual", cmds(1, 1, 1, 1, 1, 0, 0)},
        {"Clock", cmds(1, 1, 1, 1, 1, 0, 0)},       {"Tariff", cmds(1, 1, 1, 1, 0, 0, 0)},
        {"Untyped", cmds(1, 1, 1, 1, 1, 0, 0)},     {"a", cmds(0, 0, 0, 0, 1, 1, 1)},
    };
    for (const auto& c : cases) {
        tree.SetCurrent(c.current ? Find(tree.Root(), c.current) : nullptr);
        EXPECT_EQ(tree.Commands(), c.expected) << (c.current ? c.current : "none");
    }
}

// The last argument chooses inside or after. With no current node a sibling goes last at top
// level. After Manual it lands right behind Manual. Inside, it becomes the last child, after
// Manual's parameters. The new frame becomes current, and the tree is marked changed.
TEST(FrameTree, AddingFramesAfterOrInside) {
    TFrameList frames;
    Sample(frames);
    TFrameTree tree;
    tree.Build(frames);
    tree.AddFrame("New1", kFrameManual, false);  // no current: last top level
    EXPECT_EQ(tree.Current()->Title, "New1");
    tree.SetCurrent(Find(tree.Root(), "Manual"));
    tree.AddFrame("New2", kFrameDateTime, false);  // right after Manual
    tree.SetCurrent(Find(tree.Root(), "Manual"));
    tree.AddFrame("New3", kFrameManual, true);  // last sub-frame of Manual
    EXPECT_EQ(Dump(tree.Root()), "Manual(-Sub(c) a b New3) New2 Tariff Clock New1");
    EXPECT_TRUE(tree.Changed());
    tree.SetCurrent(Find(tree.Root(), "a"));
    // A parameter cannot hold or precede a frame, so both forms refuse and add nothing.
    EXPECT_EQ(tree.AddFrame("Never", kFrameManual, false), nullptr);
    EXPECT_EQ(tree.AddFrame("Never", kFrameManual, true), nullptr);
    EXPECT_FALSE(Find(tree.Root(), "Never"));
}

TEST(FrameTree, AddingEditingAndDeletingParameters) {
    TFrameList frames;
    Sample(frames);
    TFrameTree tree;
    tree.Build(frames);
    tree.SetCurrent(Find(tree.Root(), "a"));
    // With a parameter current, the new parameter goes right after it. With a frame current, as
    // with Clock below, it becomes the frame's last child.
    tree.AddParam(Values("after a"));
    tree.SetCurrent(Find(tree.Root(), "Clock"));
    tree.AddParam(Values("in clock"));
    EXPECT_EQ(Dump(tree.Root()), "Manual(-Sub(c) a after a b) Tariff Clock(in clock)");

    // A tariff frame takes no new parameter, but a parameter under it does.
    tree.SetCurrent(Find(tree.Root(), "Tariff"));
    EXPECT_EQ(tree.AddParam(Values("refused")), nullptr);
    TFrameNodeData* clock = Find(tree.Root(), "Clock");
    tree.SetCurrent(clock);
    ASSERT_TRUE(tree.EditFrame("Clock", kFrameMorvaskTariffs));
    tree.SetCurrent(Find(tree.Root(), "in clock"));
    EXPECT_NE(tree.AddParam(Values("second")), nullptr);
    EXPECT_EQ(Dump(*clock), "in clock second");

    // Editing keeps the format bits outside 8-9.
    TFrameNodeData* b = Find(tree.Root(), "b");
    b->Format = 0x1200;
    tree.SetCurrent(b);
    // kParamFormatTime fills bits 8-9. 0x1200 with bits 8-9 cleared is 0x1000, and the result
    // 0x1300 shows the new format's bits there as 0x100. Number, class and column are taken from
    // the values.
    ASSERT_TRUE(tree.EditParam(Values("B", -3, kParamFormatTime)));
    EXPECT_EQ(b->Format, 0x1300);
    EXPECT_EQ(b->Number, -3);
    EXPECT_EQ(b->ClassId, 1);
    EXPECT_EQ(b->Column, "Col");
    EXPECT_EQ(tree.EditFrame("x", 100), false);  // a parameter is current

    // Deleting clears the current node. DeleteParam refuses a frame, and DeleteFrame removes the
    // frame's whole subtree with its sub-frames and parameters.
    ASSERT_TRUE(tree.DeleteParam());
    EXPECT_EQ(tree.Current(), nullptr);
    tree.SetCurrent(Find(tree.Root(), "Manual"));
    EXPECT_FALSE(tree.DeleteParam());
    ASSERT_TRUE(tree.DeleteFrame());
    EXPECT_EQ(tree.Current(), nullptr);
    EXPECT_EQ(Dump(tree.Root()), "Tariff Clock(in clock second)");
}

// ColumnItems is empty when nothing is current. Otherwise it lists the columns of the current
// frame's parameters, or of the current parameter's frame, each column once and sorted. The empty
// column sorts first, so the list starts with "".
TEST(FrameTree, ColumnItemsOfTheCurrentFrame) {
    TFrameList frames;
    TFrameElement* f = AddFrame(frames, "F", kFrameManual);
    AddParam(f, "a", 2)->Column = "Energy";
    AddParam(f, "b", 2)->Column = "Power";
    AddParam(f, "c", 2)->Column = "Energy";
    AddParam(f, "d", 2)->Column = "";
    AddFrame(f->SubFrames, "sub", kFrameManual);
    TFrameTree tree;
    tree.Build(frames);
    EXPECT_TRUE(tree.ColumnItems().empty());
    tree.SetCurrent(Find(tree.Root(), "c"));
    EXPECT_EQ(tree.ColumnItems(), (std::vector<std::string>{"", "Energy", "Power"}));
    tree.SetCurrent(Find(tree.Root(), "F"));
    EXPECT_EQ(tree.ColumnItems(), (std::vector<std::string>{"", "Energy", "Power"}));
}

// Above and Below a frame accept only frames, before or after it. Dropping anything On a frame
// makes it the last child. On a parameter target, Above gives Before and the other modes give
// After, and that holds for a dragged frame too.
TEST(FrameTree, DropPlacement) {
    struct Case {
        int target;
        TDropMode mode;
        int dragged;
        TDropPlace place;
    } cases[] = {
        {fnFrame, TDropMode::Above, fnFrame, TDropPlace::Before},
        {fnFrame, TDropMode::Above, fnParam, TDropPlace::None},
        {fnFrame, TDropMode::On, fnFrame, TDropPlace::LastChild},
        {fnFrame, TDropMode::On, fnParam, TDropPlace::LastChild},
        {fnFrame, TDropMode::Below, fnFrame, TDropPlace::After},
        {fnFrame, TDropMode::Below, fnParam, TDropPlace::None},
        {fnParam, TDropMode::Above, fnParam, TDropPlace::Before},
        {fnParam, TDropMode::On, fnParam, TDropPlace::After},
        {fnParam, TDropMode::Below, fnFrame, TDropPlace::After},
        {fnParam, TDropMode::Above, fnFrame, TDropPlace::Before},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropPlace(c.target, c.mode, c.dragged), c.place)
            << c.target << " " << static_cast<int>(c.mode) << " " << c.dragged;
}

// A drop moves the dragged node with all its children. It is refused for a parameter placed beside
// a frame, for a frame dropped under its own descendant ("Manual" below "c"), and for a frame
// dropped on itself. The tree is marked changed and the current node is kept in every case.
TEST(FrameTree, DropsMoveWholeSubtrees) {
    struct Case {
        const char* dragged;
        const char* target;
        TDropMode mode;
        bool moved;
        const char* after;
    } cases[] = {
        {"a", "Clock", TDropMode::On, true, "Manual(-Sub(c) b) Tariff Clock(a)"},
        {"b", "a", TDropMode::Above, true, "Manual(-Sub(c) b a) Tariff Clock"},
        {"a", "c", TDropMode::Below, true, "Manual(-Sub(c a) b) Tariff Clock"},
        {"a", "Clock", TDropMode::Above, false, "Manual(-Sub(c) a b) Tariff Clock"},
        {"Clock", "Manual", TDropMode::Above, true, "Clock Manual(-Sub(c) a b) Tariff"},
        {"Clock", "Sub", TDropMode::On, true, "Manual(-Sub(c Clock) a b) Tariff"},
        {"Clock", "a", TDropMode::On, true, "Manual(-Sub(c) a Clock b) Tariff"},
        {"Manual", "c", TDropMode::Below, false, "Manual(-Sub(c) a b) Tariff Clock"},
        {"Manual", "Manual", TDropMode::On, false, "Manual(-Sub(c) a b) Tariff Clock"},
        {"Sub", "Tariff", TDropMode::Below, true, "Manual(a b) Tariff -Sub(c) Clock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " -> " + c.target);
        TFrameList frames;
        Sample(frames);
        TFrameTree tree;
        tree.Build(frames);
        TFrameNodeData* current = Find(tree.Root(), "b");
        tree.SetCurrent(current);
        EXPECT_EQ(tree.Drop(Find(tree.Root(), c.dragged), Find(tree.Root(), c.target), c.mode), c.moved);
        EXPECT_EQ(Dump(tree.Root()), c.after);
        EXPECT_TRUE(tree.Changed());  // also when nothing moved
        EXPECT_EQ(tree.Current(), current);
    }
}

TEST(FrameTree, StoringGivesNewElementsFromTheTree) {
    TFrameList frames;
    Sample(frames);
    frames[0]->Params[0]->Title = "a  ";
    frames[0]->Params[0]->Column = "Value \t";
    // The flags 0x1F set both check bits and further bits that the store does not keep.
    frames[0]->Params[0]->Flags = 0x1F | kParamFormatHex;  // write marks are not carried over
    TFrameTree tree;
    tree.Build(frames);
    // Unchecking Manual does not uncheck its children. Only c is unchecked explicitly, and a and b
    // stay checked in the stored dump.
    tree.SetChecked(Find(tree.Root(), "Manual"), false);
    tree.SetChecked(Find(tree.Root(), "c"), false);
    EXPECT_TRUE(tree.Changed());
    TFrameList stored;
    // Store builds new elements into the given list from the tree. Frames without any stored
    // parameter come out with NoUserParams set, and Manual with parameters keeps it false.
    tree.Store(stored);
    EXPECT_EQ(Dump(stored), "-Manual(-Sub(-c) a b) Tariff Clock");
    ASSERT_EQ(stored.size(), 3u);
    const TFrameElement& manual = *stored[0];
    EXPECT_EQ(manual.Type, kFrameManual);
    EXPECT_EQ(manual.Flags, 0);
    EXPECT_FALSE(manual.NoUserParams);
    const TParamElement& a = *manual.Params[0];
    // Title and column are trimmed on both sides when stored. The index, class and logical name
    // carry over unchanged.
    EXPECT_EQ(a.Title, "a");
    EXPECT_EQ(a.Column, "Value");
    EXPECT_EQ(a.Flags, kParamUserEnabled | kParamFormatHex);
    EXPECT_EQ(a.Kind, kParamKindUser);
    EXPECT_EQ(a.Index, 2);
    EXPECT_EQ(a.ClassId, 3);
    EXPECT_EQ(a.LogicalName, (LN{1, 0, 1, 8, 0, 255}));
    EXPECT_EQ(manual.Params[1]->Index, -1);
    // b's original flags 0x203 store the same value as a's, so its 0x200 bit is carried as the hex
    // format next to kParamUserEnabled.
    EXPECT_EQ(manual.Params[1]->Flags, kParamUserEnabled | kParamFormatHex);
    // The tariff frame's own rows are not shown and so not stored: the frame
    // takes its parameters from its family table again.
    EXPECT_TRUE(stored[1]->Params.empty());
    EXPECT_TRUE(stored[1]->NoUserParams);
    EXPECT_EQ(stored[2]->Type, kFrameDateTime);
    EXPECT_TRUE(stored[2]->NoUserParams);
}

// Frames get their own shade. Parameters alternate by their position among all children of their
// parent, sub-frames included. c, first in Sub, is plain. a, second in Manual after Sub, is odd,
// and b, third, is plain again.
TEST(FrameTree, RowShades) {
    TFrameList frames;
    Sample(frames);
    TFrameTree tree;
    tree.Build(frames);
    EXPECT_EQ(tree.Shade(*Find(tree.Root(), "Manual")), TRowShade::Frame);
    EXPECT_EQ(tree.Shade(*Find(tree.Root(), "c")), TRowShade::Plain);     // first child
    EXPECT_EQ(tree.Shade(*Find(tree.Root(), "a")), TRowShade::OddParam);  // second child
    EXPECT_EQ(tree.Shade(*Find(tree.Root(), "b")), TRowShade::Plain);
}
