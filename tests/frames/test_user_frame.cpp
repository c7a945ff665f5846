// The frame-of-parameters page, headless, against the test meter: its grid,
// a read and a write on its own workers with errors kept per row, cell
// painting, editing and write marks, the editor blocked while a worker
// runs, a batch place's result, CFG files and reports of the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "../e2e/E2e_support.h"
#include "Frame_test_support.h"
#include "Frame_user.h"
#include "Page_test_support.h"
#include "Qt_test_app.h"

using frame_test::Param;
using page_test::TestPageHost;
using page_test::WaitFor;

namespace {

// A frame page on a meter node of the test meter. The frame holds a caption
// row, the clock, a voltage, a counter the user may write, a row the meter
// refuses and a method row.
struct UserPage {
    bool app = (TestApp(), true);
    e2e::PageSession s;
    TestPageHost host;
    TMeterTree tree;
    TFrameElement* frame = nullptr;
    TMeterNode* meter = nullptr;
    TMeterNode* node = nullptr;
    std::unique_ptr<TUserFrame> page;

    explicit UserPage(bool show = true) {
        frame = s.profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = "Instant values";
        frame->Type = kFrameManual;
        frame->Flags = kFrameEnabled;
        frame->Params.Add(Param("Values:", "Value", 0, {}, 0, kParamShow));
        frame->Params.Add(Param("Clock", "Value", 8, e2e::kClock, 2));
        frame->Params.Add(Param("Voltage L1", "Value", 3, e2e::kVoltage, 2));
        frame->Params.Add(Param("Counter", "Value", 1, e2e::kU16, 2));
        frame->Params.Add(Param("Denied", "Value", 1, e2e::kNoAccess, 2));
        frame->Params.Add(Param("Disconnect", "Value", 70, e2e::kDisconnect, -1));
        meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, &s.profile);
        node = AddNode(tree, meter, kFrameManual, {}, 0, TNodeElement(frame), &s.profile);
        page = std::make_unique<TUserFrame>(nullptr, 100);
        host.receiver.page = page.get();
        page->SetNode(node);
        page->ActiveNode = node;
        page->resize(640, 240);
        if (show) page->show();
    }
    ~UserPage() { page.reset(); }

    TValueListModel& Model() { return page->ValueList->Model(); }
    TParamElement* Row(const std::string& title) {
        for (auto& p : frame->Params)
            if (p && p->Title == title) return p.get();
        ADD_FAILURE() << "no row " << title;
        return nullptr;
    }
    // The value-list row of a parameter.
    TValueRow* ListRow(const std::string& title) { return page->FindRow(Row(title)->GridRow); }
    std::string Cell(const std::string& title) { return Model().CellText(*ListRow(title), 1); }
    // Runs an operation of the page and waits for its end message.
    bool Run(int (TUserFrame::*operation)()) {
        const int ends = host.receiver.ends;
        if (((*page).*operation)() != 0) return false;
        return WaitFor([&] { return host.receiver.ends == ends + 1; });
    }
    TCellPaint Paint(const std::string& title, bool focused = false) {
        TCellPaint paint;
        page->ValueListCellPaint(*ListRow(title), 1, focused, paint);
        return paint;
    }
};

}  // namespace

TEST(UserFramePage, TheGridOfTheFrame) {
    UserPage f;
    TUserFrame& p = *f.page;
    EXPECT_TRUE(p.Flags & kFrameHasCfg);
    EXPECT_TRUE(p.ValueList->isVisible());
    EXPECT_EQ(p.Caption(), "Instant values:");
    EXPECT_EQ(f.Model().Columns(), (std::vector<std::string>{"Parameter", "Value"}));
    ASSERT_EQ(f.Model().TopLevelCount(), 6);
    const std::vector<std::string> captions{"Values:", "Clock", "Voltage L1", "Counter", "Denied", "Disconnect"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.Model().CellText(*f.Model().TopLevel(i), 0), captions[static_cast<size_t>(i)]);
        EXPECT_EQ(f.Model().TopLevel(i)->Kind, kUserRowKind);
        EXPECT_EQ(f.Model().TopLevel(i)->Id, i + 1);
    }
    // The caption row ending with a colon is bold; the columns fill the panel.
    TCellPaint caption;
    p.ValueListCellPaint(*f.Model().TopLevel(0), 0, false, caption);
    EXPECT_TRUE(caption.Bold);
    QApplication::processEvents();
    const int width = p.ValueList->columnWidth(0) + p.ValueList->columnWidth(1);
    EXPECT_LE(std::abs(width - p.ValueList->viewport()->width()), 2);
    // The access rights came from the meter's object list.
    EXPECT_TRUE(f.Row("Counter")->Flags & kParamWritable);
    EXPECT_FALSE(f.Row("Voltage L1")->Flags & kParamWritable);
    // A page without a frame has nothing to read or write.
    TUserFrame empty(nullptr, 100);
    empty.SetNode(f.meter);
    empty.ActiveNode = f.meter;
    EXPECT_EQ(empty.Read(), -1);
    EXPECT_EQ(empty.Write(), -1);
}

TEST(UserFramePage, ReadFillsTheRowsAndKeepsErrorsPerRow) {
    UserPage f;
    f.Row("Denied")->ValueText = "old value";
    f.s.host.Clear();
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    EXPECT_FALSE(f.page->Running());
    EXPECT_TRUE(f.host.receiver.fieldClearAtEnd);
    EXPECT_EQ(f.Cell("Clock"), f.s.ReadBack(e2e::kClock, 2));
    EXPECT_NE(f.Cell("Voltage L1").find(" V"), std::string::npos) << f.Cell("Voltage L1");
    EXPECT_EQ(f.Cell("Counter"), f.s.ReadBack(e2e::kU16, 2));
    // The refused row keeps its text, holds the meter's error and paints red.
    EXPECT_EQ(f.Cell("Denied"), "old value");
    EXPECT_EQ(f.Row("Denied")->ErrorText, e2e::kDeniedText);
    EXPECT_EQ(f.Paint("Denied").Background, QColor(255, 0, 0));
    EXPECT_EQ(f.Paint("Denied", true).Background, QColor(128, 0, 0));
    EXPECT_NE(f.Paint("Clock").Background, QColor(255, 0, 0));
    THitInfo hit{f.ListRow("Denied"), 1, false};
    EXPECT_EQ(f.page->GetCellStatusHint(hit), e2e::kDeniedText + " ");
    hit.Row = f.ListRow("Clock");
    EXPECT_EQ(f.page->GetCellStatusHint(hit), "No errors ");
    EXPECT_NE(f.page->GetCellInfoHint(hit).find("OBIS: 0-0:1.0.0*255"), std::string::npos);
    EXPECT_EQ(f.page->ActiveRow, -1);
    EXPECT_TRUE(f.s.host.Logged("Reading values"));
    EXPECT_TRUE(f.s.host.Logged("Data processing"));
}
