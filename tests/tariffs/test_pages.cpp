// The family pages and the tariff-schedule editor pages, headless: rows by
// client address, the Morvask model name, the page makers, a new editor's
// grids; against the test meter a read shown in the grids, cells typed,
// erased and chosen from the popup (an emptied row shortens the list, a bad
// entry is refused), the passive calendar and special days written and
// activated through the page's own workers, a write whose schedule part
// fails (the grids keep the user's records, only the caption turns red, no
// activation), no editing while the meter is busy, hints, the reports, and
// CFG files (a failed load changes nothing).
// With ULVET_RENDER_DIR set the filled editors are saved there as pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "../e2e/E2e_support.h"
#include "../frames/Frame_page_on_meter.h"
#include "Tariff_page_on_meter.h"
#include "Dlms_class_registry.h"
#include "Frame_cfg.h"
#include "Frame_tarifs.h"
#include "Meter_tree.h"
#include "Page_factory.h"
#include "Qt_test_app.h"
#include "Tariff_test_support.h"
#include "Tariff_view.h"
#include "Tariff_write_gate.h"

namespace {

namespace TK = TariffKind;
using namespace tariff_page_test;
using page_test::WaitFor;

// The user's passive schedule, typed and chosen in the grids: a name, one
// season from 1 April, one week, a day profile with two switch points and
// one special day.
template <class Fixture>
void EditPassive(Fixture& f) {
    TTariffView& v = f.View();
    const bool ulvet = f.family == TFamily::Ulvet;
    Activate(v.ScheduleType, 1);
    ASSERT_EQ(f.Editor().ScheduleType.Index, 1);
    EXPECT_FALSE(v.ScheduleNameEdit->isReadOnly());
    v.ScheduleNameEdit->setFocus();
    v.ScheduleNameEdit->selectAll();
    QTest::keyClicks(v.ScheduleNameEdit, "SUMMER");
    EXPECT_EQ(f.Editor().NameText, "SUMMER");

    TTariffGridView* seasons = f.Grid(TGridId::Seasons);
    Type(seasons, 1, 1, "1.4");
    EXPECT_EQ(ShownRow(seasons, 1), "01.04|W1");
    if (!ulvet) {
        TTariffGridView* weeks = f.Grid(TGridId::Weeks);
        Type(weeks, 1, 1, "d1");
        EXPECT_EQ(ShownRow(weeks, 1), "D1|D1|D1|D1|D1|D2|D2");
        const auto offered = Choose(f.View(), weeks, 6, 1, "D2");
        ASSERT_EQ(offered.size(), 25u);
        EXPECT_EQ(offered.front(), "---");
        Choose(f.View(), weeks, 7, 1, "D2");
        EXPECT_EQ(ShownRow(weeks, 1), "D1|D1|D1|D1|D1|D2|D2");
    }
    TTariffGridView* days = f.Grid(DayGrid(f.family));
    Type(days, 1, 1, "0:00");
    Type(days, 1, 2, "7-30");
    Choose(f.View(), days, 2, 2, ulvet ? "B" : "T2");
    EXPECT_EQ(ShownRow(days, 1), ulvet ? "00:00|A" : "00:00|T1");
    EXPECT_EQ(ShownRow(days, 2), ulvet ? "07:30|B" : "07:30|T2");
    TTariffGridView* holidays = f.Grid(TGridId::Holidays);
    Choose(f.View(), holidays, 2, 1, "D2");
    Type(holidays, 1, 1, "24.12");
    EXPECT_EQ(ShownRow(holidays, 1, 0), "1|24.12.xxxx|D2");
}

class TariffEditorPage : public ::testing::TestWithParam<TFamily> {};

TEST_P(TariffEditorPage, ReadEditWriteAndActivate) {
    WithPage(GetParam(), [](auto& f) {
        const TFamily family = f.family;
        const bool ulvet = family == TFamily::Ulvet;
        TTariffView& v = f.View();
        ASSERT_TRUE(f.Run(&TUserFrame::Read));

        // The active calendar as the family shows it.
        EXPECT_EQ(v.ScheduleType->currentIndex(), 0);
        const std::string active = family == TFamily::Tiben ? "TB2024" : ulvet ? "ULVET24 " : "MV-2024 ";
        EXPECT_EQ(v.ScheduleNameEdit->text().toStdString(), active);
        EXPECT_TRUE(v.ScheduleNameEdit->isReadOnly());
        TTariffGridView* holidays = f.Grid(TGridId::Holidays);
        EXPECT_EQ(ShownRow(holidays, 1, 0), "1|01.01.xxxx|D2");
        EXPECT_EQ(ShownRow(holidays, 2, 0), ulvet ? "2|09.05.2024|D ?" : "2|09.05.2024|D2");
        EXPECT_EQ(ShownRow(holidays, 3, 0), ulvet ? "3|25.12.xxxx|D4" : "3|25.12.xxxx|D2");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 2), "01.04|W2");
        // The first day profile: 00:00, 07:00 and 23:00 in two tariffs.
        const TGridId dayId = DayGrid(family);
        QComboBox* dayCombo = v.DayComboOf(dayId);
        ASSERT_NE(dayCombo, nullptr);
        EXPECT_EQ(dayCombo->count(), ulvet ? 12 : 24);
        EXPECT_EQ(dayCombo->itemText(0).toStdString(), "D1");
        EXPECT_EQ(ShownRow(f.Grid(dayId), 1), ulvet ? "00:00|A" : "00:00|T1");
        EXPECT_EQ(ShownRow(f.Grid(dayId), 2), ulvet ? "07:00|BD" : "07:00|T2");
        EXPECT_EQ(ShownRow(f.Grid(dayId), 3), ulvet ? "23:00|A" : "23:00|T1");
        // Nothing is edited in the active view.
        Click(f.Grid(TGridId::Seasons), 1, 1);
        QTest::keyClick(f.Grid(TGridId::Seasons), '5');
        EXPECT_EQ(f.Grid(TGridId::Seasons)->Delegate()->OpenEditor(), nullptr);
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_active");

        EditPassive(f);
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_passive");
        const std::string activeHeld = f.Stored(e2e::kCalendar, 2);
        f.MarkWrite();
        ASSERT_TRUE(f.Run(&TUserFrame::Write));
        for (auto& row : f.frame->Params)
            if (TK::IsSchedule(row->Kind) || IsActivationRow(*row)) {
                EXPECT_EQ(row->ErrorText, "") << int(row->Kind) << " " << row->Title;
            }

        // The meter holds exactly what the page built.
        for (uint8_t kind = TK::PassiveName; kind <= TK::PassiveDays; ++kind)
            EXPECT_EQ(f.Stored(e2e::kCalendar, kind - 1), f.Encoded(f.Row(kind))) << int(kind);
        EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2), f.Encoded(f.Row(TK::SpecialDays)));
        const std::string name = family == TFamily::Tiben ? "SUMMER" : "SUMMER  ";
        EXPECT_EQ(f.Stored(e2e::kCalendar, 6), "09 " + tariff_test::Hex({static_cast<uint8_t>(name.size())}) + " " +
                                                   tariff_test::Hex(TBytes(name.begin(), name.end())));
        if (family == TFamily::Tiben) {
            EXPECT_EQ(f.Stored(e2e::kCalendar, 10), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");
            EXPECT_EQ(f.Stored(e2e::kCalendar, 2), activeHeld);
        } else {
            EXPECT_EQ(f.Stored(e2e::kCalendar, 2), f.Stored(e2e::kCalendar, 6));
            EXPECT_EQ(f.Stored(e2e::kCalendar, 5), f.Stored(e2e::kCalendar, 9));
        }

        // Read again: the grids show what was written.
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        Activate(v.ScheduleType, 1);
        EXPECT_EQ(v.ScheduleNameEdit->text().toStdString(), name);
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 1), "01.04|W1");
        EXPECT_EQ(ShownRow(f.Grid(DayGrid(family)), 2), ulvet ? "07:30|B" : "07:30|T2");
        EXPECT_EQ(ShownRow(holidays, 1, 0), "1|24.12.xxxx|D2");
    });
}

