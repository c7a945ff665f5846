// The meter pages in the main window, headless, against the test meter: the
// object-list page reads the list with the registers' scalers and units into
// the tree, its rows and the meter file; the class pages read and write
// attributes of a register, a clock and a load profile and run methods, with
// each attribute's error in its own row; a new read of the list re-points
// the pages, a stopped one keeps everything; the meter-profile page shows
// the last association and the link figures. With ULVET_RENDER_DIR set the
// object-list page and a clock page are rendered there after their reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../e2e/E2e_support.h"
#include "Dlms_class_frames.h"
#include "Dlms_class_registry.h"
#include "Main.h"
#include "Meter_file_objects.h"
#include "Meter_pages.h"
#include "Meterprofile_frame.h"
#include "Objectlist_frame.h"
#include "Page_factory.h"
#include "Page_test_support.h"
#include "Qt_test_app.h"
#include "Scale.h"
#include "Xml_file.h"

using page_test::WaitFor;

namespace {

const char* const kDeviceFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<doc app="ulvet-dlms" id="device" ver="1.0" value="Sim meter">
  <objects>
    <object logical_name="0-0:1.0.0*255" class_id="8" text="Meter clock"/>
    <object logical_name="1-0:1.8.0*255" class_id="3" text="Active energy import"/>
    <object logical_name="1-0:32.7.0*255" class_id="3" text="Voltage L1"/>
    <object logical_name="1-0:99.1.0*255" class_id="7" text="Load profile"/>
  </objects>
</doc>
)";

// The main window with the meter pages and one meter that reaches the test
// meter as its management client; the meter's object list not read yet.
struct PagesWindow {
    bool app = (TestApp(), true);
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    e2e::TcpSession session;
    std::unique_ptr<TMainForm> w;
    TProfileElement* profile = nullptr;
    TMeterNode* meter = nullptr;
    TMeterNode* list = nullptr;

    PagesWindow() {
        // The meter's device file names a few objects.
        WriteTextFile(cwd.file("sim_meter.xml"), kDeviceFile);
        session.UseManagement();
        RegisterInterfaceClasses();
        RegisterMeterPages();
        w = std::make_unique<TMainForm>();
        w->resize(1000, 640);
        w->show();
        TMainController& c = w->Controller();
        profile = c.Profiles().Add(std::make_unique<TProfileElement>());
        static_cast<TProfileSettings&>(*profile) = session.profile;
        profile->ProfileName = "Test meter";
        profile->Password = "12345678";  // the management client's
        profile->DeviceID = "Sim meter";
        meter = AddNode(c.Tree(), nullptr, kNodeMeter, {}, 0, {}, profile);
        list = AddNode(c.Tree(), meter, kNodeObjectList, {}, 0, {}, profile);
    }
    ~PagesWindow() {
        w->Controller().ReleaseAllClients();
        w.reset();
        ClearPageMakers();
    }

    TMainController& C() { return w->Controller(); }
    void Focus(TMeterNode* n) { C().FocusNode(n); }
    bool WaitReady() { return WaitFor([&] { return !w->StopAction->isEnabled(); }); }
    // Runs an action on the focused node and waits for the operation to end.
    ::testing::AssertionResult Run(QAction* action) {
        if (!action->isEnabled()) return ::testing::AssertionFailure() << "the command is disabled";
        action->trigger();
        if (!WaitReady()) return ::testing::AssertionFailure() << "the operation did not end";
        return ::testing::AssertionSuccess();
    }
    // Focuses node; its page, which is on show, as a Page (null when it is none).
    template <class Page>
    Page* Show(TMeterNode* node) {
        Focus(node);
        auto* page = dynamic_cast<Page*>(node ? node->Data.Page : nullptr);
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(w->ShownPage, node ? node->Data.Page : nullptr);
        return page;
    }
    // The same with node focused first.
    ::testing::AssertionResult Run(TMeterNode* node, QAction* action) {
        Focus(node);
        return Run(action);
    }
    ::testing::AssertionResult ReadList() {
        Focus(list);
        return Run(w->ReadParamAction);
    }
    bool Logged(const std::string& text) {
        return WaitFor([&] { return C().LogCopyAllText().find(text) != std::string::npos; }, 5000);
    }
    // After the lines queued so far have arrived.
    bool NotLogged(const std::string& text) {
        QTest::qWait(50);
        return C().LogCopyAllText().find(text) == std::string::npos;
    }

