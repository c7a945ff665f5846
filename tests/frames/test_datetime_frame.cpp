// The date-and-time page's rows: the computer-time row, its texts, and
// setting the test meter's clock to the computer's time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "../e2e/E2e_support.h"
#include "Datetime_frame_logic.h"
#include "Dlms_factory.h"
#include "Frame_test_support.h"
#include "User_frame_worker.h"
#include "Window_thread.h"

using namespace frame_test;

namespace {

const Ln kClock{0, 0, 1, 0, 0, 255};
const Ln kOtherClock{0, 0, 1, 0, 1, 255};

// Local time as seconds of the same clock (what the test meter counts).
int64_t LocalSeconds(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return static_cast<int64_t>(timegm(&tm));
}

std::vector<std::string> Titles(const TFrameElement& f) {
    std::vector<std::string> out;
    for (const auto& p : f.Params) out.push_back(p->Title + (p->Kind == kParamKindComputerTime ? "*" : ""));
    return out;
}

}  // namespace

TEST(DateTimeRows, TheComputerTimeRowFollowsTheFirstClockTime) {
    struct Case { const char* what; std::vector<std::pair<std::string, Ln>> rows; std::vector<int8_t> index;
                  std::vector<std::string> titles; } cases[] = {
        {"no clock time", {{"Zone", kClock}, {"Other", {1, 0, 1, 8, 0, 255}}}, {3, 2}, {"Zone", "Other"}},
        {"one clock", {{"Zone", kClock}, {"Time", kClock}, {"After", kClock}}, {3, 2, 4},
         {"Zone", "Time", "Computer time*", "After"}},
        {"two clocks, one row", {{"Time", kClock}, {"Second", kOtherClock}}, {2, 2},
         {"Time", "Computer time*", "Second"}},
    };
    for (const auto& c : cases) {
        TFrameElement f;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const uint16_t cls = c.rows[i].second == kClock || c.rows[i].second == kOtherClock ? 8 : 3;
            TParamElement* p = f.Params.Add(Param(c.rows[i].first, "Value", cls, c.rows[i].second, c.index[i],
                                                  kParamUserEnabled | kParamWritable | kParamWriteMarked));
            p->ValueText = "was " + c.rows[i].first;
            p->Object = CreateDLMSObject(static_cast<int16_t>(cls));
        }
        AddComputerTimeRow(f);
        EXPECT_EQ(Titles(f), c.titles) << c.what;
        for (const auto& p : f.Params) {
            EXPECT_FALSE(p->Object) << c.what << ": the rows are read again before a write";
            EXPECT_EQ(p->Flags, kParamUserEnabled | kParamWritable | kParamWriteMarked);
        }
        // A second page of the same frame does not add a second row.
        AddComputerTimeRow(f);
        EXPECT_EQ(Titles(f), c.titles) << c.what;
    }
}

TEST(DateTimeRows, TextsOfThePage) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(ComputerTimeText(0), "01.01.1970 00:00:00");
    EXPECT_EQ(ComputerTimeText(1709647629), "05.03.2024 14:07:09");
    EXPECT_EQ(ComputerTimeText(253402300800), "01.01.10000 00:00:00") << "years as long as they are";

    TProfileElement profile;
    TFrameElement* frame = profile.Frames.Add(std::make_unique<TFrameElement>());
    frame->Title = "Clock";
    frame->Params.Add(Param(")Meter time", "Value", 8, kClock, 2));
    frame->Params.back()->ValueText = "meter text";
    frame->Params.Add(Param("Caption:", "", 0, {}, 0));
    TDateTimeFrameLogic page;
    page.Now = [] { return std::time_t{1709647629}; };
    EXPECT_TRUE(page.Bind(&profile, frame));
    const TFrameLayout& l = page.Layout();
    ASSERT_EQ(l.Rows.size(), 3u);
    EXPECT_EQ(page.CellText(l.Rows[0], 0), ")Meter time") << "every caption as it is";
    EXPECT_EQ(page.CellText(l.Rows[0], 1), "meter text");
    EXPECT_EQ(page.CellText(l.Rows[1], 0), "Computer time");
    EXPECT_EQ(page.CellText(l.Rows[1], 1), "05.03.2024 14:07:09");
    frame->Params[1]->ValueText = "read from the meter";
    EXPECT_EQ(page.CellText(l.Rows[1], 1), "05.03.2024 14:07:09") << "a read does not show in the row";
    EXPECT_EQ(page.CellText(l.Rows[2], 1), "");
    // Later bindings keep the first node and lay out again.
    TFrameElement other;
    EXPECT_FALSE(page.Bind(&profile, &other));
    EXPECT_EQ(page.Frame(), frame);
    EXPECT_EQ(frame->Params.Count(), 3);

    // A first binding without a frame: no rows, no timer, ever.
    TDateTimeFrameLogic lonely;
    EXPECT_FALSE(lonely.Bind(&profile, nullptr));
    EXPECT_FALSE(lonely.Bind(&profile, frame));
    EXPECT_TRUE(lonely.Layout().Rows.empty());
    unsetenv("TZ");
    tzset();
}