// A write whose passive day profiles the meter refuses: nothing is
// activated, the grids keep the user's records, and only the day grid's
// caption row turns red, with the error as its Shift hint.
TEST_P(TariffEditorPage, FailedWriteKeepsTheRecordsAndActivatesNothing) {
    WithPage(GetParam(), [](auto& f) {
        const TFamily family = f.family;
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        EditPassive(f);
        const std::string activeHeld = f.Stored(e2e::kCalendar, 2);
        f.MarkWrite();
        f.RefuseSet(4);  // name, seasons, weeks, then the day profiles
        ASSERT_TRUE(f.Run(&TUserFrame::Write));

        const std::string skipped = "Activation skipped: the tariff schedule was not written completely";
        EXPECT_EQ(f.Row(TK::PassiveDays).ErrorText, e2e::kDeniedText);
        EXPECT_EQ(f.ClassRow(family == TFamily::Tiben ? 10 : -1).ErrorText, skipped);
        EXPECT_TRUE(f.s.host.Logged(skipped));
        EXPECT_EQ(f.Stored(e2e::kCalendar, 2), activeHeld);
        TTariffEditor& e = f.Editor();
        const TGridId days = DayGrid(family);
        for (TGridId id : e.GridIds()) {
            const bool red = id == TGridId::Days || id == TGridId::Workdays || id == TGridId::Weekdays;
            EXPECT_EQ(e.CellStyle(id, 1, 0, false, false).Background == TGridBackground::Error, red) << int(id);
            EXPECT_EQ(e.CellStyle(id, 0, 1, false, false).Background, TGridBackground::Fixed) << int(id);
        }
        EXPECT_FALSE(e.NameRed);
        EXPECT_EQ(f.View().ScheduleNameEdit->text().toStdString(), "SUMMER");
        EXPECT_EQ(ShownRow(f.Grid(days), 2), family == TFamily::Ulvet ? "07:30|B" : "07:30|T2");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Seasons), 1), "01.04|W1");
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Holidays), 1, 0), "1|24.12.xxxx|D2");

        // Shift over the red caption row tells why.
        QWidget* header = f.Grid(days)->horizontalHeader()->viewport();
        QMouseEvent move(QEvent::MouseMove, QPointF(CellCentre(f.Grid(days), 1, 1).x(), 5),
                         header->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
        QApplication::sendEvent(header, &move);
        ASSERT_FALSE(f.host.hints.empty());
        EXPECT_EQ(f.host.hints.back(), e2e::kDeniedText);
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_failed");

        // Written again whole, the schedule is activated.
        f.MarkWrite();
        ASSERT_TRUE(f.Run(&TUserFrame::Write));
        EXPECT_EQ(f.Row(TK::PassiveDays).ErrorText, "");
        EXPECT_EQ(e.CellStyle(days, 1, 0, false, false).Background, TGridBackground::Fixed);
        if (family == TFamily::Tiben)
            EXPECT_EQ(f.Stored(e2e::kCalendar, 10), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");
        else
            EXPECT_EQ(f.Stored(e2e::kCalendar, 2), f.Stored(e2e::kCalendar, 6));
    });
}

