// A scale chosen while the workbench runs, headless: every page built so far
// (the shared meter, object-list and class pages, and the frame pages of
// every type, shown or not) and the open chart window take it, and each
// looks as one built at that scale (fonts, fixed sizes, row heights, gaps).
// And activating the main window brings the program's other windows up, a
// modal one on top. With ULVET_RENDER_DIR set, the window with a class page
// and a tariff page is saved before and after (scale_*.png).
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QValueAxis>
#include <filesystem>

#include "Application.h"
#include "Dlg_chart.h"
#include "Dlms_class_registry.h"
#include "Frame_base.h"
#include "Frame_profile.h"
#include "Frame_tarifs.h"
#include "Frame_user.h"
#include "Main.h"
#include "Meter_pages.h"
#include "Meter_tree.h"
#include "Page_factory.h"
#include "Qt_test_app.h"
#include "TestHost.h"
#include "Value_list.h"

#if ULVET_TEST_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

std::string DemoFolder() { return std::string(ULVET_SOURCE_DIR) + "/data/demo"; }

// A program folder with the demo tree and every page the program has.
struct Workbench {
    bool app = (TestApp(), true);
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    std::unique_ptr<TMainForm> w;

    Workbench() {
        RegisterInterfaceClasses();
        std::filesystem::copy(DemoFolder() + "/meters", home.path() + "/meters",
                              std::filesystem::copy_options::recursive);
        ClearPageMakers();
        RegisterMeterPages();
        RegisterUserFramePages();
        RegisterProfileFramePage();
        RegisterTariffPages();
        w = std::make_unique<TMainForm>();
        w->resize(1000, 700);
        w->show();
    }
    ~Workbench() {
        w.reset();
        ClearPageMakers();
    }
};

std::string Size(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

std::string FontText(const QFont& f) {
    const std::string size =
        f.pixelSize() > 0 ? std::to_string(f.pixelSize()) + "px" : std::to_string(f.pointSizeF()) + "pt";
    return size + (f.bold() ? " bold" : "") + (f.underline() ? " underlined" : "");
}

// What the scale sets on a widget and the widgets in it: fonts, fixed and
// least sizes, row heights, icon sizes and the gaps of the layouts; one line
// per widget in building order (Qt's own inner widgets left out).
std::vector<std::string> Look(QWidget* root) {
    std::vector<std::string> lines;
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->objectName().startsWith(QStringLiteral("qt_")) ||
            QByteArray(w->metaObject()->className()).contains("Private"))
            continue;
        std::string line = std::string(w->metaObject()->className()) + "/" + w->objectName().toStdString() + " " +
                           FontText(w->font()) + " min " + Size(w->minimumSize()) + " max " + Size(w->maximumSize());
        if (auto* list = qobject_cast<TValueList*>(w))
            line += " rows " + std::to_string(list->RowHeight()) + " head " + std::to_string(list->header()->minimumHeight());
        if (auto* table = qobject_cast<QTableView*>(w))
            line += " rows " + std::to_string(table->verticalHeader()->defaultSectionSize()) + " head " +
                    FontText(table->horizontalHeader()->font()) + " " + Size(table->horizontalHeader()->maximumSize());
        if (auto* button = qobject_cast<QToolButton*>(w)) line += " icon " + Size(button->iconSize());
        if (QLayout* layout = w->layout())
            for (int i = 0; i < layout->count(); ++i)
                if (QSpacerItem* gap = layout->itemAt(i)->spacerItem()) line += " gap " + Size(gap->sizeHint());
        lines.push_back(line);
    }
    // Compared as a set: the order in which children were made is no part of the look.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines that differ (empty when the two look the same).
std::string Differences(const std::vector<std::string>& shown, const std::vector<std::string>& fresh) {
    std::string out;
    for (size_t i = 0; i < std::max(shown.size(), fresh.size()); ++i) {
        const std::string a = i < shown.size() ? shown[i] : "<none>";
        const std::string b = i < fresh.size() ? fresh[i] : "<none>";
        if (a != b) out += "\n  rescaled: " + a + "\n  built:    " + b;
    }
    return out;
}

TMeterNode* FirstOfKind(TMeterNode* parent, int kind) {
    for (int i = 0; parent && i < parent->ChildCount(); ++i)
        if (parent->Child(i)->Data.Kind == kind) return parent->Child(i);
    return nullptr;
}

