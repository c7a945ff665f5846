// The main window, headless: built from a program folder with the demo
// tree, its menus, tool bar and texts, the log grid, the fast panel and
// what it writes at close. With ULVET_RENDER_DIR set it also saves a picture
// of itself there (main_window.png) to be looked at.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QWheelEvent>
#include <QTreeView>
#include <QTest>
#include <filesystem>
#include <memory>
#include <thread>

#include "Application.h"
#include "Dlms_class_registry.h"
#include "Logical_name.h"
#include "Host.h"
#include "Language.h"
#include "Main.h"
#include "Progress_dlg.h"
#include "Qt_test_app.h"
#include "Settings.h"
#include "TestHost.h"

namespace {

std::string DemoFolder() { return std::string(ULVET_SOURCE_DIR) + "/data/demo"; }

// A program folder holding the demo tree.
struct DemoHome {
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    DemoHome() {
        TestApp();
        RegisterInterfaceClasses();
        std::filesystem::copy(DemoFolder() + "/meters", home.path() + "/meters",
                              std::filesystem::copy_options::recursive);
    }
};

QStringList Texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (!a->isSeparator() && a->isVisible()) out << (a->menu() ? a->menu()->title() : a->text());
    return out;
}

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(MainWindow, MenusAndToolBarCarryTheEnglishTexts) {
    DemoHome demo;
    TMainForm w;
    QStringList menus;
    for (QAction* a : w.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Meter", "Frame", "Config", "Help"}));
    EXPECT_EQ(Texts(w.MeterMenu->actions()),
              (QStringList{"New folder", "Add folder", "Edit folder", "Del folder", "Add meter", "Edit meter",
                           "Del meter", "Read Object List", "Read Scaler Unit", "Save all", "Exit"}));
    EXPECT_EQ(Texts(w.FrameMenu->actions()),
              (QStringList{"Connect", "Read", "Read cycle", "Write", "Parameterize", "Stop", "Save configuration",
                           "Load configuration", "Save report to TXT", "Save report to XLS", "Graph"}));
    EXPECT_EQ(Texts(w.ConfigMenu->actions()),
              (QStringList{"Clear log", "Show log", "Autoscroll log", "Language", "Trace HDLC", "Trace DLMS",
                           "No scale", "Scale 1", "Scale 2", "Scale 3", "Scale 4"}));
    EXPECT_EQ(Texts(w.HelpMenu->actions()), QStringList{"About"});
    EXPECT_EQ(Texts(w.LogPopupMenu->actions()), (QStringList{"Copy", "Copy all", "Clear"}));
    QStringList hints;
    for (QAction* a : w.ToolPanel->actions())
        if (!a->isSeparator() && a->isVisible()) hints << a->toolTip();
    EXPECT_EQ(hints, (QStringList{"New folder", "Add folder", "Edit folder", "Delete folder", "Add meter",
                                  "Edit meter", "Delete meter", "Connect to meter", "Read", "Read cycle", "Write",
                                  "Parameterize", "Stop", "Save configuration to CFG-file",
                                  "Load configuration from CFG-file", "Save report to TXT-file",
                                  "Save report to XLS-file", "Show graph", "Expand all nodes", "Collapse all nodes",
                                  "About program", "Exit from program"}));
    for (QAction* a : w.ToolPanel->actions())
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        }
    EXPECT_EQ(w.windowTitle(), "Ulvet - DLMS");
    // The operations on a meter wait for the pages.
    EXPECT_FALSE(w.ReadParamAction->isEnabled());
    EXPECT_FALSE(w.StopAction->isEnabled());
    EXPECT_TRUE(w.SaveAllMetersAction->isEnabled());
    EXPECT_EQ(w.ReadParamAction->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(w.InsertFolderAction->shortcut(), QKeySequence("Shift+F7"));
}

TEST(MainWindow, StartsWithTheDemoTreeAndTheReadyLine) {
    DemoHome demo;
    TMainForm w;
    EXPECT_EQ(MainForm, &w);
    EXPECT_EQ(&Host(), static_cast<IHost*>(&w.Controller().Host()));
    EXPECT_EQ(w.MeterTree->model()->rowCount(), 1);
    const QModelIndex folder = w.MeterTree->model()->index(0, 0);
    EXPECT_EQ(folder.data().toString(), "Demo");
    EXPECT_EQ(w.MeterTree->model()->rowCount(folder), 2);
    EXPECT_EQ(w.WarningPanel->text(), " Ready");
    EXPECT_EQ(w.ShownPageWidget(), nullptr);
    EXPECT_EQ(w.Scale(), 100);
    // Selecting the meter shows its port and address and names it in the caption.
    TMeterNode* meter = w.Controller().Tree().FirstTopLevel()->FirstChild();
    w.Controller().FocusNode(meter);
    EXPECT_TRUE(w.AddressFastPanel->isVisibleTo(&w));
    EXPECT_FALSE(w.PortFastPanel->isVisibleTo(&w));  // a TCP meter has no serial port
    EXPECT_EQ(w.ServerAddressEdit->value(), 1);
    EXPECT_TRUE(w.windowTitle().startsWith("Ulvet - DLMS - Test meter"));
    EXPECT_TRUE(w.EditMeterAction->isEnabled());
    EXPECT_FALSE(w.EditFolderAction->isEnabled());
    w.Controller().FocusNode(w.Controller().Tree().FirstTopLevel());
    EXPECT_FALSE(w.FastPanel->isVisibleTo(&w));
    EXPECT_TRUE(w.EditFolderAction->isEnabled());
}

TEST(MainWindow, AFirstStartFitsTheWindowToTheScreen) {
    DemoHome demo;
    QRect area;
    QRect stored;
    {
        TMainForm w;
        ASSERT_NE(w.screen(), nullptr);
        area = w.screen()->availableGeometry();
        TSettingsValues expected;
        PlaceOnFirstStart(expected, TScreenArea{area.left(), area.top(), area.width(), area.height()}, 100);
        EXPECT_EQ(w.geometry(), QRect(expected.Left, expected.Top, expected.Width, expected.Height));
        if (area.width() >= 640 && area.height() >= 480) {
            EXPECT_TRUE(area.contains(w.geometry()));
        }
        EXPECT_EQ(w.TreeSplitter->sizes().value(0), expected.TreeSplitter);
        w.show();
        Settle();
        w.setGeometry(area.left() + 10, area.top() + 20, 700, 500);
        Settle();
        stored = w.geometry();
        w.close();
    }
    // The place kept at close is the place of the next start.
    TMainForm again;
    EXPECT_EQ(again.geometry().size(), stored.size());
    EXPECT_EQ(again.geometry().topLeft(), stored.topLeft());
}

TEST(MainWindow, LogLinesFromAnyThreadAndTheLogCommands) {
    DemoHome demo;
    TMainForm w;
    w.ReportMessage("an error", clError, kLogKindNormal);
    std::thread worker([] { Host().ReportMessage("from a worker", clWindow, kLogKindNormal); });
    worker.join();
    Settle();
    const TLogRows& rows = w.Controller().LogModel().Rows();
    ASSERT_GE(rows.Count(), 5u);
    EXPECT_NE(rows.At(rows.Count() - 1).Text.find("from a worker"), std::string::npos);
    // Autoscroll selects the newest row.
    EXPECT_EQ(w.LogStringGrid->currentIndex().row(), static_cast<int>(rows.Count()) - 1);
    w.LogClearActionExecute();
    EXPECT_EQ(rows.Count(), 1u);
    // Hiding and showing the log.
    w.LogShowAction->setChecked(false);
    w.LogShowActionExecute();
    EXPECT_EQ(w.LogSplitter->sizes()[1], 0);
    w.LogShowAction->setChecked(true);
    w.LogShowActionExecute();
    EXPECT_GT(w.LogSplitter->sizes()[1], 50);
}

TEST(MainWindow, ClosingWritesTheWindowPlaceAndSwitches) {
    DemoHome demo;
    {
        TMainForm w;
        w.resize(700, 500);
        w.TraceHDLCAction->setChecked(true);
        EXPECT_TRUE(w.IsTraceHDLC());
        w.LogScrollAction->setChecked(false);
        w.close();
    }
    const std::string text = ReadTextFile(demo.home.path() + "/ulvet-dlms.xml");
    EXPECT_NE(text.find("Width=\"700\""), std::string::npos);
    EXPECT_NE(text.find("<HDLC>1</HDLC>"), std::string::npos);
    EXPECT_NE(text.find("<Scroll>0</Scroll>"), std::string::npos);
    TMainForm again;
    EXPECT_TRUE(again.TraceHDLCAction->isChecked());
    EXPECT_TRUE(again.IsTraceHDLC());
    EXPECT_FALSE(again.IsLogScroll());
    EXPECT_EQ(again.width(), 700);
}

TEST(MainWindow, ScaleGrowsTheWindowAndItsRows) {
    DemoHome demo;
    WriteTextFile(demo.home.path() + "/ulvet-dlms.xml",
                  "<?xml version=\"1.0\"?><doc app=\"ulvet-dlms\" id=\"setting\" ver=\"1.0\">"
                  "<MainForm Width=\"1500\" Height=\"1000\"><Scale>60</Scale></MainForm></doc>");
    TMainForm w;
    const QRect area = w.screen()->availableGeometry();
    EXPECT_EQ(w.Scale(), 60);
    EXPECT_TRUE(w.ScaleActions[4]->isChecked());
    EXPECT_GE(w.LogStringGrid->verticalHeader()->defaultSectionSize(), 26);
    // Five thirds of the design size, as far as the screen goes.
    EXPECT_EQ(w.width(), std::min(1500, area.width()));
    EXPECT_EQ(w.minimumWidth(), std::min(1066, w.width()));
    const int rows60 = w.LogStringGrid->verticalHeader()->defaultSectionSize();
    w.ScaleActions[0]->trigger();
    EXPECT_EQ(w.Scale(), 100);
    EXPECT_LT(w.LogStringGrid->verticalHeader()->defaultSectionSize(), rows60);
    // Its size at No scale: what it was given at Scale 4, by the ratio,
    // as far as the screen goes (not what the screen left it).
    EXPECT_EQ(w.width(), std::clamp(1500 * 60 / 100, std::min(640, area.width()), area.width()));
    EXPECT_EQ(w.minimumWidth(), std::min(640, area.width()));
    // Back to the largest scale: the window grows, never beyond the screen.
    w.ScaleActions[4]->trigger();
    EXPECT_LE(w.width(), area.width());
    EXPECT_LE(w.height(), area.height());
    EXPECT_TRUE(area.contains(w.geometry()));
}

// The scale commands one after another on the shown window: at every scale
// the window with the window system's frame stays on the screen's work area
// with its status bar in it, and No scale again gives the window the size
// and place it had. With ULVET_RENDER_DIR set, the work area with the window
// on it is saved at each scale (scale_window_*.png).
TEST(MainWindow, AtEveryScaleTheWindowStaysOnTheWorkAreaAndNoScaleReturnsIt) {
    DemoHome demo;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect stored(area.left() + area.width() / 16, area.top() + area.height() / 16, area.width() * 7 / 8,
                       area.height() * 7 / 8);
    WriteTextFile(demo.home.path() + "/ulvet-dlms.xml",
                  "<?xml version=\"1.0\"?><doc app=\"ulvet-dlms\" id=\"setting\" ver=\"1.0\"><MainForm Left=\"" +
                      std::to_string(stored.left()) + "\" Top=\"" + std::to_string(stored.top()) + "\" Width=\"" +
                      std::to_string(stored.width()) + "\" Height=\"" + std::to_string(stored.height()) +
                      "\"><Scale>100</Scale></MainForm></doc>");
    TMainForm w;
    w.show();
    Settle();
    // A window manager tells the frame a moment after the window is shown.
    (void)QTest::qWaitFor([&w] { return w.frameGeometry() != w.geometry(); }, 1000);
    const QRect start = w.geometry();
    const char* dir = std::getenv("ULVET_RENDER_DIR");
    for (int i : {1, 2, 3, 4, 0, 4, 2, 0}) {
        w.ScaleActions[i]->trigger();
        Settle();
        const QRect frame = w.frameGeometry();
        const std::string at = "scale " + std::to_string(w.Scale()) + ": frame " + std::to_string(frame.left()) +
                               "," + std::to_string(frame.top()) + " " + std::to_string(frame.width()) + "x" +
                               std::to_string(frame.height());
        EXPECT_TRUE(area.contains(frame)) << at;
        QStatusBar* bar = w.statusBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible()) << at;
        EXPECT_TRUE(w.rect().contains(bar->geometry())) << at;
        if (i == 0) {
            EXPECT_EQ(w.geometry(), start) << at;
        }
        if (dir) {
            // The work area as the user sees it: the window in its frame.
            QImage screen(area.size(), QImage::Format_RGB32);
            screen.fill(QColor(40, 60, 90));
            QPainter painter(&screen);
            painter.fillRect(frame.translated(-area.topLeft()), QColor(20, 20, 20));
            painter.drawPixmap(w.geometry().topLeft() - area.topLeft(), w.grab());
            painter.end();
            screen.save(QString::fromUtf8(dir) + "/scale_window_" + QString::number(w.Scale()) + ".png");
        }
    }
}