// The free rows of a grid from a row on, as the grid shows them.
template <class Fixture>
void ExpectFreeFrom(Fixture& f, TGridId id, int from) {
    TTariffGridView* g = f.Grid(id);
    const std::string free = id == TGridId::Seasons    ? "--.--|---"
                             : id == TGridId::Weeks    ? "---|---|---|---|---|---|---"
                             : id == TGridId::Holidays ? "|--.--.----|---"
                                                       : "--:--|---";
    for (int r = from; r <= g->model()->rowCount(); ++r)
        EXPECT_EQ(ShownRow(g, r, id == TGridId::Holidays ? 0 : 1), free) << int(id) << " row " << r;
}

// Typed into the passive schedule read from the meter: an entry that is not
// valid is refused (the cell keeps its text, the hint says why, no row is
// freed, the record stays); an entry emptied in a filled row frees that row
// and every row below it in every grid, and the meter then holds exactly
// the shortened schedule.
TEST_P(TariffEditorPage, EmptyingACellShortensTheListAndABadEntryIsRefused) {
    WithPage(GetParam(), [](auto& f) {
        const TFamily family = f.family;
        const bool ulvet = family == TFamily::Ulvet;
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        TTariffView& v = f.View();
        Activate(v.ScheduleType, 1);
        TTariffGridView* seasons = f.Grid(TGridId::Seasons);
        TTariffGridView* weeks = f.Grid(TGridId::Weeks);
        const TGridId dayId = DayGrid(family);
        TTariffGridView* days = f.Grid(dayId);
        TTariffGridView* holidays = f.Grid(TGridId::Holidays);
        // Three entries in each grid.
        Type(seasons, 1, 1, "1.1");
        Type(seasons, 2, 1, "W1");
        Type(seasons, 1, 2, "1.4");
        Type(seasons, 1, 3, "1.10");
        if (!ulvet) {
            Type(weeks, 1, 1, "D1");
            Type(weeks, 1, 2, "D2");
            Type(weeks, 1, 3, "D1");
        }
        Type(days, 1, 1, "0:00");
        Type(days, 1, 2, "7:00");
        Type(days, 1, 3, "20:00");
        Type(holidays, 1, 1, "1.1");
        Type(holidays, 1, 2, "1.5");
        Type(holidays, 1, 3, "25.12");

        const std::string invalid = "Not a valid entry", noSuchDay = "The month has no such day";
        struct Bad {
            TGridId grid;
            int col;
            const char* typed;
            std::string hint;
            uint8_t kind;
        };
        std::vector<Bad> bad = {
            {TGridId::Seasons, 1, "31.4", noSuchDay, TK::PassiveSeasons},
            {TGridId::Seasons, 1, "0.5", invalid, TK::PassiveSeasons},
            {TGridId::Seasons, 1, "32.1", invalid, TK::PassiveSeasons},
            {TGridId::Seasons, 1, "1.13", invalid, TK::PassiveSeasons},
            {TGridId::Seasons, 1, "15", invalid, TK::PassiveSeasons},
            {dayId, 1, "24:00", invalid, TK::PassiveDays},
            {dayId, 2, "AI", invalid, TK::PassiveDays},
            {TGridId::Holidays, 1, "29.02.2023", noSuchDay, TK::SpecialDays},
            {TGridId::Holidays, 1, "31.4", noSuchDay, TK::SpecialDays},
            {TGridId::Holidays, 2, "D25", invalid, TK::SpecialDays},
        };
        if (!ulvet) bad.push_back({TGridId::Weeks, 3, "D25", invalid, TK::PassiveWeeks});
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.typed);
            TTariffGridView* g = f.Grid(b.grid);
            const int first = b.grid == TGridId::Holidays ? 0 : 1;
            const std::string row2 = ShownRow(g, 2, first), row3 = ShownRow(g, 3, first);
            const std::string record = f.Encoded(f.Row(b.kind));
            Type(g, b.col, 2, b.typed);
            EXPECT_EQ(ShownRow(g, 2, first), row2);
            EXPECT_EQ(ShownRow(g, 3, first), row3);
            ASSERT_FALSE(f.host.hints.empty());
            EXPECT_EQ(f.host.hints.back(), std::string(b.typed) + ": " + b.hint);
            EXPECT_EQ(f.Encoded(f.Row(b.kind)), record);
        }
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_refused_entry");

        // Emptied in row 2: rows 2 .. the last are free, row 1 stays.
        const std::string season1 = ShownRow(seasons, 1), day1 = ShownRow(days, 1),
                          holiday1 = ShownRow(holidays, 1, 0), week1 = ShownRow(weeks, 1);
        const size_t hints = f.host.hints.size();
        Erase(seasons, 1, 2);
        if (!ulvet) Erase(weeks, 5, 2);
        Erase(days, 1, 2);
        Erase(holidays, 1, 2);
        for (size_t k = hints; k < f.host.hints.size(); ++k) EXPECT_EQ(f.host.hints[k], "") << "no hint";
        EXPECT_EQ(ShownRow(seasons, 1), season1);
        EXPECT_EQ(ShownRow(days, 1), day1);
        EXPECT_EQ(ShownRow(holidays, 1, 0), holiday1);
        EXPECT_EQ(ShownRow(weeks, 1), week1);
        for (TGridId id : {TGridId::Seasons, dayId, TGridId::Holidays}) ExpectFreeFrom(f, id, 2);
        if (!ulvet) ExpectFreeFrom(f, TGridId::Weeks, 2);
        // The records hold row 1 only.
        EXPECT_EQ(f.Value(TK::PassiveSeasons).Items.size(), 1u);
        EXPECT_EQ(f.Value(TK::SpecialDays).Items.size(), 1u);
        if (!ulvet) {
            EXPECT_EQ(f.Value(TK::PassiveWeeks).Items.size(), 1u);
        }
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_emptied");

        // Written, the meter holds what the grids show; read back, the
        // passive schedule ends after row 1.
        f.MarkWrite();
        ASSERT_TRUE(f.Run(&TUserFrame::Write));
        for (uint8_t kind = TK::PassiveSeasons; kind <= TK::PassiveDays; ++kind)
            EXPECT_EQ(f.Stored(e2e::kCalendar, kind - 1), f.Encoded(f.Row(kind))) << int(kind);
        EXPECT_EQ(f.Stored(e2e::kSpecialDays, 2), f.Encoded(f.Row(TK::SpecialDays)));
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        Activate(v.ScheduleType, 1);
        EXPECT_EQ(ShownRow(seasons, 1), season1);
        EXPECT_EQ(ShownRow(days, 1), day1);
        EXPECT_EQ(ShownRow(holidays, 1, 0), holiday1);
        for (TGridId id : {TGridId::Seasons, dayId, TGridId::Holidays}) ExpectFreeFrom(f, id, 2);
        if (!ulvet) ExpectFreeFrom(f, TGridId::Weeks, 2);
    });
}