TEST(DateTimeMeter, WritingTheComputerTimeSetsTheMeterClock) {
    e2e::PageSession s(true);
    TFrameElement* frame = s.profile.Frames.Add(std::make_unique<TFrameElement>());
    frame->Title = "Date and time";
    frame->Type = kFrameDateTime;
    frame->Params.Add(Param("Meter time", "Value", 8, e2e::kClock, 2));
    frame->Params.Add(Param("Time zone", "Value", 8, e2e::kClock, 3));
    TDateTimeFrameLogic page;
    ASSERT_TRUE(page.Bind(&s.profile, frame));
    ASSERT_EQ(frame->Params.Count(), 3);
    TParamElement* computer = frame->Params[1].get();
    ASSERT_TRUE(IsComputerTimeRow(*computer));
    EXPECT_EQ(computer->Flags & kParamWritable, kParamWritable) << "the clock time is writable for management";

    WindowThread window;
    TFrameRunControl control;
    control.Synchronize = [&](const std::function<void()>& step) { window.Synchronize(step); };
    // Marked before any read: no object, nothing written, the clock stands.
    computer->Flags |= kParamWriteMarked;
    window.Run([&] { return TUserFrameWriter(page, &s.profile, frame, control).Run(); });
    EXPECT_EQ(meter_sim::FormatLocalTime(s.meter.MeterTime()), "2024-03-15 10:20:30");

    window.Run([&] { return TUserFrameReader(page, &s.profile, frame, control).Run(); });
    EXPECT_EQ(frame->Params[0]->ErrorText, "");
    EXPECT_NE(frame->Params[0]->ValueText.find("15.03.2024"), std::string::npos) << frame->Params[0]->ValueText;
    ASSERT_TRUE(computer->Object);
    // The row shows the computer's time, not what the read fetched into it.
    const std::time_t shown = std::time(nullptr);
    const std::string text = page.CellText(page.Layout().Rows[1], 1);
    EXPECT_TRUE(text == ComputerTimeText(shown) || text == ComputerTimeText(shown + 1)) << text;

    // Mark the computer-time row and write: the meter clock takes the
    // computer's time of that moment.
    const TUserRowData computerRow = page.Layout().Rows[1];
    ASSERT_TRUE(page.ToggleWriteMark(computerRow, 1, false));
    const std::time_t before = std::time(nullptr);
    const TFrameRunResult r = window.Run([&] { return TUserFrameWriter(page, &s.profile, frame, control).Run(); });
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(r.Ending, TFrameRunResult::Completed);
    EXPECT_EQ(computer->ErrorText, "");
    const int64_t meterTime = s.meter.MeterTime();
    EXPECT_GE(meterTime, LocalSeconds(before));
    EXPECT_LE(meterTime, LocalSeconds(after) + 1);
    EXPECT_EQ(frame->Params[0]->Flags & kParamWriteMarked, 0);

    // The meter's own row reads the new time back.
    window.Run([&] { return TUserFrameReader(page, &s.profile, frame, control).Run(); });
    EXPECT_EQ(frame->Params[0]->ValueText.substr(0, 10), ComputerTimeText(after).substr(0, 10));
}