    TMeterNode* ObjectNode(const e2e::Ln& ln) const {
        const std::string name = TLogicalName(ln.data()).ToText();
        for (TMeterNode* n = list->FirstChild(); n; n = n->NextSibling())
            if (n->Data.ObjectElement() && n->Data.ObjectElement()->GetLogicalName().ToText() == name) return n;
        ADD_FAILURE() << "no object node " << name;
        return nullptr;
    }
    // The attribute (kind 5) or method (kind 6) node of an object.
    TMeterNode* MemberNode(const e2e::Ln& ln, int16_t kind, int number) const {
        TMeterNode* object = ObjectNode(ln);
        for (TMeterNode* g = object ? object->FirstChild() : nullptr; g; g = g->NextSibling()) {
            if (g->Data.Kind != kind) continue;
            for (TMeterNode* n = g->FirstChild(); n; n = n->NextSibling())
                if (n->Data.Number == number) return n;
        }
        ADD_FAILURE() << "no node " << kind << "/" << number;
        return nullptr;
    }
    void Render(QWidget* widget, const std::string& name) {
        QTest::qWait(50);
        const QPixmap shot = widget->grab();
        EXPECT_FALSE(shot.isNull());
        if (const char* dir = std::getenv("ULVET_RENDER_DIR"))
            shot.save(QString::fromStdString(std::string(dir) + "/" + name));
    }
};

// The row of an attribute or method on an object page.
const TDLMSFrameRow& AttributeRow(TDLMSFrame* page, int i) {
    return page->Logic().Rows().at(static_cast<size_t>(page->Logic().AttributeRow(i)));
}
const TDLMSFrameRow& MethodRow(TDLMSFrame* page, int i) {
    return page->Logic().Rows().at(static_cast<size_t>(page->Logic().MethodRow(i)));
}
TCellPaint Paint(TDLMSFrame* page, int row, bool focused = false) {
    TCellPaint paint;
    page->ValueListCellPaint(*page->ListRow(row), 1, focused, paint);
    return paint;
}

// Answers the next modal dialog with a result and keeps its texts.
struct DialogAnswer {
    QTimer timer;
    std::string caption;
    std::string text;
    bool answered = false;

    explicit DialogAnswer(int result) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, result] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            caption = dialog->windowTitle().toStdString();
            for (const QLabel* l : dialog->findChildren<QLabel*>()) text += l->text().toStdString() + "\n";
            answered = true;
            timer.stop();
            dialog->done(result);
        });
        timer.start();
    }
};

// Types text into the in-place editor the page has open and confirms it.
void TypeIntoEditor(TBaseFrame* page, const QString& text) {
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (editor = page->ValueList->findChild<QLineEdit*>()) != nullptr; }, 5000));
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(20);
}

std::string Utf16(const std::string& ascii) {
    std::string s;
    for (char c : ascii) {
        s.push_back(c);
        s.push_back('\0');
    }
    return s;
}

}  // namespace