// A family page on a meter of its own (no meter to reach): rows by client.
struct FamilyPageOffline {
    bool app = (TestApp(), true);
    page_test::TestPageHost host;
    TMeterTree tree;
    TProfileElement profile;
    TFrameElement* frame = nullptr;
    TMeterNode* meter = nullptr;
    TMeterNode* node = nullptr;
    std::unique_ptr<TFamilyFrame> page;

    FamilyPageOffline(TFamily family, uint16_t client) {
        if (!IsDLMSClassRegistered(20)) RegisterInterfaceClasses();
        profile.ClientAddress = client;
        frame = profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Type = FrameType(family);
        meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, &profile);
        node = AddNode(tree, meter, static_cast<int16_t>(frame->Type), {}, 0, TNodeElement(frame), &profile);
        page = MakeEditor(family);
        page->SetNode(node);
    }
};

TEST(FamilyPages, RowsByClientAddress) {
    const struct {
        TFamily family;
        uint16_t client;
        uint8_t mask;
        int rows;
        int shown;  // rows of the value list
    } cases[] = {
        {TFamily::Tiben, 1, 4, 16, 7},   {TFamily::Tiben, 2, 2, 16, 7},   {TFamily::Tiben, 3, 8, 4, 4},
        {TFamily::Tiben, 16, 1, 4, 4},   {TFamily::Ulvet, 1, 2, 18, 9},   {TFamily::Ulvet, 2, 4, 18, 9},
        {TFamily::Ulvet, 3, 8, 5, 5},    {TFamily::Morvask, 2, 4, 18, 9}, {TFamily::Morvask, 16, 1, 5, 5},
    };
    for (const auto& c : cases) {
        FamilyPageOffline f(c.family, c.client);
        SCOPED_TRACE(std::string(FamilyGroup(c.family)) + " client " + std::to_string(c.client));
        EXPECT_EQ(f.page->AccessMask, c.mask);
        EXPECT_EQ(f.frame->Params.Count(), c.rows);
        EXPECT_EQ(f.page->ValueList->Model().TopLevelCount(), c.shown);
        EXPECT_FALSE(f.frame->NoUserParams);
        // Only clients 1 and 2 bring rows that the editor binds after a read.
        f.page->Logic().ProcessData();
        TTariffEditor& e = PartsOf(f.page.get()).Editor;
        EXPECT_EQ(e.BoundRow(TK::PassiveSeasons) != nullptr, c.rows > 5);
        EXPECT_EQ(e.BoundRow(TK::SpecialDays) != nullptr, c.rows > 5);
    }
}

