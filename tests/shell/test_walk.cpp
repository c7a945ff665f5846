// The walk engine over the meter tree: every tree shape of a small set,
// every start node, the four key combinations and several sets of nodes
// that start nothing, against the selection the keys describe (the start
// node; with Ctrl its subtree; with Alt its following siblings; with both
// the following siblings with their subtrees); then read cycles: the cycle
// lines, Stop, a pass that starts nothing, and the object list's objects.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Host.h"
#include "Meter_tree.h"
#include "Walk.h"

namespace {

// A tree from "a(b c(d)) e": names in pre-order; parentheses hold children.
struct NamedTree {
    TMeterTree tree;
    std::map<std::string, TMeterNode*> nodes;
    std::vector<std::string> order;  // pre-order

    explicit NamedTree(const std::string& shape) {
        size_t pos = 0;
        Parse(shape, pos, nullptr);
    }
    void Parse(const std::string& s, size_t& pos, TMeterNode* parent) {
        TMeterNode* last = nullptr;
        while (pos < s.size()) {
            const char c = s[pos];
            if (c == ' ') {
                ++pos;
            } else if (c == '(') {
                ++pos;
                Parse(s, pos, last);
            } else if (c == ')') {
                ++pos;
                return;
            } else {
                std::string name;
                while (pos < s.size() && std::isalnum(static_cast<unsigned char>(s[pos]))) name += s[pos++];
                TMeterNodeData d;
                d.Kind = kNodeFolder;
                d.Title = name;
                last = tree.Insert(parent, -1, d);
                nodes[name] = last;
                order.push_back(name);
            }
        }
    }
    TMeterNode* operator[](const std::string& name) const { return nodes.at(name); }
};

// The nodes the keys select from start, in pre-order.
std::vector<std::string> Selection(const NamedTree& t, const std::string& start, TWalkKeys keys) {
    std::vector<std::string> out;
    const TMeterNode* s = t[start];
    std::function<void(const TMeterNode*)> subtree = [&](const TMeterNode* n) {
        out.push_back(n->Data.Title);
        for (int i = 0; i < n->ChildCount(); ++i) subtree(n->Child(i));
    };
    for (const TMeterNode* n = s; n; n = keys.Siblings ? n->NextSibling() : nullptr) {
        if (keys.Subtree)
            subtree(n);
        else
            out.push_back(n->Data.Title);
    }
    return out;
}

// Runs a walk as the main window does: the start node first (a start node
// that starts nothing ends the operation), then one end message per worker.
struct WalkRun {
    TWalkEngine engine;
    std::vector<std::string> started;
    std::vector<std::pair<std::string, int>> lines;
    int readies = 0;
    bool lastEndOfWalk = false;
    std::set<std::string> silent;  // nodes that start nothing
    TMeterNode* last = nullptr;

    WalkRun() {
        engine.Start = [this](TMeterNode* n) {
            if (silent.count(n->Data.Title)) return 1;
            started.push_back(n->Data.Title);
            last = n;
            return 0;
        };
        engine.Ready = [this](bool endOfWalk) {
            ++readies;
            lastEndOfWalk = endOfWalk;
        };
        engine.Log = [this](const std::string& text, uint32_t, int kind) { lines.push_back({text, kind}); };
    }
    // Starts at node; true when a worker started.
    bool Begin(TMeterNode* node, TWalkKeys keys, bool cycle = false) {
        engine.Reset();
        engine.State.Keys = keys;
        engine.State.CycleMode = cycle;
        engine.State.WalkNode = engine.State.StartNode = node;
        engine.State.StartLevel = node->Level();
        return engine.TryStart(node) == 0;
    }
    // Delivers end messages until the walk is over (at most `limit`).
    void Finish(int limit = 1000) {
        for (int i = 0; i < limit && readies == 0; ++i) engine.WorkerEnded(last);
    }
};

const char* const kShapes[] = {
    "a",
    "a b c",
    "a(b c) d",
    "a(b(c d) e) f(g) h",
    "r(a(b(c(d))) e(f g(h)) i)",
    "x(a(b c) d(e(f) g) h) y(z)",
};

const TWalkKeys kKeys[] = {{false, false}, {true, false}, {false, true}, {true, true}};

std::string KeyName(TWalkKeys k) {
    return std::string(k.Subtree ? "Ctrl" : "") + (k.Siblings ? "Alt" : "") + (k.Subtree || k.Siblings ? "" : "none");
}

}  // namespace