TEST(MeterPagesWindow, TheObjectListIsReadWithScalersAndUnitsIntoTreePageAndMeterFile) {
    PagesWindow win;
    TMainForm& w = *win.w;
    auto* page = win.Show<TObjectListFrame>(win.list);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "Objects:");
    EXPECT_EQ(page->ValueList->Model().TopLevelCount(), 0);
    EXPECT_EQ(page->ValueList->Model().Columns(), (std::vector<std::string>{"logical_name", "class_id", "description"}));

    ASSERT_TRUE(win.Run(w.ReadParamAction));
    const TDLMSObjectList& objects = win.profile->ObjectList;
    const int count = static_cast<int>(objects.Count());
    ASSERT_GT(count, 20) << win.C().LogCopyAllText();
    EXPECT_EQ(win.list->ChildCount(), count);
    EXPECT_EQ(page->ValueList->Model().TopLevelCount(), count);
    EXPECT_TRUE(win.Logged("Reading list of objects"));
    EXPECT_TRUE(win.Logged("Reading units of measure"));
    EXPECT_TRUE(win.NotLogged("-ERROR-"));

    // Every register has the meter's scaler and unit.
    int registers = 0;
    for (const e2e::Ln& ln : {e2e::kVoltage, e2e::kFrequency, e2e::kActiveImport, e2e::kMaximumDemand}) {
        const TDLMSObjectElement* e = e2e::Find(*win.profile, ln);
        ASSERT_NE(e, nullptr);
        const e2e::Bytes su = win.session.meter.AttributeValue(e->GetClassId(), ln, 3);
        ASSERT_EQ(su.size(), 6u);
        EXPECT_EQ(e->GetScaler(), static_cast<int8_t>(su[3])) << e->GetLogicalName().ToText();
        EXPECT_EQ(e->GetUnit(), su[5]) << e->GetLogicalName().ToText();
        ++registers;
    }
    EXPECT_EQ(registers, 4);

    // Filled while the meter's page was on show, the page fits its columns
    // to the rows once it is shown again.
    EXPECT_GE(page->ValueList->columnWidth(0), page->ValueList->ContentWidth(0));
    EXPECT_GE(page->ValueList->columnWidth(1), page->ValueList->ContentWidth(1));
    EXPECT_GT(page->ValueList->ContentWidth(1), ScaledSize(100, 100)) << "the class names are wider than the least";

    // The page's rows.
    const auto& rows = page->Logic().Rows();
    const auto voltage = std::find(rows.begin(), rows.end(), e2e::Find(*win.profile, e2e::kVoltage));
    ASSERT_NE(voltage, rows.end());
    const int row = static_cast<int>(voltage - rows.begin());
    const TValueListModel& m = page->ValueList->Model();
    EXPECT_EQ(m.CellText(*m.TopLevel(row), 0), "1-0:32.7.0*255");
    EXPECT_EQ(m.CellText(*m.TopLevel(row), 1), "3 - Register");
    EXPECT_EQ(m.CellText(*m.TopLevel(row), 2), "Voltage L1");

    // The description is edited in place and goes into the device file.
    page->EditCell(m.TopLevel(row), 0);
    EXPECT_EQ(page->ValueList->findChild<QLineEdit*>(), nullptr) << "only the description takes an edit";
    page->EditCell(m.TopLevel(row), 2);
    TypeIntoEditor(page, "Voltage phase 1");
    EXPECT_EQ(m.CellText(*m.TopLevel(row), 2), "Voltage phase 1");
    EXPECT_NE(ReadTextFile(win.cwd.file("sim_meter.xml")).find("Voltage phase 1"), std::string::npos);

    // The meter node is open again and the list node focused; the meter file holds the list.
    EXPECT_EQ(win.meter->Data.Flags & kNodeReadingObjectList, 0);
    EXPECT_TRUE(w.MeterTree->isExpanded(win.C().TreeModel().IndexOf(win.meter)));
    EXPECT_EQ(win.C().FocusedNode(), win.list);
    EXPECT_EQ(w.ShownPage, page);
    ASSERT_FALSE(win.profile->FileName.empty());
    TMyXmlFile file(win.C().Storage().MeterFilePath(win.profile->FileName), "ulvet-dlms", false, "meter");
    TDLMSObjectList stored;
    ReadObjectList(file, stored);
    EXPECT_EQ(stored.Count(), objects.Count());
    const TDLMSObjectElement* storedVoltage = stored.FindObjectElement(e2e::kVoltage.data(), 3);
    ASSERT_NE(storedVoltage, nullptr);
    EXPECT_EQ(storedVoltage->GetUnit(), e2e::Find(*win.profile, e2e::kVoltage)->GetUnit());
    EXPECT_EQ(storedVoltage->GetScaler(), e2e::Find(*win.profile, e2e::kVoltage)->GetScaler());

    // A double click on a logical name selects the object's node and shows its page.
    page->ValueListDblClick(page->ValueList->Model().TopLevel(row), 0);
    EXPECT_EQ(win.C().FocusedNode(), win.ObjectNode(e2e::kVoltage));
    EXPECT_NE(dynamic_cast<TRegisterFrame*>(w.ShownPage), nullptr);

    win.Focus(win.list);
    win.Render(page, "object_list_page.png");
    win.Render(&w, "object_list_window.png");
}

TEST(MeterPagesWindow, ARegisterPageReadsItsAttributesAndAnAttributeErrorStaysInItsRow) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    TMeterNode* voltage = win.ObjectNode(e2e::kVoltage);
    auto* page = win.Show<TRegisterFrame>(voltage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "Register:");
    EXPECT_EQ(AttributeRow(page, 2).Value, " ") << "never read";

    ASSERT_TRUE(win.Run(w.ReadParamAction));
    const TDLMSObject& held = *e2e::Find(*win.profile, e2e::kVoltage)->GetObject();
    EXPECT_EQ(AttributeRow(page, 2).Value, held.GetAttributeText(2));
    EXPECT_NE(AttributeRow(page, 2).Value, " ");
    EXPECT_EQ(AttributeRow(page, 2).Status, "");
    EXPECT_EQ(AttributeRow(page, 3).Value, held.GetAttributeText(3));
    EXPECT_TRUE(win.Logged("Read 1-0:32.7.0*255"));

    // Another attribute of the object: the rows stay, the focus moves.
    const TDLMSFrameRow before = AttributeRow(page, 2);
    win.Focus(win.MemberNode(e2e::kVoltage, kNodeAttribute, 3));
    EXPECT_EQ(w.ShownPage, page);
    EXPECT_EQ(AttributeRow(page, 2).Value, before.Value);
    ASSERT_NE(page->ValueList->FocusedRow(), nullptr);
    EXPECT_EQ(page->ValueList->FocusedRow()->Id, page->Logic().AttributeRow(3));
    // Focusing a row selects its node in the tree.
    page->ValueList->FocusCell(page->ListRow(page->Logic().MethodRow(1)), 1);
    EXPECT_EQ(win.C().FocusedNode(), win.MemberNode(e2e::kVoltage, kNodeMethod, 1));

    // An attribute the meter refuses: its row, not the log.
    TMeterNode* denied = win.MemberNode(e2e::kNoAccess, kNodeAttribute, 2);
    auto* data = win.Show<TDataFrame>(denied);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Caption(), "Data:");
    ASSERT_TRUE(win.Run(w.ReadParamAction));
    const int row = data->Logic().AttributeRow(2);
    EXPECT_EQ(AttributeRow(data, 2).Status, e2e::kDeniedText);
    EXPECT_EQ(AttributeRow(data, 2).Value, "");
    EXPECT_EQ(Paint(data, row).Background, QColor(255, 0, 0));
    EXPECT_EQ(Paint(data, row, true).Background, QColor(128, 0, 0));
    THitInfo hit;
    hit.Row = data->ListRow(row);
    hit.Column = 1;
    EXPECT_EQ(data->GetCellStatusHint(hit), e2e::kDeniedText + " ");
    win.Focus(win.MemberNode(e2e::kNoAccess, kNodeAttribute, 1));
    win.Render(data, "data_error_page.png");
    EXPECT_TRUE(win.NotLogged("-ERROR-"));
}