TEST(FamilyPages, TheFirstNodeBuildsTheRows) {
    FamilyPageOffline f(TFamily::Ulvet, 1);
    ASSERT_EQ(f.frame->Params.Count(), 18);
    EXPECT_EQ(f.frame->Params[17]->Title, "Activate now of passive calendar");
    EXPECT_EQ(f.frame->Params[15]->Title, "Activate date of passive calendar");
    // The same node again: nothing is built again.
    f.frame->Params[0]->Title = "kept";
    f.page->SetNode(f.node);
    EXPECT_EQ(f.frame->Params[0]->Title, "kept");
    EXPECT_EQ(f.frame->Params.Count(), 18);
    // A node without a meter or frame is stored and builds nothing.
    TMeterNode* folder = AddNode(f.tree, nullptr, kNodeFolder, "Folder", 0, {}, nullptr);
    f.page->SetNode(folder);
    EXPECT_EQ(f.page->Node, folder);
    EXPECT_EQ(f.frame->Params.Count(), 18);
    EXPECT_EQ(f.page->Logic().Frame(), nullptr);
}

TEST(FamilyPages, MorvaskShowsTheModelName) {
    TestApp();
    TMorvaskFrame page(nullptr, 100);
    const struct {
        uint8_t kind;
        std::string text;
        std::string shown;
        int result;
    } cases[] = {
        {TK::MeterType, "QEL-MVK1 0000001", "Morvask1", 1}, {TK::MeterType, "qelmvk3000000001", "Morvask3", 1},
        {TK::MeterType, "ABCDEFGH12345678", "ABCDEFGH12345678", 1}, {TK::MeterType, "qel-mvk1 000001", "qel-mvk1 000001", 0},
        {TK::MeterType, "qel-mvk1 00000001", "qel-mvk1 00000001", 0}, {TK::MeterNumber, "QEL-MVK1 0000001", "QEL-MVK1 0000001", 0},
    };
    for (const auto& c : cases) {
        TParamElement p;
        p.Kind = c.kind;
        std::string text = c.text;
        EXPECT_EQ(page.Logic().ShowValue(&p, text), c.result) << c.text;
        EXPECT_EQ(text, c.shown);
    }
    std::string text = "x";
    EXPECT_EQ(page.Logic().ShowValue(nullptr, text), 0);
}

TEST(TariffPages, TheMakersOfTheEditors) {
    TestApp();
    const struct {
        TFamily family;
        int32_t type;
        int listHeight;  // at scale 80
    } cases[] = {{TFamily::Tiben, 151, 182}, {TFamily::Ulvet, 152, 226}, {TFamily::Morvask, 150, 226}};
    for (const auto& c : cases) {
        ClearPageMakers();
        RegisterTariffPages();
        const TPageMaker maker = NodePageMaker(c.type);
        ASSERT_TRUE(maker) << c.type;
        std::unique_ptr<TBaseFrame> page(maker(nullptr, 80));
        auto* family = dynamic_cast<TFamilyFrame*>(page.get());
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family->Family(), c.family);
        EXPECT_EQ(page->Scale, 80);
        EXPECT_GE(page->ValueList->height(), c.listHeight);
        EXPECT_EQ(dynamic_cast<TTarifsMorvaskFrame*>(page.get()) != nullptr, c.family == TFamily::Morvask);
        EXPECT_EQ(PartsOf(page.get()).Editor.Family(), c.family);
    }
    ClearPageMakers();
}

// A new editor: numbered season and week rows, placeholders, the active
// schedule, the name read-only; the grids the family has.
TEST(TariffPages, ANewEditor) {
    TestApp();
    for (TFamily family : {TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask}) {
        std::unique_ptr<TFamilyFrame> page = MakeEditor(family);
        TTariffView& v = *PartsOf(page.get()).View;
        SCOPED_TRACE(FamilyGroup(family));
        EXPECT_EQ(v.ScheduleType->count(), 2);
        EXPECT_EQ(v.ScheduleType->currentText().toStdString(), "Active");
        EXPECT_EQ(v.ScheduleLabel->text().toStdString(), "Schedule:");
        EXPECT_EQ(v.NameLabel->text().toStdString(), "Name:");
        EXPECT_TRUE(v.ScheduleNameEdit->isReadOnly());
        TTariffGridView* seasons = v.GridView(TGridId::Seasons);
        EXPECT_EQ(Shown(seasons, 0, 0), "S\u2116");
        EXPECT_EQ(Shown(seasons, 0, 12) + "|" + ShownRow(seasons, 12), "S12|--.--|---");
        TTariffGridView* weeks = v.GridView(TGridId::Weeks);
        EXPECT_EQ(ShownRow(weeks, 0, 0), "W\u2116|Mo|Tu|We|Th|Fr|Sa|Su");
        EXPECT_EQ(Shown(weeks, 0, 1), "W1");
        EXPECT_EQ(ShownRow(v.GridView(TGridId::Holidays), 24, 0), "|--.--.----|---");
        EXPECT_EQ(ShownRow(v.GridView(TGridId::Holidays), 0, 0), "|DD:MM:YYYY|D\u2116");
        std::vector<std::string> captions;
        for (QGroupBox* g : v.Groups) captions.push_back(g->title().toStdString());
        if (family == TFamily::Ulvet) {
            EXPECT_EQ(captions, (std::vector<std::string>{"Seasons", "Weeks", "Workdays", "Weekdays", "Holidays"}));
            EXPECT_EQ(ShownRow(v.GridView(TGridId::Weekdays), 0, 1), "hh:mm|T");
            EXPECT_EQ(v.DayComboOf(TGridId::Workdays)->itemText(11).toStdString(), "D23");
            EXPECT_EQ(v.DayComboOf(TGridId::Weekdays)->itemText(11).toStdString(), "D24");
        } else {
            EXPECT_EQ(captions, (std::vector<std::string>{"Seasons", "Weeks", "Days", "Holidays"}));
            EXPECT_EQ(ShownRow(v.GridView(TGridId::Days), 24), "--:--|---");
            EXPECT_EQ(v.DayComboOf(TGridId::Days)->count(), 24);
        }
        // Every column shows its caption and widest entry whole.
        for (TTariffGridView* g : v.Grids) {
            const QFontMetrics m(g->font());
            for (int c = 0; c < g->model()->columnCount(); ++c)
                EXPECT_GE(g->columnWidth(c), m.horizontalAdvance(QString::fromStdString(Shown(g, c, 1)))) << c;
        }
    }
}

