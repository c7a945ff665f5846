// The date-and-time page, headless, against the test meter: the computer-time
// row after the meter clock's time, the 100 ms repaint, the page bound to its
// first node, and setting the meter clock from the computer's time through
// the page's own workers. Also the page makers of the frame pages.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <ctime>

#include "Frame_datetime.h"
#include "Frame_page_on_meter.h"
#include "Meter_pages.h"
#include "Frame_test_support.h"
#include "Page_factory.h"
#include "Page_test_support.h"
#include "Qt_test_app.h"

using frame_test::Param;
using frame_test::TzScope;
using page_test::TestPageHost;
using page_test::WaitFor;

namespace {

struct DateTimePage : frame_test::FramePageOnMeter<TDateTimeFrame> {
    DateTimePage()
        : FramePageOnMeter("Date and time", kFrameDateTime, [](TFrameElement& f) {
              f.Params.Add(Param("Meter time", "Value", 8, e2e::kClock, 2));
              f.Params.Add(Param("Time zone", "Value", 8, e2e::kClock, 3));
          }, QSize(560, 160)) {}
    std::string Cell(int row) { return Model().CellText(*Model().TopLevel(row), 1); }
};

bool IsNowText(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    return text == ComputerTimeText(now) || text == ComputerTimeText(now - 1);
}

}  // namespace

TEST(DateTimePage, TheComputerTimeRowAndTheRepaint) {
    DateTimePage f;
    TDateTimeFrame& p = *f.page;
    ASSERT_EQ(f.frame->Params.Count(), 3);
    EXPECT_TRUE(IsComputerTimeRow(*f.frame->Params[1]));
    ASSERT_EQ(f.Model().TopLevelCount(), 3);
    EXPECT_EQ(f.Model().CellText(*f.Model().TopLevel(1), 0), "Computer time");
    EXPECT_TRUE(IsNowText(f.Cell(1))) << f.Cell(1);
    EXPECT_EQ(f.Cell(0), "");
    EXPECT_TRUE(p.Timer->isActive());
    EXPECT_EQ(p.Timer->interval(), 100);
    EXPECT_TRUE(p.Flags & kFrameHasCfg);
    // The repaint follows the clock: within two seconds the row shows another second.
    const std::string first = f.Cell(1);
    EXPECT_TRUE(WaitFor([&] { return f.Cell(1) != first; }, 3000));

    // Bound to its first node: a later node only lays the rows out again.
    TFrameElement* other = f.s.profile.Frames.Add(std::make_unique<TFrameElement>());
    other->Type = kFrameDateTime;
    other->Params.Add(Param("Other time", "Value", 8, e2e::kClock, 2));
    TMeterNode* otherNode = AddNode(f.tree, f.meter, kFrameDateTime, {}, 0, TNodeElement(other), &f.s.profile);
    p.SetNode(otherNode);
    EXPECT_EQ(p.Node, f.node);
    EXPECT_EQ(other->Params.Count(), 1);
    EXPECT_EQ(f.Model().TopLevelCount(), 3);

    // A page whose first node has no frame stays empty and does not tick.
    TDateTimeFrame lonely(nullptr, 100);
    lonely.SetNode(f.meter);
    lonely.SetNode(f.node);
    EXPECT_EQ(lonely.ValueList->Model().TopLevelCount(), 0);
    EXPECT_FALSE(lonely.Timer->isActive());
    EXPECT_EQ(f.frame->Params.Count(), 3) << "the frame keeps one computer-time row";
}

TEST(DateTimePage, WritingTheComputerTimeSetsTheMeterClock) {
    // The computer in UTC, the test meter's clock in UTC+01:00: the
    // computer-time row shows the computer's time in the meter's zone and
    // names it, and the write sets the meter clock to that time.
    TzScope utc("UTC");
    DateTimePage f;
    TDateTimeFrame& p = *f.page;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    EXPECT_EQ(f.frame->Params[0]->ErrorText, "");
    EXPECT_NE(f.Cell(0).find("15.03.2024"), std::string::npos) << f.Cell(0);
    const std::time_t from = std::time(nullptr);
    const std::string shown = f.Cell(1);
    const std::time_t to = std::time(nullptr);
    bool matches = false;
    for (std::time_t t = from; t <= to; ++t) matches = matches || shown == ComputerTimeText(t + 3600) + " (UTC+01:00)";
    EXPECT_TRUE(matches) << "the row shows the computer, not what the read fetched: " << shown;

    // Space marks the computer-time row; the write sets the meter clock.
    p.ValueList->setFocus();
    p.ValueList->FocusCell(f.Model().TopLevel(1), 1);
    QTest::keyClick(p.ValueList, Qt::Key_Space);
    ASSERT_TRUE(f.frame->Params[1]->Flags & kParamWriteMarked);
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(f.Run(&TUserFrame::Write));
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(f.frame->Params[1]->ErrorText, "");
    EXPECT_GE(f.s.meter.MeterTime(), static_cast<int64_t>(before) + 3600);
    EXPECT_LE(f.s.meter.MeterTime(), static_cast<int64_t>(after) + 3600 + 1);
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    EXPECT_EQ(f.Cell(0).substr(0, 10), ComputerTimeText(after + 3600).substr(0, 10));
    if (const char* out = std::getenv("ULVET_RENDER_DIR")) p.grab().save(QString::fromUtf8(out) + "/datetime.png");
}

TEST(FramePages, TheMakersOfTheFramePages) {
    TestApp();
    ClearPageMakers();
    RegisterUserFramePages();
    const struct {
        int kind;
        bool dateTime;
    } cases[] = {{kFrameManual, false}, {kFrameDateTime, true}};
    for (const auto& c : cases) {
        const TPageMaker maker = NodePageMaker(c.kind);
        ASSERT_TRUE(maker) << c.kind;
        std::unique_ptr<TBaseFrame> page(maker(nullptr, 80));
        EXPECT_TRUE(dynamic_cast<TUserFrame*>(page.get())) << c.kind;
        EXPECT_EQ(dynamic_cast<TDateTimeFrame*>(page.get()) != nullptr, c.dateTime) << c.kind;
        EXPECT_EQ(page->Scale, 80);
    }
    EXPECT_FALSE(NodePageMaker(kFrameLoadProfile));
    ClearPageMakers();
}
