// Writes the tariff page refuses, through the page's own write worker on a
// test meter of the family: a passive calendar whose week names a day
// profile the user emptied (the page says which row, the meter keeps its
// passive calendar, nothing is activated), a calendar and a special days
// table longer than the grids (never written cut).

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include "Tariff_page_on_meter.h"
#include "Tariff_write_gate.h"

namespace {

namespace TK = TariffKind;
using namespace tariff_page_test;

// A red line of the log with exactly this text.
bool LoggedRed(const TestHost& host, const std::string& text) {
    for (const TestHost::Line& line : host.Lines())
        if (line.colour == clError && line.text == text) return true;
    return false;
}

// The meter's passive calendar (attributes 6 to 10) and active name before
// a write, to see that the write left them as they were.
struct HeldCalendar {
    std::vector<std::string> passive;
    std::string active;

    template <class Fixture>
    explicit HeldCalendar(Fixture& f) : active(f.Stored(e2e::kCalendar, 2)) {
        for (int index = 6; index <= 10; ++index) passive.push_back(f.Stored(e2e::kCalendar, index));
    }
    template <class Fixture>
    void ExpectKept(Fixture& f) const {
        for (int index = 6; index <= 10; ++index)
            EXPECT_EQ(f.Stored(e2e::kCalendar, index), passive[index - 6u]) << index;
        EXPECT_EQ(f.Stored(e2e::kCalendar, 2), active);
    }
};

class RefusedWrite : public ::testing::TestWithParam<TFamily> {};

TEST_P(RefusedWrite, ACalendarNamingAnEmptiedDayProfile) {
    WithPage(GetParam(), [](auto& f) {
        const TFamily family = f.family;
        const bool ulvet = family == TFamily::Ulvet;
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        TTariffView& v = f.View();
        Activate(v.ScheduleType, 1);
        // The meter's passive week W1 runs day profile D2 on Saturday and
        // Sunday; the user empties D2 with "---" on its first switch point.
        const TGridId grid = ulvet ? TGridId::Weekdays : TGridId::Days;
        Activate(v.DayComboOf(grid), ulvet ? 0 : 1);
        EXPECT_EQ(ShownRow(f.Grid(grid), 1), ulvet ? "00:00|C" : "00:00|T1");
        Choose(v, f.Grid(grid), 2, 1, "---");
        EXPECT_EQ(ShownRow(f.Grid(grid), 1), "--:--|---");
        // A special day the write may still send.
        Type(f.Grid(TGridId::Holidays), 1, 1, "2.1");

        const HeldCalendar held(f);
        f.MarkWrite();
        ASSERT_TRUE(f.Run(&TUserFrame::Write));

        // The meter keeps its passive calendar and activates nothing.
        held.ExpectKept(f);
        // The special days went.
        EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2), f.Encoded(f.Row(TK::SpecialDays)));
        EXPECT_EQ(f.Row(TK::SpecialDays).ErrorText, "");

        // The page says which row: the rows, the log in red, the weeks caption and its hint.
        const std::string reason = "The passive calendar is not written: Weeks W1, Sa: D2 does not exist";
        for (uint8_t kind = TK::PassiveName; kind <= TK::PassiveDays; ++kind)
            EXPECT_EQ(f.Row(kind).ErrorText, reason) << int(kind);
        EXPECT_TRUE(LoggedRed(f.s.host, reason));
        const std::string skipped = "Activation skipped: the tariff schedule was not written completely";
        EXPECT_EQ(f.ClassRow(family == TFamily::Tiben ? 10 : -1).ErrorText, skipped);
        TTariffEditor& e = f.Editor();
        EXPECT_EQ(e.CellStyle(TGridId::Weeks, 1, 0, false, false).Background, TGridBackground::Error);
        QWidget* header = f.Grid(TGridId::Weeks)->horizontalHeader()->viewport();
        QMouseEvent move(QEvent::MouseMove, QPointF(CellCentre(f.Grid(TGridId::Weeks), 1, 1).x(), 5),
                         header->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
        QApplication::sendEvent(header, &move);
        ASSERT_FALSE(f.host.hints.empty());
        EXPECT_EQ(f.host.hints.back(), reason);
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_missing_day_profile");

        // D2 back: the calendar is whole and goes, and is activated.
        Type(f.Grid(grid), 1, 1, "0:00");
        f.MarkWrite();
        ASSERT_TRUE(f.Run(&TUserFrame::Write));
        for (uint8_t kind = TK::PassiveName; kind <= TK::PassiveDays; ++kind) {
            EXPECT_EQ(f.Row(kind).ErrorText, "") << int(kind);
            EXPECT_EQ(f.Stored(e2e::kCalendar, kind - 1), f.Encoded(f.Row(kind))) << int(kind);
        }
        if (family == TFamily::Tiben)
            EXPECT_EQ(f.Stored(e2e::kCalendar, 10), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");
        else
            EXPECT_EQ(f.Stored(e2e::kCalendar, 2), f.Stored(e2e::kCalendar, 6));
    });
}

// A meter whose calendars hold 300 seasons, 300 week profiles, 256 day
// profiles and 300 switch points in their first day profile: each grid
// shows what fits and says the table is longer (red caption, the table and
// its count as hint), the log says it once per table; an edit and a write
// leave the meter's passive calendar whole, the special days are written,
// nothing is activated.
TEST_P(RefusedWrite, ACalendarLongerThanTheGrids) {
    meter_sim::MeterConfig config = FamilyMeter(MeterFamilyOf(GetParam()));
    config.calendarEntries = 300;
    WithPageOn(GetParam(), config, true, [](auto& f) {
        const TFamily family = f.family;
        const bool ulvet = family == TFamily::Ulvet;
        const TGridId dayGrid = DayGrid(family);
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        const std::string longer = ": the table is longer than the page shows ";
        const std::vector<std::string> cuts = {
            "Seasons" + longer + "(300)", "Weeks" + longer + "(300)",
            (ulvet ? "Workdays, Weekdays" : "Days") + longer + "(256)",
            (ulvet ? "Workdays D1" : "Days D1") + longer + "(300)"};
        const std::string head = "The passive calendar is not written: ";
        for (const std::string& cut : cuts) {
            EXPECT_TRUE(LoggedRed(f.s.host, "Active, " + cut)) << cut;
            EXPECT_TRUE(LoggedRed(f.s.host, head + cut)) << cut;
        }
        // The grids show what fits, the captions say the rest is not shown.
        TTariffEditor& e = f.Editor();
        const std::vector<TGridId> grids = {TGridId::Seasons, TGridId::Weeks, dayGrid};
        for (bool passive : {false, true}) {
            SCOPED_TRACE(passive ? "passive" : "active");
            Activate(f.View().ScheduleType, passive ? 1 : 0);
            for (size_t k = 0; k < grids.size(); ++k) {
                // Ulvet seasons from S100 on bear no Ulvet season name: the
                // grid ends with S99.
                EXPECT_EQ(f.Grid(grids[k])->model()->rowCount(), ulvet && k == 0 ? 99 : 256) << k;
                EXPECT_EQ(e.GridHint(grids[k], 1, 0, true), (passive ? head : "") + cuts[k]) << k;
                EXPECT_EQ(e.CellStyle(grids[k], 1, 0, false, false).Background, TGridBackground::Error) << k;
            }
            EXPECT_EQ(ShownRow(f.Grid(dayGrid), 256), ulvet ? "04:15|A" : "04:15|T1");
            if (ulvet) {
                EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 99), "09.03|W99");
            } else {
                EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 256), "22.04|W256");
            }
        }
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_calendar_cut");

        const HeldCalendar held(f);
        const std::string seasons = f.Encoded(f.Row(TK::PassiveSeasons));
        Type(f.Grid(TGridId::Seasons), 1, 1, "2.1");
        EXPECT_EQ(f.Encoded(f.Row(TK::PassiveSeasons)), seasons);
        Type(f.Grid(TGridId::Holidays), 1, 1, "2.1");
        f.MarkWrite();
        ASSERT_TRUE(f.Run(&TUserFrame::Write));

        // The meter keeps its passive calendar and activates nothing; the
        // special days went.
        held.ExpectKept(f);
        EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2), f.Encoded(f.Row(TK::SpecialDays)));
        EXPECT_EQ(f.Row(TK::SpecialDays).ErrorText, "");
        EXPECT_EQ(f.Row(TK::PassiveSeasons).ErrorText, head + cuts[0]);
        EXPECT_EQ(f.Row(TK::PassiveWeeks).ErrorText, head + cuts[1]);
        EXPECT_EQ(f.Row(TK::PassiveDays).ErrorText, head + cuts[2]);
        EXPECT_EQ(f.ClassRow(family == TFamily::Tiben ? 10 : -1).ErrorText,
                  "Activation skipped: the tariff schedule was not written completely");
        EXPECT_EQ(e.GridHint(TGridId::Seasons, 1, 0, true), head + cuts[0]);
    });
}

