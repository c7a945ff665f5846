// The date-and-time page's rows: the computer-time row, its texts, and
// setting the test meter's clock to the computer's time.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "../e2e/E2e_support.h"
#include "Datetime_frame_logic.h"
#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Frame_test_support.h"
#include "User_frame_worker.h"
#include "Window_thread.h"

using namespace frame_test;

namespace {

const Ln kClock{0, 0, 1, 0, 0, 255};
const Ln kOtherClock{0, 0, 1, 0, 1, 255};

// "15.03.2024": the date of a time in seconds as the test meter counts them
// (its local time).
std::string MeterDate(int64_t meterSeconds) {
    const std::time_t t = static_cast<std::time_t>(meterSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return text;
}

// A clock-time value as a meter sends it: 15.03.2024 10:20:30 with a deviation.
TBytes ClockTime(uint16_t deviation) {
    return {0x09, 0x0C, 0x07, 0xE8, 0x03, 0x0F, 0x05, 0x0A, 0x14, 0x1E, 0x00,
            static_cast<uint8_t>(deviation >> 8), static_cast<uint8_t>(deviation), 0x00};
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

TEST(DateTimeRows, TheComputerTimeInTheZoneOfTheMeterClock) {
    // 05.03.2024 14:07:09 UTC; the meter clock read with its deviation
    // (minutes from its local time to UTC).
    if (!IsDLMSClassRegistered(8)) RegisterInterfaceClasses();
    const std::time_t now = 1709647629;
    const struct Case {
        const char* zone;          // the computer's
        std::optional<uint16_t> deviation;  // none: the clock row was not read
        std::string shown;
        std::string written;
    } cases[] = {
        {"UTC", std::nullopt, "05.03.2024 14:07:09", "05.03.2024 14:07:09"},
        {"UTC", 0xFFC4, "05.03.2024 15:07:09 (UTC+01:00)", "05.03.2024 15:07:09"},
        {"UTC", 0x0078, "05.03.2024 12:07:09 (UTC-02:00)", "05.03.2024 12:07:09"},
        {"UTC", 0xFDE4, "05.03.2024 23:07:09 (UTC+09:00)", "05.03.2024 23:07:09"},
        {"UTC", 0x8000, "05.03.2024 14:07:09", "05.03.2024 14:07:09"},  // no deviation named
        {"UTC", 0x0320, "05.03.2024 14:07:09", "05.03.2024 14:07:09"},  // beyond twelve hours
        {"UTC-1", 0xFFC4, "05.03.2024 15:07:09", "05.03.2024 15:07:09"},  // the computer's own zone
        {"UTC-1", 0x0000, "05.03.2024 14:07:09 (UTC+00:00)", "05.03.2024 14:07:09"},
    };
    for (const Case& c : cases) {
        TzScope zone(c.zone);
        TFrameElement f;
        f.Params.Add(Param("Meter time", "Value", 8, kClock, 2));
        AddComputerTimeRow(f);
        TParamElement* meter = f.Params[0].get();
        if (c.deviation) {
            meter->Object = CreateDLMSObject(8);
            const TBytes bytes = ClockTime(*c.deviation);
            size_t pos = 0;
            meter->Object->DecodeAttribute(bytes, pos, 2);
        }
        // The computer-time row has read the meter's time too: it does not count.
        f.Params[1]->Object = CreateDLMSObject(8);
        const TComputerTime t = ComputerTimeFor(f, now);
        const std::string what = std::string(c.zone) + " " + std::to_string(c.deviation.value_or(0));
        EXPECT_EQ(t.Shown, c.shown) << what;
        EXPECT_EQ(t.Written, c.written) << what;
        if (c.deviation) meter->Object = CreateDLMSObject(8);  // a clock object that holds no time yet
        EXPECT_EQ(ComputerTimeFor(f, now).Written, ComputerTimeText(now)) << what;
    }
}

TEST(DateTimeMeter, WritingTheComputerTimeSetsTheMeterClock) {
    // The test meter's clock is in UTC+01:00. A computer in the same zone
    // shows and writes its local time; one in UTC shows and writes its time
    // in the meter's zone, so that the meter clock is set right either way.
    for (const char* computerZone : {"UTC-1", "UTC"}) {
        TzScope zone(computerZone);
        const bool sameZone = std::string(computerZone) == "UTC-1";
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
        // The row shows the computer's time, not what the read fetched into
        // it: in the meter's zone, which it names when it is not the computer's.
        const std::time_t from = std::time(nullptr);
        const std::string text = page.CellText(page.Layout().Rows[1], 1);
        const std::time_t to = std::time(nullptr);
        const std::string suffix = sameZone ? "" : " (UTC+01:00)";
        bool matches = false;
        for (std::time_t t = from; t <= to; ++t)
            matches = matches || text == ComputerTimeText(t + (sameZone ? 0 : 3600)) + suffix;
        EXPECT_TRUE(matches) << computerZone << ": " << text;

        // Mark the computer-time row and write: the meter clock takes the
        // computer's time of that moment, in its own zone.
        const TUserRowData computerRow = page.Layout().Rows[1];
        ASSERT_TRUE(page.ToggleWriteMark(computerRow, 1, false));
        const std::time_t before = std::time(nullptr);
        const TFrameRunResult r = window.Run([&] { return TUserFrameWriter(page, &s.profile, frame, control).Run(); });
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(r.Ending, TFrameRunResult::Completed);
        EXPECT_EQ(computer->ErrorText, "");
        const int64_t meterTime = s.meter.MeterTime();  // the meter's local seconds: UTC+01:00
        EXPECT_GE(meterTime, static_cast<int64_t>(before) + 3600) << computerZone;
        EXPECT_LE(meterTime, static_cast<int64_t>(after) + 3600 + 1) << computerZone;
        EXPECT_EQ(frame->Params[0]->Flags & kParamWriteMarked, 0);

        // The meter's own row reads the new time back.
        window.Run([&] { return TUserFrameReader(page, &s.profile, frame, control).Run(); });
        EXPECT_EQ(frame->Params[0]->ValueText.substr(0, 10), MeterDate(meterTime));
    }
}