TMeterNode* ObjectOfClass(TMeterNode* objectList, int classId) {
    for (int i = 0; objectList && i < objectList->ChildCount(); ++i) {
        TMeterNode* n = objectList->Child(i);
        if (const TDLMSObjectElement* e = n->Data.ObjectElement(); e && e->GetClassId() == classId) return n;
    }
    return nullptr;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

TEST(ScaleWhileRunning, EveryPageAndTheOpenChartLookAsBuiltAtTheNewScale) {
    Workbench b;
    TMainForm& w = *b.w;
    TMainController& c = w.Controller();
    ASSERT_EQ(w.Scale(), 100);
    // The first demo meter gets a frame of every other type.
    TMeterNode* meter = c.Tree().Root()->Child(0)->Child(0);
    ASSERT_EQ(meter->Data.Kind, kNodeMeter);
    TProfileElement* profile = meter->Data.Profile;
    for (int type : {int(kFrameLoadProfile), int(kFrameTibenTariffs), int(kFrameUlvetTariffs), int(kFrameMorvaskTariffs)}) {
        auto frame = std::make_unique<TFrameElement>();
        frame->Title = "Frame " + std::to_string(type);
        frame->Type = type;
        frame->Flags = kFrameEnabled;
        profile->Frames.Add(std::move(frame));
    }
    BuildFrameNodes(c.Tree(), meter, profile);
    TMeterNode* objects = FirstOfKind(meter, kNodeObjectList);
    ASSERT_NE(objects, nullptr);
    if (objects->ChildCount() == 0) BuildObjectNodes(c.Tree(), objects);

    // Each node shown once: its page is built at 100.
    std::vector<TMeterNode*> nodes{meter, objects, ObjectOfClass(objects, 8), ObjectOfClass(objects, 3),
                                   ObjectOfClass(objects, 1)};
    for (int i = 0; i < meter->ChildCount(); ++i)
        if (IsFrameKind(meter->Child(i)->Data.Kind)) nodes.push_back(meter->Child(i));
    ASSERT_EQ(nodes.size(), 5u + 6u);
    std::vector<std::pair<TMeterNode*, TBaseFrame*>> pages;
    for (TMeterNode* node : nodes) {
        ASSERT_NE(node, nullptr);
        c.FocusNode(node);
        Settle();
        auto* page = dynamic_cast<TBaseFrame*>(node->Data.Page);
        ASSERT_NE(page, nullptr) << node->Data.Kind;
        EXPECT_EQ(page->Scale, 100);
        pages.emplace_back(node, page);
    }
    // A tariff page is on show, the others wait hidden.
    c.FocusNode(nodes.back());
    Settle();
    const char* out = std::getenv("ULVET_RENDER_DIR");
    if (out) {
        w.grab().save(QString::fromUtf8(out) + "/scale_100.png");
        c.FocusNode(nodes[2]);
        Settle();
        w.grab().save(QString::fromUtf8(out) + "/scale_100_class.png");
        c.FocusNode(nodes.back());
        Settle();
    }

    TChartForm chart(&w, 100, "Energies:");
    chart.show();
    Settle();
    const QSize chartSize = chart.size();

    w.ScaleActions[4]->trigger();  // Scale 4: 60
    ASSERT_EQ(w.Scale(), 60);
    Settle();

    for (const auto& [node, page] : pages) {
        SCOPED_TRACE(node->Data.Kind);
        EXPECT_EQ(page->Scale, 60);
        // The same page built at 60 for the same node, where the pages live.
        const TPageMaker maker = node->Data.Kind == kNodeObject
                                     ? ObjectPageMaker(node->Data.ObjectElement()->GetClassId())
                                     : NodePageMaker(node->Data.Kind);
        ASSERT_TRUE(maker);
        std::unique_ptr<TBaseFrame> fresh(maker(w.FrameStack, 60));
        fresh->SetNode(node);
        fresh->UpdateView(node);
        EXPECT_EQ(Differences(Look(page), Look(fresh.get())), "");
        // The header font and the rows, besides: five thirds of their design size.
        EXPECT_EQ(page->HeaderLabel->font().pixelSize(), ScaledSize(13, 60));
        EXPECT_EQ(page->ValueList->RowHeight(), ScaledSize(16, 60));
        EXPECT_EQ(page->TopPanel->height(), page->TopPanel->minimumHeight());
        EXPECT_GE(page->TopPanel->minimumHeight(), ScaledSize(20, 60));
    }
    if (out) {
        w.grab().save(QString::fromUtf8(out) + "/scale_60.png");
        c.FocusNode(nodes[2]);  // the clock's class page
        Settle();
        w.grab().save(QString::fromUtf8(out) + "/scale_60_class.png");
        c.FocusNode(nodes[7]);  // the load profile
        Settle();
        w.grab().save(QString::fromUtf8(out) + "/scale_60_profile.png");
    }

    // The open chart window: as built at 60, five thirds of its size.
    TChartForm built(&w, 60, "Energies:");
    built.show();
    Settle();
    EXPECT_EQ(chart.Scale, 60);
    EXPECT_EQ(Differences(Look(&chart), Look(&built)), "");
    EXPECT_EQ(FontText(chart.Chart->chart()->titleFont()), FontText(built.Chart->chart()->titleFont()));
    EXPECT_EQ(FontText(chart.AxisY()->labelsFont()), FontText(built.AxisY()->labelsFont()));
    EXPECT_EQ(chart.size(), chartSize * 100 / 60);
    if (out) chart.grab().save(QString::fromUtf8(out) + "/scale_60_chart.png");

    // And back: the pages as built at 100 again.
    w.ScaleActions[0]->trigger();
    for (const auto& [node, page] : pages) {
        EXPECT_EQ(page->HeaderLabel->font().pixelSize(), 13);
        EXPECT_EQ(page->ValueList->RowHeight(), 16);
    }
}

TEST(Activation, TheMainWindowBringsTheOtherWindowsUpAModalOneOnTop) {
    Workbench b;
    TMainForm& w = *b.w;
    std::vector<QWidget*> raised;
    w.RaiseWindow = [&](QWidget* window) { raised.push_back(window); };

    TChartForm chart(&w, 100, "Energies:");
    chart.show();
    QDialog hidden(&w);  // not shown: stays where it is
    w.ShowHintText("a hint");  // a tool tip: not a window to bring up
    Settle();
    raised.clear();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    Settle();
    ASSERT_TRUE(w.isActiveWindow());
    EXPECT_EQ(raised, std::vector<QWidget*>{&chart});

    // A modal window comes up last, above the others.
    QDialog modal(&w);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    Settle();
    EXPECT_EQ(WindowsToBringUp(&w), (std::vector<QWidget*>{&chart, &modal}));
    raised.clear();
    w.FormActivate();
    EXPECT_EQ(raised, (std::vector<QWidget*>{&chart, &modal}));
    modal.hide();
    chart.hide();
    EXPECT_TRUE(WindowsToBringUp(&w).empty());
    w.HideHintText();
}

#if ULVET_TEST_XCB
namespace {

// The top-level windows as the X server stacks them, from the bottom up
// (without a window manager they are the root window's children).
std::vector<xcb_window_t> Stacking() {
    std::vector<xcb_window_t> windows;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return windows;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    windows.assign(children, children + xcb_query_tree_children_length(tree));
    free(tree);
    return windows;
}

// Whether window a lies above window b.
bool Above(const QWidget& a, const QWidget& b) {
    const std::vector<xcb_window_t> order = Stacking();
    const auto at = [&](const QWidget& w) {
        return std::find(order.begin(), order.end(), static_cast<xcb_window_t>(w.winId())) - order.begin();
    };
    return at(a) > at(b) && at(a) < static_cast<long>(order.size());
}

}  // namespace

// On an X server: the main window activated over the chart window brings
// the chart up again.
TEST(Activation, OnAnXServerTheChartComesUpAboveTheActivatedMainWindow) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    Workbench b;
    TMainForm& w = *b.w;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TChartForm chart(&w, 100, "Energies:");
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chart));
    // The user brings the main window up: it comes up, the chart with it.
    w.raise();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::qWait(50);
    EXPECT_TRUE(Above(chart, w));
    // Without bringing the others up the main window would cover the chart.
    w.RaiseWindow = [](QWidget*) {};
    chart.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chart));
    w.raise();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::qWait(50);
    EXPECT_TRUE(Above(w, chart));
}
#endif