INSTANTIATE_TEST_SUITE_P(Families, RefusedWrite, ::testing::Values(TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask),
                         [](const auto& info) { return std::string(FamilyGroup(info.param)); });

// A meter with 1,000 special days: the page shows the first 256 rows and
// says the table is longer; an edit and a write leave the meter's table
// whole, the rest of the schedule is written, nothing is activated.
TEST(RefusedWriteOfSpecialDays, ATableLongerThanTheGrid) {
    TariffPageOnMeter<TTarifsTibenFrame> f(FamilyMeter(meter_sim::MeterFamily::Tiben, 1000));
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    const std::string cut =
        "The special days table is longer than the page shows (256 rows): it is not written (1000)";
    TTariffGridView* holidays = f.Grid(TGridId::Holidays);
    EXPECT_EQ(holidays->model()->rowCount(), 256);
    EXPECT_EQ(ShownRow(holidays, 256, 0), "256|01.10.xxxx|D2");
    EXPECT_EQ(f.Editor().GridHint(TGridId::Holidays, 1, 0, true), cut);
    EXPECT_TRUE(LoggedRed(f.s.host, "Holidays: " + cut));
    f.Render("tariffs_Tiben_special_days_cut");

    const std::string table = f.Stored(e2e::kSpecialDays, 2);
    Activate(f.View().ScheduleType, 1);
    Type(holidays, 1, 1, "2.1");
    Type(f.Grid(TGridId::Seasons), 1, 1, "1.2");
    f.MarkWrite();
    ASSERT_TRUE(f.Run(&TUserFrame::Write));
    EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2), table);
    EXPECT_EQ(f.Row(TK::SpecialDays).ErrorText, cut);
    EXPECT_EQ(f.Stored(e2e::kCalendar, 7), f.Encoded(f.Row(TK::PassiveSeasons)));
    EXPECT_EQ(f.Row(TK::PassiveSeasons).ErrorText, "");
    EXPECT_EQ(f.ClassRow(10).ErrorText, "Activation skipped: the tariff schedule was not written completely");
    EXPECT_EQ(f.Stored(e2e::kCalendar, 10), "09 0C FF FF FF FF FF FF FF FF FF 80 00 FF");
    EXPECT_EQ(f.Editor().CellStyle(TGridId::Holidays, 1, 0, false, false).Background, TGridBackground::Error);
}

}  // namespace