TEST(MeterPagesWindow, AClockPageReadsEditsAndWritesItsTimeZone) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    TMeterNode* clock = win.ObjectNode(e2e::kClock);
    auto* page = win.Show<TClockFrame>(clock);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "Clock:");
    EXPECT_EQ(page->ValueList->Model().CellText(*page->ListRow(page->Logic().DescriptionRow()), 1), "Meter clock");
    ASSERT_TRUE(win.Run(w.ReadParamAction));
    EXPECT_NE(AttributeRow(page, 2).Value.find("15.03.2024 Fr 10:20:30"), std::string::npos) << AttributeRow(page, 2).Value;
    for (int i = 2; i <= 9; ++i) EXPECT_EQ(AttributeRow(page, i).Status, "") << i;
    win.Render(page, "clock_page.png");
    win.Render(&w, "clock_window.png");

    // The time zone typed in place and written from its attribute node.
    const int zoneRow = page->Logic().AttributeRow(3);
    page->EditCell(page->ListRow(zoneRow), 1);
    TypeIntoEditor(page, "-120");
    EXPECT_EQ(AttributeRow(page, 3).Value.substr(0, 4), "-120");
    ASSERT_TRUE(win.Run(win.MemberNode(e2e::kClock, kNodeAttribute, 3), w.WriteParamAction));
    EXPECT_EQ(AttributeRow(page, 3).Status, "");
    EXPECT_EQ(win.session.meter.AttributeValue(8, e2e::kClock, 3), (e2e::Bytes{0x10, 0xFF, 0x88}));

    // A text that does not parse: the message box, and the row keeps its value.
    DialogAnswer answer(kMrOk);
    page->EditCell(page->ListRow(zoneRow), 1);
    TypeIntoEditor(page, "abc");
    ASSERT_TRUE(WaitFor([&] { return answer.answered; }, 5000));
    EXPECT_EQ(answer.caption, "Error");
    EXPECT_NE(answer.text.find("Invalid parameter value"), std::string::npos);
    EXPECT_EQ(AttributeRow(page, 3).Value.substr(0, 4), "-120");
}

TEST(MeterPagesWindow, AProfileWritesBackItsCaptureObjectsAndARefusedWriteStaysInItsRow) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    const e2e::Bytes captured = win.session.meter.AttributeValue(7, e2e::kLoadProfile, 3);
    TMeterNode* capture = win.MemberNode(e2e::kLoadProfile, kNodeAttribute, 3);
    auto* page = win.Show<TProfileGenericFrame>(capture);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "Profile generic:");
    ASSERT_TRUE(win.Run(w.ReadParamAction));
    EXPECT_EQ(AttributeRow(page, 3).Status, "");
    EXPECT_NE(AttributeRow(page, 3).Value, " ");
    win.Render(page, "profile_page.png");
    const uint64_t before = win.session.meter.stats().apdus;
    ASSERT_TRUE(win.Run(w.WriteParamAction));
    EXPECT_GT(win.session.meter.stats().apdus, before);
    EXPECT_EQ(AttributeRow(page, 3).Status, "");
    EXPECT_EQ(win.session.meter.AttributeValue(7, e2e::kLoadProfile, 3), captured);

    // The buffer was never read: writing the whole object refuses it in its row.
    ASSERT_TRUE(win.Run(win.ObjectNode(e2e::kLoadProfile), w.WriteParamAction));
    EXPECT_EQ(AttributeRow(page, 3).Status, "");
    if (e2e::Find(*win.profile, e2e::kLoadProfile)->CanWriteAttribute(2)) {
        EXPECT_EQ(AttributeRow(page, 2).Status, "Writing without Reading is not allowed");
    }

    // A register value the meter does not let write.
    TMeterNode* energy = win.MemberNode(e2e::kActiveImport, kNodeAttribute, 2);
    auto* reg = win.Show<TRegisterFrame>(energy);
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(win.Run(w.ReadParamAction));
    ASSERT_TRUE(win.Run(w.WriteParamAction));
    EXPECT_NE(AttributeRow(reg, 2).Status, "");
    EXPECT_EQ(Paint(reg, reg->Logic().AttributeRow(2)).Background, QColor(255, 0, 0));
}