// While an operation works on the meter nothing is typed into the passive
// schedule: no editor opens, the name takes no key, a right press opens no
// menu. Shift over a caption row tells whether it has an error.
TEST(TariffPages, NothingIsEditedWhileTheMeterIsBusy) {
    TariffPageOnMeter<TTarifsTibenFrame> f(FamilyMeter(meter_sim::MeterFamily::Generic));
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TTariffView& v = f.View();
    Activate(v.ScheduleType, 1);
    f.node->Data.Flags |= kNodeActivePath;
    TTariffGridView* days = f.Grid(TGridId::Days);
    Click(days, 1, 1);
    QTest::keyClick(days, '7');
    EXPECT_EQ(days->Delegate()->OpenEditor(), nullptr);
    EXPECT_EQ(ShownRow(days, 1), "--:--|---");
    v.ScheduleNameEdit->setFocus();
    QTest::keyClicks(v.ScheduleNameEdit, "AB");
    QTest::keyClick(v.ScheduleNameEdit, Qt::Key_Backspace);
    EXPECT_EQ(v.ScheduleNameEdit->text().toStdString(), "");
    QTest::keyClick(v.ScheduleNameEdit, Qt::Key_Tab);
    EXPECT_FALSE(v.ScheduleNameEdit->hasFocus()) << "Tab still moves on";
    bool opened = false;
    v.PopupExec = [&](QMenu&, const QPoint&) -> QAction* {
        opened = true;
        return nullptr;
    };
    Click(days, 2, 1, Qt::RightButton);
    EXPECT_FALSE(opened);

    // Free again: the same keys go in.
    f.node->Data.Flags &= static_cast<uint16_t>(~kNodeActivePath);
    Type(days, 1, 1, "7");
    EXPECT_EQ(ShownRow(days, 1), "--:--|---") << "7 has no separator: refused";
    EXPECT_EQ(f.host.hints.back(), "7: Not a valid entry");
    Type(days, 1, 1, "7:5");
    EXPECT_EQ(ShownRow(days, 1), "07:05|T1");
    // Escape gives the cell its text back.
    Click(days, 1, 1);
    QTest::keyClick(days, '9');
    ASSERT_NE(days->Delegate()->OpenEditor(), nullptr);
    QTest::keyClick(days->Delegate()->OpenEditor(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return days->Delegate()->OpenEditor() == nullptr; }, 5000));
    EXPECT_EQ(ShownRow(days, 1), "07:05|T1");
    // The menu offers "---" and the tariffs; a press on a caption cell opens none.
    EXPECT_EQ(Choose(v, days, 2, 1, "T4"), (std::vector<std::string>{"---", "T1", "T2", "T3", "T4"}));
    EXPECT_EQ(ShownRow(days, 1), "07:05|T4");
    EXPECT_TRUE(Choose(v, days, 2, 3, "T1").empty()) << "row 2 is free";

    QWidget* header = days->horizontalHeader()->viewport();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), header->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(header, &move);
    ASSERT_FALSE(f.host.hints.empty());
    EXPECT_EQ(f.host.hints.back(), "No errors");
    QMouseEvent plain(QEvent::MouseMove, QPointF(5, 5), header->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header, &plain);
    EXPECT_EQ(f.host.hints.back(), "");
}

// Seven holidays typed, then a date past the month's end typed over the
// third: refused like a bad year, the cell gets its date back, the hint says
// why, and all seven stay, in the grid and in the table the write sends.
TEST(TariffPages, AMistypedDateErasesNothing) {
    TariffPageOnMeter<TTarifsUlvetFrame> f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    Activate(f.View().ScheduleType, 1);
    TTariffGridView* holidays = f.Grid(TGridId::Holidays);
    for (int r = 1; r <= 7; ++r) Type(holidays, 1, r, QString("%1.4").arg(r));
    ASSERT_EQ(ShownRow(holidays, 7, 0), "7|07.04.xxxx|D ?");
    ASSERT_EQ(f.Value(TK::SpecialDays).Items.size(), 7u);
    const std::string before = f.Encoded(f.Row(TK::SpecialDays));

    for (const char* typed : {"31.4", "31.04.2025", "25.12.1999", "x"}) {
        Type(holidays, 1, 3, typed);
        EXPECT_EQ(ShownRow(holidays, 3, 0), "3|03.04.xxxx|D4") << typed;
        EXPECT_EQ(ShownRow(holidays, 7, 0), "7|07.04.xxxx|D ?") << typed;
        EXPECT_EQ(f.Encoded(f.Row(TK::SpecialDays)), before) << typed;
        ASSERT_FALSE(f.host.hints.empty());
        EXPECT_EQ(f.host.hints.back().rfind(std::string(typed) + ": ", 0), 0u) << f.host.hints.back();
    }
    EXPECT_EQ(f.host.hints.back(), "x: Not a valid entry");
    Type(holidays, 1, 3, "31.4");
    EXPECT_EQ(f.host.hints.back(), "31.4: The month has no such day");
    f.Render("tariffs_Ulvet_refused_date");
}