// A settings file with sizes and places no screen has: the window starts
// inside the screen area at a usable size, and what it writes at close
// starts the same way again.
TEST(MainWindow, AStoredPlaceNoScreenHoldsIsFittedToTheScreen) {
    DemoHome demo;
    const char* const forms[] = {
        "<MainForm Left=\"8\" Top=\"8\" Width=\"40000\" Height=\"40000\"/>",
        "<MainForm Left=\"2147483647\" Top=\"-2147483648\" Width=\"2147483647\" Height=\"2147483647\"/>",
        "<MainForm Left=\"-2147483648\" Top=\"2147483647\" Width=\"-2147483648\" Height=\"0\"/>",
        "<MainForm Left=\"30000\" Top=\"30000\" Width=\"700\" Height=\"500\"><Tree><Splitter>2147483647</Splitter>"
        "</Tree></MainForm>",
    };
    for (const char* form : forms) {
        WriteTextFile(demo.home.path() + "/ulvet-dlms.xml",
                      std::string("<?xml version=\"1.0\"?><doc app=\"ulvet-dlms\" id=\"setting\" ver=\"1.0\">") +
                          form + "</doc>");
        QRect placed;
        {
            TMainForm w;
            const QRect area = w.screen()->availableGeometry();
            placed = w.geometry();
            EXPECT_TRUE(area.contains(placed)) << form;
            EXPECT_GE(w.width(), std::min(640, area.width())) << form;
            EXPECT_GE(w.height(), std::min(480, area.height())) << form;
            EXPECT_LE(w.TreeSplitter->sizes()[0], w.width()) << form;
            w.close();
        }
        TMainForm again;
        EXPECT_EQ(again.geometry(), placed) << form;
    }
}