TEST(MeterPagesWindow, MethodsRunFromTheirNodesAndARefusalStaysInItsRow) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());

    // Before the object was read nothing is run.
    const uint64_t before = win.session.meter.stats().apdus;
    ASSERT_TRUE(win.Run(win.MemberNode(e2e::kOperatingTime, kNodeMethod, 1), w.WriteParamAction));
    EXPECT_TRUE(win.Logged("-ERROR- Method executing without Reading is not allowed"));
    EXPECT_EQ(win.session.meter.stats().apdus, before);

    ASSERT_TRUE(win.Run(win.ObjectNode(e2e::kOperatingTime), w.ReadParamAction));
    auto* page = win.Show<TRegisterFrame>(win.MemberNode(e2e::kOperatingTime, kNodeMethod, 1));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(win.Run(w.WriteParamAction));
    EXPECT_TRUE(win.Logged("Execute 0-0:96.8.0*255 (reset)"));
    EXPECT_EQ(MethodRow(page, 1).Status, "");
    ASSERT_TRUE(win.Run(win.ObjectNode(e2e::kOperatingTime), w.ReadParamAction));
    EXPECT_EQ(AttributeRow(page, 2).Value.substr(0, 1), "0");

    // The energy register's reset is refused by the meter.
    ASSERT_TRUE(win.Run(win.ObjectNode(e2e::kActiveImport), w.ReadParamAction));
    ASSERT_TRUE(win.Run(win.MemberNode(e2e::kActiveImport, kNodeMethod, 1), w.WriteParamAction));
    EXPECT_NE(MethodRow(page, 1).Status, "");
    EXPECT_EQ(Paint(page, page->Logic().MethodRow(1)).Background, QColor(255, 0, 0));
}

TEST(MeterPagesWindow, RemoteDisconnectRunsOnlyWhenTheUserSaysYes) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    auto* page = win.Show<TDLMSFrame>(win.ObjectNode(e2e::kDisconnect));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "") << "the plain object page";
    ASSERT_TRUE(win.Run(w.ReadParamAction));
    win.Focus(win.MemberNode(e2e::kDisconnect, kNodeMethod, 1));

    const uint64_t before = win.session.meter.stats().apdus;
    {
        DialogAnswer no(kMrNo);
        ASSERT_TRUE(win.Run(w.WriteParamAction));
        EXPECT_TRUE(no.answered);
        EXPECT_NE(no.text.find("remote_disconnect"), std::string::npos);
    }
    EXPECT_EQ(win.session.meter.stats().apdus, before) << "nothing sent";
    {
        DialogAnswer yes(kMrYes);
        ASSERT_TRUE(win.Run(w.WriteParamAction));
        EXPECT_TRUE(yes.answered);
    }
    EXPECT_TRUE(win.Logged("Execute 0-0:96.3.10*255 (remote_disconnect)"));
    EXPECT_EQ(MethodRow(page, 1).Status, "");
}

TEST(MeterPagesWindow, ANewListRepointsThePagesAndAStoppedReadKeepsEverything) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    TMeterNode* voltage = win.ObjectNode(e2e::kVoltage);
    auto* page = win.Show<TRegisterFrame>(voltage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(win.Run(w.ReadParamAction));
    const TDLMSObjectElement* old = e2e::Find(*win.profile, e2e::kVoltage);
    EXPECT_EQ(page->Logic().Node().Element, old);

    // The list read again: the old entries, their nodes and the rows go.
    ASSERT_TRUE(win.Run(win.list, w.ReadObjectListAction));
    EXPECT_EQ(page->Node, nullptr);
    EXPECT_TRUE(page->Logic().Rows().empty());
    const TDLMSObjectElement* fresh = e2e::Find(*win.profile, e2e::kVoltage);
    EXPECT_NE(fresh, old);
    auto* listPage = dynamic_cast<TObjectListFrame*>(win.list->Data.Page);
    ASSERT_NE(listPage, nullptr);
    for (const TDLMSObjectElement* e : listPage->Logic().Rows()) {
        bool listed = false;
        for (const auto& entry : win.profile->ObjectList) listed = listed || entry.get() == e;
        EXPECT_TRUE(listed) << "every row an entry of the new list";
    }
    TMeterNode* again = win.ObjectNode(e2e::kVoltage);
    win.Focus(again);
    EXPECT_EQ(w.ShownPage, page);
    EXPECT_EQ(page->Logic().Node().Element, fresh);
    EXPECT_EQ(AttributeRow(page, 2).Value, " ") << "the new entry was not read yet";

    // A read that is stopped keeps the list, the nodes and the rows.
    const int count = win.list->ChildCount();
    win.Focus(win.list);
    win.session.meter.faults().SetByteDelay(20);
    w.ReadObjectListAction->trigger();
    ASSERT_TRUE(w.StopAction->isEnabled());
    ASSERT_TRUE(win.Logged("Reading list of objects"));
    w.StopAction->trigger();
    ASSERT_TRUE(win.WaitReady());
    win.session.meter.faults().Clear();
    EXPECT_TRUE(win.Logged("Break"));
    EXPECT_EQ(e2e::Find(*win.profile, e2e::kVoltage), fresh);
    EXPECT_EQ(win.ObjectNode(e2e::kVoltage), again);
    EXPECT_EQ(win.list->ChildCount(), count);
    EXPECT_EQ(static_cast<int>(listPage->Logic().Rows().size()), count);
    EXPECT_EQ(win.meter->Data.Flags & kNodeReadingObjectList, 0);
    EXPECT_TRUE(w.MeterTree->isExpanded(win.C().TreeModel().IndexOf(win.meter)));
}