// The reports: a text report in UTF-16 with its byte-order mark, a workbook;
// a file that cannot be written gives one red line and no file; afterwards
// the editor shows the active schedule again, unchanged.
TEST(TariffPages, Reports) {
    TariffPageOnMeter<TTarifsMorvaskFrame> f(FamilyMeter(meter_sim::MeterFamily::Generic));
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TTariffView& v = f.View();
    Activate(v.ScheduleType, 1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string txt = dir.filePath("tariffs.txt").toStdString();
    const std::string xls = dir.filePath("tariffs.xls").toStdString();
    f.page->SaveTxt(txt);
    f.page->SaveXls(xls);
    EXPECT_EQ(v.ScheduleType->currentIndex(), 0);
    EXPECT_EQ(v.ScheduleNameEdit->text().toStdString(), "ACTIVE");
    EXPECT_EQ(f.Row(TK::PassiveName).ErrorText, "");
    EXPECT_EQ(f.Stored(e2e::kCalendar, 6), f.Encoded(f.Row(TK::PassiveName))) << "the name is not written back";
    QFile text(QString::fromStdString(txt));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray bytes = text.readAll();
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                    .contains("Holidays:"));
    QFile book(QString::fromStdString(xls));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.read(2), QByteArray("PK"));

    const size_t lines = f.s.host.Lines().size();
    const std::string missing = dir.filePath("no/such/folder/tariffs").toStdString();
    f.page->SaveTxt(missing + ".txt");
    f.page->SaveXls(missing + ".xls");
    const auto all = f.s.host.Lines();
    ASSERT_EQ(all.size(), lines + 2);
    EXPECT_EQ(all[lines].colour, clError);
    EXPECT_NE(all[lines].text.find("no/such/folder"), std::string::npos) << all[lines].text;
    EXPECT_EQ(all[lines + 1].colour, clError);
    EXPECT_EQ(all[lines + 1].text.rfind("Save error", 0), 0u) << all[lines + 1].text;
    EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}

// A CFG file brings the rows back, the hidden calendar rows included; the
// editor then shows the active schedule, whatever was shown before.
TEST(TariffPages, ConfigurationFiles) {
    TariffPageOnMeter<TTarifsUlvetFrame> f(FamilyMeter(meter_sim::MeterFamily::Generic));
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string cfg = dir.filePath("tariffs.cfg").toStdString();
    f.page->SaveCfg(cfg);
    TTariffView& v = f.View();
    Activate(v.ScheduleType, 1);
    Type(f.Grid(TGridId::Holidays), 1, 1, "1.5");
    EXPECT_EQ(ShownRow(f.Grid(TGridId::Holidays), 1, 0), "1|01.05.xxxx|D ?");

    f.page->LoadCfg(cfg);
    EXPECT_EQ(v.ScheduleType->currentIndex(), 0);
    EXPECT_EQ(v.ScheduleNameEdit->text().toStdString(), "ACTIVE");
    EXPECT_NE(f.Editor().BoundRow(TK::SpecialDays), nullptr);
    EXPECT_EQ(ShownRow(f.Grid(TGridId::Holidays), 1, 0), "|--.--.----|---");
    EXPECT_EQ(ShownRow(f.Grid(TGridId::Holidays), 2, 0), "2|01.01.xxxx|D3");
    EXPECT_EQ(ShownRow(f.Grid(TGridId::Weekdays), 2), "07:00|B");
}

// Everything a CFG load could change on a tariff page: the rows (values,
// marks, errors), the editor's bound rows, its grids, selectors, name and
// error texts, and what the view shows.
template <class Fixture>
std::vector<std::string> PageState(Fixture& f) {
    std::vector<std::string> state;
    for (auto& p : f.frame->Params) {
        std::string row = p->Title + "|" + std::to_string(p->Flags) + "|" + p->ValueText + "|" + p->ErrorText;
        if (p->Object && p->Index > 0) row += "|" + f.Encoded(*p);
        state.push_back(row);
    }
    TTariffEditor& e = f.Editor();
    for (uint8_t kind = TK::ActiveName; kind <= TK::SpecialDays; ++kind)
        state.push_back("bound " + std::to_string(kind) + (e.BoundRow(kind) ? " yes" : " no"));
    state.push_back("schedule " + std::to_string(e.ScheduleType.Index) + " name " + e.NameText + " " +
                    (e.NameRed ? "red " : "") + e.NameError);
    for (TGridId id : e.GridIds()) {
        const TTariffGrid& g = e.Grid(id);
        state.push_back("grid " + std::to_string(int(id)) + (g.Editable ? " editable " : " ") + e.GridError(id));
        for (int r = 0; r < g.RowCount(); ++r) state.push_back(tariff_test::RowText(g, r, 0));
        TTariffGridView* shown = f.Grid(id);
        for (int r = 1; r <= shown->model()->rowCount(); ++r) state.push_back("shown " + ShownRow(shown, r, 0));
    }
    for (TGridId id : e.DayGridIds())
        state.push_back("day " + std::to_string(e.DayCombo(id).Index) + " shown " +
                        std::to_string(f.View().DayComboOf(id)->currentIndex()));
    state.push_back("view " + std::to_string(f.View().ScheduleType->currentIndex()) + " " +
                    f.View().ScheduleNameEdit->text().toStdString());
    return state;
}