TEST(MainWindow, RendersFilled) {
    const char* dir = std::getenv("ULVET_RENDER_DIR");
    if (!dir) GTEST_SKIP() << "ULVET_RENDER_DIR not set";
    DemoHome demo;
    {
        // A first start: the window and its panels at their design sizes.
        TMainForm first;
        first.show();
        Settle();
        EXPECT_TRUE(first.grab().save(QString::fromUtf8(dir) + "/first_start.png"));
    }
    TMainForm w;
    w.resize(1000, 640);
    w.TreeSplitter->setSizes({300, 700});
    w.show();
    w.ReportMessage("Connect", clWarningPanel, kLogKindNormal);
    w.ReportMessage("HDLC -> 7E A0 07 03 21 93 0F 01 7E", clWindow, kLogKindNormal);
    w.ReportMessage("-ERROR- Response time-out", clError, kLogKindNormal);
    w.ReportMessage("Interrupt", clBlack, kLogKindNormal);
    w.ReportMessage("Ready", clWarningPanel, kLogKindNormal);
    TMeterNode* meter = w.Controller().Tree().FirstTopLevel()->FirstChild();
    w.MeterTree->expandAll();
    w.MeterTree->collapse(w.Controller().TreeModel().IndexOf(meter->NextSibling()));
    w.Controller().FocusNode(meter);
    Settle();
    const QString path = QString::fromUtf8(dir) + "/main_window.png";
    EXPECT_TRUE(w.grab().save(path));
    w.TreePopupMenu->popup(QPoint(0, 0));
    Settle();
    EXPECT_TRUE(w.TreePopupMenu->grab().save(QString::fromUtf8(dir) + "/tree_popup.png"));
    w.TreePopupMenu->hide();
    w.MeterMenu->popup(QPoint(0, 0));
    Settle();
    EXPECT_TRUE(w.MeterMenu->grab().save(QString::fromUtf8(dir) + "/meter_menu.png"));
    w.MeterMenu->hide();
    w.ConfigMenu->popup(QPoint(0, 0));
    Settle();
    EXPECT_TRUE(w.ConfigMenu->grab().save(QString::fromUtf8(dir) + "/config_menu.png"));
    w.ConfigMenu->hide();
}