namespace {

// Passes every call on to the window's host and notes each log line with
// the thread that logged it.
struct ThreadNotingHost : IHost {
    struct Line {
        std::string text;
        uint32_t colour;
        std::thread::id thread;
    };
    IHost& window;
    mutable std::mutex mutex;
    std::vector<Line> lines;

    ThreadNotingHost() : window(Host()) { SetHost(this); }
    ~ThreadNotingHost() override { SetHost(&window); }
    void ReportMessage(const std::string& text, uint32_t colour, int kind) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back({text, colour, std::this_thread::get_id()});
        }
        window.ReportMessage(text, colour, kind);
    }
    bool IsTraceDLMS() const override { return window.IsTraceDLMS(); }
    bool IsTraceHDLC() const override { return window.IsTraceHDLC(); }
    void SignalActivity(Activity step) override { window.SignalActivity(step); }
    TibenEndpoint TibenServer(int set) const override { return window.TibenServer(set); }
    std::string SerialDevicePath(int comNumber) const override { return window.SerialDevicePath(comNumber); }
    // The lines that contain part.
    std::vector<Line> With(const std::string& part) const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Line> found;
        for (const Line& l : lines)
            if (l.text.find(part) != std::string::npos) found.push_back(l);
        return found;
    }
};

// The meter file's entries left in the meters folder besides the tree file.
std::vector<std::string> MeterFolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename() != "meters.xml") names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

// The first read of the object list of a meter whose file was never written
// writes the file whole, as the page's worker writes any meter file: the
// settings and frames as the window holds them, then the list, loaded back
// as they were. The write runs on the worker, not the window thread: a write
// that fails is logged in red from the worker's thread, and leaves no file,
// not even in part; the next save of the tree writes it then.
TEST(MeterPagesWindow, TheFirstReadOfANewMeterWritesItsFileWholeOffTheWindowThread) {
    PagesWindow win;
    TProfileElement& p = *win.profile;
    TFrameElement* frame = p.Frames.Add(std::make_unique<TFrameElement>());
    frame->Type = kFrameManual;
    frame->Title = "Energies";
    frame->Flags = kFrameEnabled;
    auto row = std::make_unique<TParamElement>();
    row->Title = "Voltage";
    row->Flags = kParamUserEnabled;
    row->ClassId = 3;
    std::copy(e2e::kVoltage.begin(), e2e::kVoltage.end(), row->LogicalName.begin());
    row->Index = 2;
    frame->AddUserParam(std::move(row));
    p.ModemInit = "ATZ";
    ThreadNotingHost host;
    TMeterStorage& storage = win.C().Storage();
    ASSERT_FALSE(storage.HasMeterFile(p));

    ASSERT_TRUE(win.ReadList());
    EXPECT_TRUE(win.NotLogged("-ERROR-")) << win.C().LogCopyAllText();
    ASSERT_TRUE(storage.HasMeterFile(p));
    const std::string path = storage.MeterFilePath(p.FileName);
    {
        TMyXmlFile file(path, "ulvet-dlms", false, "meter", kXmlFileModePrivate, MeterFileMaxSize());
        EXPECT_EQ(file.ReadString({}, "meter/ProfileName", ""), "Test meter");
        EXPECT_EQ(file.ReadString({}, "meter/DeviceID", ""), "Sim meter");
        EXPECT_EQ(file.ReadString({}, "meter/config/Password/", ""), "12345678");
        EXPECT_EQ(file.ReadString({}, "meter/config/Modem/Init/", ""), "ATZ");
        EXPECT_EQ(file.ReadInt({}, "meter/config/IP/Port/", 0), p.IPPort);
        EXPECT_EQ(file.ReadString({}, "meter/frames/frame/title", ""), "Energies");
        EXPECT_EQ(file.ReadString({}, "meter/frames/frame/parameter/object/logical_name", ""), "1-0:32.7.0*255");
        TDLMSObjectList stored;
        ReadObjectList(file, stored);
        ASSERT_EQ(stored.Count(), p.ObjectList.Count());
        const TDLMSObjectElement* voltage = stored.FindObjectElement(e2e::kVoltage.data(), 3);
        ASSERT_NE(voltage, nullptr);
        EXPECT_EQ(voltage->GetScaler(), e2e::Find(p, e2e::kVoltage)->GetScaler());
        EXPECT_EQ(voltage->GetUnit(), e2e::Find(p, e2e::kVoltage)->GetUnit());
    }
    EXPECT_EQ(MeterFolderEntries(storage.MetersFolder()), std::vector<std::string>{p.FileName});

    // The file gone again, and a bound the list fits but the whole file,
    // with its long modem string, does not.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const int64_t stored = StoredObjectListSize(p.ObjectList);
    const int64_t bound = MeterFileMaxSize();
    SetMeterFileMaxSize(stored + stored / 8);
    p.ModemInit = std::string(size_t(stored), 'A');
    const bool read = win.Run(win.list, win.w->ReadObjectListAction);
    SetMeterFileMaxSize(bound);
    ASSERT_TRUE(read);
    const std::string error = "Error saving XML file: " + path + ": File too large";
    EXPECT_TRUE(win.Logged(error)) << win.C().LogCopyAllText();
    const std::vector<ThreadNotingHost::Line> lines = host.With(error);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, clError);
    EXPECT_NE(lines[0].thread, std::this_thread::get_id()) << "written on the window thread";
    EXPECT_FALSE(storage.HasMeterFile(p));
    EXPECT_TRUE(MeterFolderEntries(storage.MetersFolder()).empty()) << "no file, no temporary";
    EXPECT_FALSE(storage.FirstWritePending(p.FileName));
    ASSERT_TRUE(storage.SaveMeterTree());
    EXPECT_TRUE(storage.HasMeterFile(p));
}