TEST(Walk, VisitsExactlyTheSelectionSkippingNodesThatStartNothing) {
    int cases = 0;
    for (const char* shape : kShapes) {
        NamedTree t(shape);
        const size_t n = t.order.size();
        // Silent sets: none, every node but one, leaves, inner nodes, odd
        // positions, and each node alone.
        std::vector<std::set<std::string>> silentSets = {{}};
        std::set<std::string> leaves, inner, odd;
        for (size_t i = 0; i < n; ++i) {
            const std::string& name = t.order[i];
            (t[name]->HasChildren() ? inner : leaves).insert(name);
            if (i % 2) odd.insert(name);
            silentSets.push_back({name});
        }
        silentSets.push_back(leaves);
        silentSets.push_back(inner);
        silentSets.push_back(odd);
        for (const std::string& start : t.order) {
            for (TWalkKeys keys : kKeys) {
                for (const auto& silent : silentSets) {
                    WalkRun run;
                    run.silent = silent;
                    std::vector<std::string> expected;
                    if (!silent.count(start)) {
                        for (const std::string& s : Selection(t, start, keys))
                            if (!silent.count(s)) expected.push_back(s);
                    }
                    if (run.Begin(t[start], keys)) run.Finish();
                    ASSERT_EQ(run.started, expected)
                        << shape << " from " << start << " keys " << KeyName(keys) << " silent " << silent.size();
                    if (!expected.empty()) {
                        EXPECT_EQ(run.readies, 1);
                    }
                    ++cases;
                }
            }
        }
    }
    EXPECT_GT(cases, 1000);
}

TEST(Walk, NextWalkNodeByKeys) {
    NamedTree t("a(b(c d) e) f(g) h");
    const int s = t["b"]->Level();
    struct Case {
        std::string from;
        TWalkKeys keys;
        const char* next;  // nullptr: the walk ends
    };
    const Case cases[] = {
        {"b", {false, false}, nullptr}, {"b", {true, false}, "c"}, {"b", {false, true}, "e"},
        {"b", {true, true}, "c"},       {"d", {true, false}, nullptr}, {"d", {true, true}, "e"},
        {"c", {true, false}, "d"},      {"e", {false, true}, nullptr}, {"e", {true, true}, nullptr},
    };
    for (const Case& c : cases) {
        TMeterNode* next = NextWalkNode(t[c.from], c.keys, s);
        TMeterNode* expected = c.next ? t[c.next] : nullptr;
        EXPECT_EQ(next, expected) << c.from << " " << KeyName(c.keys);
    }
}

TEST(Walk, KeysOfTheButtons) {
    EXPECT_EQ(WalkKeysFrom(false, false, false).Subtree, false);
    EXPECT_EQ(WalkKeysFrom(true, false, false).Subtree, true);
    EXPECT_EQ(WalkKeysFrom(false, true, false).Siblings, true);
    // Shift stands for Alt, which window managers often take.
    EXPECT_EQ(WalkKeysFrom(false, false, true).Siblings, true);
    EXPECT_EQ(WalkKeysFrom(false, false, true).Subtree, false);
}

