// The enabling rules of the main window's commands as a table: the focused
// node's kind, its meter's client, whether an operation runs and on which
// node; the busy state; the timer's rules by the connection; and the error
// panel's text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Action_rules.h"
#include "Dlms.h"
#include "Meter_tree.h"
#include "Profile.h"
#include "TestHost.h"

namespace {

// A meter with an object list (one object with an attribute and a method
// group) and a frame; a second meter; a folder; a meter whose file failed.
struct Tree {
    TestHost host;
    ScopedHost scoped{host};
    TMeterTree tree;
    TProfileElement p1, p2;
    TFrameElement frame;
    TMeterNode *folder, *meter, *list, *object, *attribute, *method, *frameNode, *other, *otherFrame, *broken;

    Tree() {
        folder = AddNode(tree, nullptr, kNodeFolder, "F", 1, {}, nullptr);
        meter = AddNode(tree, folder, kNodeMeter, {}, 0, {}, &p1);
        list = AddNode(tree, meter, kNodeObjectList, {}, 0, {}, &p1);
        object = AddNode(tree, list, kNodeObject, {}, 0, {}, &p1);
        attribute = AddNode(tree, object, kNodeAttribute, {}, 1, {}, &p1);
        method = AddNode(tree, object, kNodeMethod, {}, 1, {}, &p1);
        frame.Type = kFrameManual;
        frameNode = AddNode(tree, meter, kFrameManual, {}, 0, TNodeElement(&frame), &p1);
        other = AddNode(tree, folder, kNodeMeter, {}, 0, {}, &p2);
        otherFrame = AddNode(tree, other, kFrameManual, {}, 0, TNodeElement(&frame), &p2);
        TMeterNodeData b;
        b.Kind = kNodeMeter;
        b.Title = "lost.xml";
        broken = tree.Insert(nullptr, -1, b);
    }
};

// The commands as a string of flags, in a fixed order, for readable tables:
// F folder commands (add, insert, edit, del), M meter commands (add, edit,
// del), then O object list, S scaler unit, C connect, Y cycle, R read,
// W write, P parameterize, X stop, the page commands (cfg save, cfg load,
// txt, xls, graph, print), f fast panel.
std::string Flags(const TActionStates& s) {
    using A = TActionStates;
    struct TFlag {
        bool A::* on;  // null: a gap between groups
        char c;
    };
    static const TFlag kFlags[] = {
        {&A::AddFolder, 'A'}, {&A::InsertFolder, 'I'}, {&A::EditFolder, 'E'}, {&A::DelFolder, 'D'}, {nullptr, ' '},
        {&A::AddMeter, 'a'}, {&A::EditMeter, 'e'}, {&A::DelMeter, 'd'}, {nullptr, ' '},
        {&A::ReadObjectList, 'O'}, {&A::ReadScalerUnit, 'S'}, {&A::Connect, 'C'}, {&A::CycleParam, 'Y'},
        {&A::ReadParam, 'R'}, {&A::WriteParam, 'W'}, {&A::ParamParam, 'P'}, {&A::Stop, 'X'}, {nullptr, ' '},
        {&A::SaveCfg, 's'}, {&A::LoadCfg, 'l'}, {&A::SaveTxt, 't'}, {&A::SaveXls, 'x'}, {&A::Graph, 'g'},
        {&A::Print, 'p'}, {nullptr, ' '},
        {&A::FastPanel, 'f'},
    };
    std::string out;
    for (const TFlag& f : kFlags) out += !f.on || s.*f.on ? f.c : '.';
    return out;
}

}  // namespace

TEST(ActionRules, SelectionRulesWhileIdle) {
    Tree t;
    struct Case {
        const char* what;
        TMeterNode* Tree::*node;
        const char* expected;
    };
    const Case cases[] = {
        {"folder", &Tree::folder, "AIED a.. ........ ...... ."},
        {"meter", &Tree::meter, "A... aed OSC..... ..tx.p f"},
        {"object list", &Tree::list, ".... aed OSCYR... ..tx.p f"},
        {"object", &Tree::object, ".... aed OSCYRW.. ..tx.p f"},
        {"attribute", &Tree::attribute, ".... aed OSCYRW.. ..tx.p f"},
        {"method", &Tree::method, ".... aed OSCYRW.. ..tx.p f"},
        {"frame", &Tree::frameNode, ".... aed OSCYRWP. sltxgp f"},
        // A meter whose file did not load can only be taken out of the tree.
        {"lost meter", &Tree::broken, "A... a.d ........ ...... ."},
    };
    for (const Case& c : cases) {
        TActionStates s;
        ApplySelectionRules(s, t.*c.node, nullptr);
        EXPECT_EQ(Flags(s), c.expected) << c.what;
    }
    TActionStates none;
    ApplySelectionRules(none, nullptr, nullptr);
    EXPECT_EQ(Flags(none), "A... a.. ........ ...... .");
}