TEST(MeterPagesWindow, SecretsShowOnThePageButNotInItsReport) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    auto* page = win.Show<TLocalPortSetupFrame>(win.ObjectNode(e2e::kLocalPort));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(win.Run(w.ReadParamAction));
    EXPECT_NE(AttributeRow(page, 7).Value.find("P1-40711"), std::string::npos);

    const std::string file = win.cwd.file("port.txt");
    win.C().WindowCalls().FileChooser = [&](TFileKind, const std::string&) { return file; };
    w.SaveTxtAction->trigger();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes.find(Utf16("P1-40711")), std::string::npos);
    EXPECT_EQ(bytes.find(Utf16("W5-83933")), std::string::npos);
    EXPECT_NE(bytes.find(Utf16("**")), std::string::npos);
    EXPECT_EQ(win.C().LogCopyAllText().find("P1-40711"), std::string::npos);
}

TEST(MeterPagesWindow, TheMeterProfilePageShowsTheLastAssociationAndTheLinkFigures) {
    PagesWindow win;
    TMainForm& w = *win.w;
    auto* page = win.Show<TMeterProfileFrame>(win.meter);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "Meter: Test meter");
    const TValueListModel& m = page->ValueList->Model();
    ASSERT_EQ(m.TopLevelCount(), 22);
    EXPECT_EQ(m.Columns(), (std::vector<std::string>{"Parameter", "Client", "Server"}));
    auto cell = [&](int id, int column) {
        for (int i = 0; i < m.TopLevelCount(); ++i)
            if (m.TopLevel(i)->Id == id) return m.CellText(*m.TopLevel(i), column);
        return std::string("<no row>");
    };
    EXPECT_EQ(cell(6, 0), "Active connection");
    EXPECT_EQ(cell(6, 1), "") << "no client yet";
    EXPECT_EQ(cell(13, 2), "");

    ASSERT_TRUE(win.ReadList());
    win.Focus(win.meter);
    ASSERT_TRUE(WaitFor([&] { return cell(6, 1) == "true"; }, 5000)) << cell(6, 1);
    EXPECT_EQ(cell(7, 1), "1 -> *.1");
    EXPECT_EQ(cell(7, 2), "*.1 <- 1");
    EXPECT_EQ(cell(9, 1), "Logical Name");
    EXPECT_EQ(cell(9, 2), "Logical Name");
    EXPECT_EQ(cell(13, 1), "Low Security");
    EXPECT_EQ(cell(15, 1), "true");
    EXPECT_EQ(cell(18, 1), "6");
    EXPECT_EQ(cell(19, 1), "00.7E.1F");
    EXPECT_EQ(cell(21, 2), std::to_string(win.profile->DLMS->AareInfo.MaxPDU));
    EXPECT_EQ(cell(24, 2), "true");
    EXPECT_EQ(cell(25, 2), "0");
    EXPECT_EQ(cell(25, 1), "");
    EXPECT_NE(cell(22, 2), "0");
    EXPECT_FALSE(page->ValueList->horizontalScrollBar()->isVisible()) << "the columns fit";
    EXPECT_FALSE(page->ValueList->verticalScrollBar()->isVisible()) << "the 22 rows fit";
    win.Render(page, "meter_profile_page.png");
    // On a narrow page the captions keep their width.
    w.resize(560, 480);
    QTest::qWait(50);
    EXPECT_GE(page->ValueList->columnWidth(0), page->ValueList->ContentWidth(0));
    win.Render(page, "meter_profile_narrow.png");

    // Closed by the user: the page follows within a tick.
    ASSERT_TRUE(win.Run(win.meter, w.ConnectAction));
    ASSERT_TRUE(WaitFor([&] { return cell(6, 1) == "false"; }, 5000));
}