TEST(Walk, ACycleRepeatsItsPassesWithCycleLines) {
    NamedTree t("a b c");
    WalkRun run;
    ASSERT_TRUE(run.Begin(t["a"], {false, true}, true));
    // Three passes over a, b, c.
    for (int i = 0; i < 8; ++i) run.engine.WorkerEnded(run.last);
    EXPECT_EQ(run.started, (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a", "b", "c"}));
    EXPECT_EQ(run.readies, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], (std::pair<std::string, int>{"Read cycle", kLogKindNormal}));
    EXPECT_EQ(run.lines[1], (std::pair<std::string, int>{"Read cycle (1)", kLogKindStatusOnly}));
    EXPECT_TRUE(run.engine.State.CycleRepeat);
    // Stop: the running worker ends, nothing else starts, the walk is over.
    run.engine.State.StopRequest = true;
    run.engine.WorkerEnded(run.last);
    EXPECT_EQ(run.readies, 1);
    EXPECT_TRUE(run.lastEndOfWalk);
    EXPECT_EQ(run.started.size(), 9u);
}

TEST(Walk, ACyclePassThatStartsNothingEndsTheCycle) {
    NamedTree t("a b");
    WalkRun run;
    ASSERT_TRUE(run.Begin(t["a"], {false, true}, true));
    run.engine.WorkerEnded(run.last);  // b
    // From now on no node starts: the next pass finds nothing and ends.
    run.silent = {"a", "b"};
    run.engine.WorkerEnded(run.last);
    EXPECT_EQ(run.started, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(run.readies, 1);
    EXPECT_FALSE(run.lastEndOfWalk);
    EXPECT_EQ(run.lines.size(), 1u);  // the first cycle line only
}

TEST(Walk, ACycleOnASingleNodeStaysOnIt) {
    NamedTree t("a b");
    WalkRun run;
    ASSERT_TRUE(run.Begin(t["a"], {}, true));
    for (int i = 0; i < 3; ++i) run.engine.WorkerEnded(run.last);
    EXPECT_EQ(run.started, (std::vector<std::string>{"a", "a", "a", "a"}));
    // The node stops starting: the cycle does not wander to its sibling.
    run.silent = {"a"};
    run.engine.WorkerEnded(run.last);
    EXPECT_EQ(run.started.size(), 4u);
    EXPECT_EQ(run.readies, 1);
}

TEST(Walk, WithoutAWalkNodeTheEndIsTheReadyState) {
    WalkRun run;
    run.engine.Reset();
    run.engine.WorkerEnded(nullptr);  // a Connect's worker
    EXPECT_EQ(run.readies, 1);
    EXPECT_TRUE(run.lastEndOfWalk);
}

TEST(Walk, AWriteWalkNeverCycles) {
    NamedTree t("a b");
    WalkRun run;
    run.engine.Reset();
    run.engine.State.WriteMode = true;
    run.engine.State.CycleMode = true;
    run.engine.State.Keys = {false, true};
    run.engine.State.WalkNode = run.engine.State.StartNode = t["a"];
    ASSERT_EQ(run.engine.TryStart(t["a"]), 0);
    run.Finish();
    EXPECT_EQ(run.started, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(run.readies, 1);
    EXPECT_TRUE(run.lines.empty());
}

TEST(Walk, ACycleOnAnObjectListGoesOnWithItsObjects) {
    TMeterTree tree;
    TMeterNodeData meter;
    meter.Kind = kNodeMeter;
    TMeterNode* m = tree.Insert(nullptr, -1, meter);
    TMeterNodeData list;
    list.Kind = kNodeObjectList;
    TMeterNode* l = tree.Insert(m, -1, list);
    std::vector<TMeterNode*> objects;
    for (int i = 0; i < 3; ++i) {
        TMeterNodeData o;
        o.Kind = kNodeObject;
        o.Title = "o" + std::to_string(i);
        TMeterNode* object = tree.Insert(l, -1, o);
        objects.push_back(object);
        TMeterNodeData a;
        a.Kind = kNodeAttribute;
        a.Title = "a";
        tree.Insert(object, -1, a);
    }
    WalkRun run;
    std::vector<TMeterNode*> started;
    run.engine.Start = [&](TMeterNode* n) {
        started.push_back(n);
        run.last = n;
        return 0;
    };
    ASSERT_TRUE(run.Begin(l, {}, true));
    run.engine.WorkerEnded(l);  // the list was read: the objects follow
    for (int i = 0; i < 5; ++i) run.engine.WorkerEnded(run.last);
    ASSERT_EQ(started.size(), 7u);
    EXPECT_EQ(started[0], l);
    EXPECT_EQ(std::vector<TMeterNode*>(started.begin() + 1, started.begin() + 4), objects);
    EXPECT_EQ(std::vector<TMeterNode*>(started.begin() + 4, started.end()), objects);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0].first, "Read of objects");
    EXPECT_EQ(run.lines[1].first, "Read cycle");
}