// The "data" texts of a CFG file's records, each passed through edit.
std::string EditRecords(std::string text, const std::function<void(TBytes&)>& edit) {
    const std::string key = "data=\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t from = at + key.size(), to = text.find('"', from);
        TBytes record;
        if (!CfgDecodeData(text.substr(from, to - from), record, kCfgParamTag)) continue;
        edit(record);
        text.replace(from, to - from, CfgEncodeData(record, kCfgParamTag));
    }
    return text;
}

std::string ReadAll(const std::string& file) {
    QFile f(QString::fromStdString(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
}

void WriteAll(const std::string& file, const std::string& text) {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A CFG load that fails, for whatever reason, is one red line and changes
// nothing on the page: not the rows, not the grids, not the schedule shown,
// the day profile chosen or the user's edits. A good file then loads.
TEST_P(TariffEditorPage, AFailedConfigurationLoadChangesNothing) {
    WithPage(GetParam(), [](auto& f) {
        const TFamily family = f.family;
        ASSERT_TRUE(f.Run(&TUserFrame::Read));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        auto file = [&](const char* name) { return dir.filePath(name).toStdString(); };
        const std::string good = file("good.cfg");
        f.page->SaveCfg(good);
        const std::string text = ReadAll(good);

        // The broken files.
        WriteAll(file("truncated.cfg"), text.substr(0, text.size() / 2));
        std::string flipped = text;
        const size_t digit = flipped.rfind("data=\"") + 12;
        flipped[digit] = flipped[digit] == '0' ? '1' : '0';
        WriteAll(file("flipped.cfg"), flipped);
        // A value that passes the check but is no season profile: a season
        // of two elements.
        WriteAll(file("season.cfg"), EditRecords(text, [](TBytes& record) {
                     if (record.size() <= 24 || record[1] != TK::PassiveSeasons) return;
                     record.resize(24);
                     record.insert(record.end(), {0x01, 0x01, 0x02, 0x02, 0x09, 0x01, 0x41, 0x09, 0x00});
                 }));
        // The CFG of another family's page.
        const TFamily other = family == TFamily::Tiben ? TFamily::Ulvet : TFamily::Tiben;
        const std::string title = f.frame->Title;
        f.frame->Title = FamilyGroup(other);
        f.frame->Type = FrameType(other);
        f.page->SaveCfg(file("other.cfg"));
        f.frame->Title = title;
        f.frame->Type = FrameType(family);

        // The user's state: the passive schedule, the second day profile, an edit.
        TTariffView& v = f.View();
        Activate(v.ScheduleType, 1);
        Activate(v.DayComboOf(DayGrid(family)), 1);
        Type(f.Grid(TGridId::Holidays), 1, 1, "2.1");
        ASSERT_EQ(ShownRow(f.Grid(TGridId::Holidays), 1, 0), "1|02.01.xxxx|D2");
        const std::vector<std::string> before = PageState(f);

        struct Bad {
            const char* file;
            const char* error;  // the line's text after "Load configuration error: " (null: any)
        };
        const Bad bad[] = {{"missing.cfg", nullptr},
                           {"truncated.cfg", nullptr},
                           {"flipped.cfg", "CRC data error"},
                           {"season.cfg", nullptr},
                           {"other.cfg", "does not match"}};
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.file);
            const size_t lines = f.s.host.Lines().size();
            f.page->LoadCfg(file(b.file));
            const std::vector<TestHost::Line> all = f.s.host.Lines();
            ASSERT_EQ(all.size(), lines + 1);
            EXPECT_EQ(all.back().colour, clError);
            const std::string head = "Load configuration error: ";
            EXPECT_EQ(all.back().text.rfind(head, 0), 0u) << all.back().text;
            if (b.error) {
                EXPECT_EQ(all.back().text, head + b.error);
            }
            EXPECT_EQ(PageState(f), before);
        }
        f.Render(std::string("tariffs_") + FamilyGroup(family) + "_cfg_refused");

        // The good file loads: the saved values, the active schedule shown.
        f.page->LoadCfg(good);
        EXPECT_EQ(v.ScheduleType->currentIndex(), 0);
        EXPECT_NE(PageState(f), before);
        EXPECT_EQ(ShownRow(f.Grid(TGridId::Holidays), 1, 0), "1|01.01.xxxx|D2");
    });
}

INSTANTIATE_TEST_SUITE_P(Families, TariffEditorPage, ::testing::Values(TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask),
                         [](const auto& info) { return std::string(FamilyGroup(info.param)); });

}  // namespace