TEST(MeterPagesWindow, TheMeterProfilePageFollowsTheMeterWhileAnOperationRuns) {
    PagesWindow win;
    TMainForm& w = *win.w;
    // A slow meter: the list read (which makes the client and associates)
    // runs for seconds.
    win.session.meter.faults().SetByteDelay(20);
    win.Focus(win.list);
    w.ReadObjectListAction->trigger();
    ASSERT_TRUE(w.StopAction->isEnabled());
    auto* page = win.Show<TMeterProfileFrame>(win.meter);
    ASSERT_NE(page, nullptr);
    const TValueListModel& m = page->ValueList->Model();
    auto cell = [&](int id, int column) {
        for (int i = 0; i < m.TopLevelCount(); ++i)
            if (m.TopLevel(i)->Id == id) return m.CellText(*m.TopLevel(i), column);
        return std::string("<no row>");
    };
    // The figures of the association come while the read still runs.
    ASSERT_TRUE(WaitFor([&] { return cell(6, 1) == "true"; }, 10000)) << cell(6, 1);
    EXPECT_TRUE(w.StopAction->isEnabled()) << "the read is still running";
    EXPECT_EQ(cell(13, 1), "Low Security");
    EXPECT_EQ(cell(19, 1), "00.7E.1F");
    EXPECT_EQ(cell(25, 2), "0");
    EXPECT_NE(cell(22, 2), "0");
    win.Render(page, "meter_profile_during_read.png");
    w.StopAction->trigger();
    ASSERT_TRUE(win.WaitReady());
    win.session.meter.faults().Clear();
}

TEST(MeterPagesWindow, ReadingScalersAndUnitsAloneKeepsTheEntries) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    TDLMSObjectElement* voltage = e2e::Find(*win.profile, e2e::kVoltage);
    const int8_t scaler = voltage->GetScaler();
    const uint8_t unit = voltage->GetUnit();
    voltage->SetScalerUnit(0, 0);
    win.C().LogClear();
    ASSERT_TRUE(win.Run(win.meter, w.ReadScalerUnitAction));
    EXPECT_TRUE(win.Logged("Reading units of measure"));
    EXPECT_TRUE(win.NotLogged("Reading list of objects"));
    EXPECT_EQ(e2e::Find(*win.profile, e2e::kVoltage), voltage) << "the same entries";
    EXPECT_EQ(voltage->GetScaler(), scaler);
    EXPECT_EQ(voltage->GetUnit(), unit);
    EXPECT_EQ(win.list->ChildCount(), static_cast<int>(win.profile->ObjectList.Count()));
}

TEST(MeterPagesWindow, SaveAllDuringAListReadStoresTheListTheWindowHolds) {
    PagesWindow win;
    TMainForm& w = *win.w;
    ASSERT_TRUE(win.ReadList());
    const std::string path = win.C().Storage().MeterFilePath(win.profile->FileName);
    auto storedVoltage = [&] {
        TMyXmlFile file(path, "ulvet-dlms", false, "meter");
        TDLMSObjectList stored;
        ReadObjectList(file, stored);
        const TDLMSObjectElement* e = stored.FindObjectElement(e2e::kVoltage.data(), 3);
        return e ? std::pair<int, int>(e->GetScaler(), e->GetUnit()) : std::pair<int, int>(-100, -100);
    };
    const std::pair<int, int> meterPair = storedVoltage();
    // A scaler and unit of the window's own list, unlike the meter's.
    e2e::Find(*win.profile, e2e::kVoltage)->SetScalerUnit(3, 1);
    ASSERT_NE(meterPair, (std::pair<int, int>(3, 1)));

    win.session.meter.faults().SetByteDelay(5);
    win.Focus(win.list);
    w.ReadObjectListAction->trigger();
    ASSERT_TRUE(w.StopAction->isEnabled());
    ASSERT_TRUE(win.Logged("Reading list of objects"));
    ASSERT_TRUE(w.SaveAllMetersAction->isEnabled());
    w.SaveAllMetersAction->trigger();
    EXPECT_EQ(storedVoltage(), (std::pair<int, int>(3, 1))) << "the list the window holds while the read runs";
    EXPECT_TRUE(w.StopAction->isEnabled()) << "the read goes on";
    win.session.meter.faults().Clear();
    ASSERT_TRUE(win.WaitReady());
    EXPECT_TRUE(win.NotLogged("-ERROR-"));
    const TDLMSObjectElement* fresh = e2e::Find(*win.profile, e2e::kVoltage);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(storedVoltage(), (std::pair<int, int>(fresh->GetScaler(), fresh->GetUnit()))) << "the new list";
    EXPECT_NE(storedVoltage(), (std::pair<int, int>(3, 1)));
}