TEST(ActionRules, AMeterWithAClientKeepsItsEditingStates) {
    Tree t;
    t.p1.DLMS.reset(new TDLMS(&t.p1));
    TActionStates s;
    s.EditMeter = s.DelMeter = s.FastPanel = false;
    s.AddMeter = false;
    ApplySelectionRules(s, t.frameNode, nullptr);
    // Add, edit and delete stay as the timer set them.
    EXPECT_EQ(Flags(s), ".... ... OSCYRWP. sltxgp .");
}

TEST(ActionRules, BusyStateAndTheActiveNode) {
    Tree t;
    TActionStates s;
    ApplySelectionRules(s, t.frameNode, nullptr);
    ApplyBusyRules(s);
    EXPECT_EQ(Flags(s), ".... a.. .......X ....g. .");

    // Back on the node of the running operation: nothing starts from it.
    TActionStates onActive = s;
    ApplySelectionRules(onActive, t.frameNode, t.frameNode);
    EXPECT_EQ(Flags(onActive), ".... a.. .......X ....g. .");

    // Another node of the same meter: its meter is neither edited nor deleted.
    TActionStates sameMeter = s;
    ApplySelectionRules(sameMeter, t.object, t.frameNode);
    EXPECT_EQ(Flags(sameMeter), ".... a.. .......X ..tx.p .");

    // Another meter without a client: editing on, starting stays off.
    TActionStates otherMeter = s;
    ApplySelectionRules(otherMeter, t.otherFrame, t.frameNode);
    EXPECT_EQ(Flags(otherMeter), ".... aed .......X sltxgp f");
}

TEST(ActionRules, TimerRulesFollowTheConnection) {
    Tree t;
    struct Case {
        const char* what;
        int alive;
        bool running;
        bool meterBusy;
        const char* expected;
        bool down;
    };
    const Case cases[] = {
        {"connected", 1, false, false, ".... a.. ........ ...... .", true},
        {"connected while busy", 1, true, false, ".... a.. .......X ...... .", true},
        {"idle", 0, false, false, ".... aed ........ ...... f", false},
        {"closed", -1, false, false, ".... aed ........ ...... f", false},
        {"no client", -2, false, false, ".... aed ........ ...... f", false},
        // An operation runs or the client is being released: nothing changes.
        {"closed while busy", -1, true, false, ".... ... .......X ...... .", false},
        {"released", 0, false, true, ".... ... ........ ...... .", false},
    };
    for (const Case& c : cases) {
        TActionStates s;
        s.AddFolder = s.AddMeter = false;
        s.Stop = c.running;
        ApplyTimerRules(s, t.object, c.alive, c.meterBusy);
        EXPECT_EQ(Flags(s), c.expected) << c.what;
        EXPECT_EQ(s.ConnectDown, c.down) << c.what;
    }
    // On a meter node Add folder follows; without a meter nothing happens.
    TActionStates s;
    ApplyTimerRules(s, t.meter, 1, false);
    EXPECT_TRUE(s.AddFolder);
    TActionStates unchanged;
    unchanged.AddFolder = false;
    ApplyTimerRules(unchanged, t.folder, 1, false);
    EXPECT_FALSE(unchanged.AddFolder);
}

TEST(ActionRules, ErrorPanelText) {
    struct Case {
        bool on;
        TErrorCounters counters;
        bool trace;
        int exceptions;
        const char* expected;
    };
    const Case cases[] = {
        {false, {true, 2, true, 5}, true, 1, ""},
        {true, {}, false, 3, ""},
        {true, {}, true, 3, " EX:3"},
        {true, {true, 2, false, 0}, false, 0, "DE:2"},
        {true, {true, 2, true, 5}, false, 0, "DE:2 HE:5"},
        {true, {true, 2, true, 5}, true, 1, "DE:2 HE:5 EX:1"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorPanelText(c.on, c.counters, c.trace, c.exceptions), c.expected);
}

TEST(ActionRules, HintFontByScale) {
    EXPECT_EQ(HintFontPoints(100), 8);
    EXPECT_EQ(HintFontPoints(90), 8);
    EXPECT_EQ(HintFontPoints(80), 10);
    EXPECT_EQ(HintFontPoints(70), 11);
    EXPECT_EQ(HintFontPoints(60), 13);
}