TEST(MainWindow, TheWheelMovesTheControlUnderTheMouseOneNodeAtATime) {
    EXPECT_EQ(WheelKey(120), Qt::Key_Up);
    EXPECT_EQ(WheelKey(-15), Qt::Key_Down);
    EXPECT_EQ(WheelKey(0), 0);
    DemoHome demo;
    TMainForm w;
    w.show();
    w.MeterTree->expandAll();
    TMeterNode* folder = w.Controller().Tree().FirstTopLevel();
    w.Controller().FocusNode(folder);
    w.LogStringGrid->setFocus();
    auto turn = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), w.MeterTree->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return WheelAsKeys(w.MeterTree->viewport(), &e);
    };
    EXPECT_TRUE(turn(-120));
    EXPECT_EQ(w.Controller().FocusedNode(), folder->FirstChild());
    EXPECT_TRUE(turn(-360));  // one node per turn, whatever its size
    EXPECT_EQ(w.Controller().FocusedNode(), folder->FirstChild()->FirstChild());
    EXPECT_TRUE(turn(120));
    EXPECT_EQ(w.Controller().FocusedNode(), folder->FirstChild());
}

namespace {

// Counts the passes of the event loop made while a progress window is up: a
// message that posts itself again runs once per pass (the last one posted
// may run after the counter has gone: it holds the count itself).
class PassCounter {
public:
    PassCounter() { Post(state_); }
    ~PassCounter() { state_->on = false; }
    int Passes() const { return state_->passes; }
    void Stop() { state_->on = false; }

private:
    struct State {
        int passes = 0;
        bool on = true;
    };
    static void Post(std::shared_ptr<State> state) {
        QMetaObject::invokeMethod(
            qApp,
            [state] {
                if (!state->on) return;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<TProgressForm*>(w) && w->isVisible()) ++state->passes;
                Post(state);
            },
            Qt::QueuedConnection);
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

// Loading the tree and Save all run on the window thread; the window stays
// painted because pending messages run once per meter.
TEST(MainWindow, LongTreeJobsLetPendingMessagesRunOncePerMeter) {
    DemoHome demo;
    PassCounter load;
    TMainForm w;
    load.Stop();
    const int meters = w.Controller().Storage().CountMeters();
    ASSERT_EQ(meters, 2);
    // One pass to show the progress window, then one per meter.
    EXPECT_GE(load.Passes(), 1 + meters);

    PassCounter save;
    w.SaveAllMetersAction->trigger();
    save.Stop();
    EXPECT_GE(save.Passes(), 1 + meters);
}

TEST(Application, TheDecimalSeparatorComesFromTheLocale) {
    SetDecimalSeparatorFrom(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GetDecimalSeparator(), ",");
    SetDecimalSeparatorFrom(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(GetDecimalSeparator(), ".");
    SetDecimalSeparator(0);
}
