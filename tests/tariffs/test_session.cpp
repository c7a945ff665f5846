// Read, edit, write and activate a passive calendar and special days against
// the test meter, through the rows of each family page; and a write whose
// schedule part fails, which must not activate anything.

#include <gtest/gtest.h>

#include "../comm/Dlms_test_support.h"
#include "Dlmsactivitycalendar.h"
#include "Dlms_class_registry.h"
#include "Meter_sim.h"
#include "Tariff_session.h"
#include "Tariff_test_support.h"

namespace {

using namespace tariff_test;
namespace TK = TariffKind;
using dlms_test::Bytes;

const dlms_test::Ln kCalendar{0, 0, 13, 0, 0, 255};
const dlms_test::Ln kSpecialDays{0, 0, 11, 0, 0, 255};
const dlms_test::Ln kAssociation{0, 0, 40, 0, 0, 255};

// A test meter of the page's family.
meter_sim::MeterConfig FamilyMeter(TFamily family) {
    meter_sim::MeterConfig config;
    meter_sim::UseFamily(config, family == TFamily::Tiben   ? meter_sim::MeterFamily::Tiben
                                 : family == TFamily::Ulvet ? meter_sim::MeterFamily::Ulvet
                                                            : meter_sim::MeterFamily::Morvask);
    return config;
}

// The meter of the family with the management client (address 1) and its
// object list read, and a family page's rows built for that client.
struct Session : dlms_test::TcpSession {
    // familyMeter false: a meter of no family.
    explicit Session(TFamily family, bool familyMeter = true)
        : dlms_test::TcpSession(familyMeter ? FamilyMeter(family) : meter_sim::MeterConfig()), editor(family) {
        if (!IsDLMSClassRegistered(20)) RegisterInterfaceClasses();
        UseManagement("12345678");
        std::vector<TDLMSReadWriteObject> list{dlms_test::Item(15, kAssociation, 2)};
        Bytes result;
        Client().Get(list, result);
        size_t pos = 0;
        DecodeLength(result, pos);
        TDLMS::DecodeObjectList(result, pos, profile.ObjectList);
        BuildRows(family, FamilyAccessMask(family, profile.ClientAddress), &profile.ObjectList, rows);
    }

    TParamElement& Row(uint8_t kind) {
        for (auto& p : rows)
            if (p->Kind == kind) return *p;
        throw std::runtime_error("no row");
    }
    TParamElement& ClassRow(int index) {
        for (auto& p : rows)
            if (p->ClassId == 20 && p->Index == index) return *p;
        throw std::runtime_error("no row");
    }
    bool HasActivateNow() const { return editor.Family() != TFamily::Tiben; }
    // The user's marks: the write check, the activation date (Tiben) or
    // activate now (Ulvet, Morvask).
    void MarkWrite(bool activationDate) {
        Row(TK::WriteCheck).Flags |= kParamWriteMarked;
        if (activationDate) {
            ClassRow(10).Object->SetAttributeText("01.05.2024 00:00", 10, 250);
            ClassRow(10).Flags |= kParamWriteMarked;
        }
        if (HasActivateNow()) ClassRow(-1).Flags |= kParamWriteMarked;
    }
    std::string Stored(const dlms_test::Ln& ln, uint16_t classId, uint8_t index) {
        return Hex(meter.AttributeValue(classId, ln, index));
    }
    // What the next SETs of a write answer: the nth reply refused.
    void RefuseSet(unsigned nth) {
        uint8_t id = Client().InvokeId;
        for (unsigned k = 0; k < nth; ++k) id = static_cast<uint8_t>(((id + 1) & 0x0F) | 0x80);
        meter.faults().ReplaceReply({0xC5, 0x01, id, 0x03}, nth, 0xC1);
    }

    TParamList rows;
    TTariffEditor editor;
};

TGridId DayGrid(TFamily f) { return f == TFamily::Ulvet ? TGridId::Workdays : TGridId::Days; }

// The user's passive schedule: a name, one season from 1 April, one week,
// a day profile with two switch points and one special day.
void EditPassive(TTariffEditor& e) {
    const bool ulvet = e.Family() == TFamily::Ulvet;
    e.ShowSchedule(1);
    e.NameEdited("SUMMER");
    ASSERT_EQ(e.EnterText(TGridId::Seasons, 1, 1, "1.4"), TCellOutcome::Valid);
    if (!ulvet) {
        ASSERT_EQ(e.EnterText(TGridId::Weeks, 1, 1, "D1"), TCellOutcome::Valid);
        ASSERT_EQ(e.EnterText(TGridId::Weeks, 6, 1, "D2"), TCellOutcome::Valid);
        ASSERT_EQ(e.EnterText(TGridId::Weeks, 7, 1, "D2"), TCellOutcome::Valid);
    }
    ASSERT_EQ(e.EnterText(DayGrid(e.Family()), 1, 1, "0:00"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(DayGrid(e.Family()), 1, 2, "7:30"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(DayGrid(e.Family()), 2, 2, ulvet ? "b" : "t2"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(TGridId::Holidays, 2, 1, "2"), TCellOutcome::Valid);
    ASSERT_EQ(e.EnterText(TGridId::Holidays, 1, 1, "24.12"), TCellOutcome::Valid);
}

class TariffSession : public ::testing::TestWithParam<TFamily> {};

TEST_P(TariffSession, ReadEditWriteAndActivate) {
    const TFamily family = GetParam();
    const bool ulvet = family == TFamily::Ulvet;
    Session s(family);
    TTariffEditor& e = s.editor;
    ASSERT_TRUE(ReadTariffPage(s.Client(), s.rows, e));

    // The meter's active calendar as the family shows it (the grids filled
    // from every record are checked in test_family_meters).
    EXPECT_EQ(e.NameText, family == TFamily::Tiben ? "TB2024" : ulvet ? "ULVET24 " : "MV-2024 ");
    EXPECT_EQ(e.ScheduleType.Index, 0);
    const TGridId days = DayGrid(family);
    e.SelectDayProfile(days, ulvet ? 1 : 2);  // day id 2
    EXPECT_EQ(RowText(e.Grid(days), 1), ulvet ? "00:00|A" : "00:00|T1");
    EXPECT_EQ(RowText(e.Grid(days), 2), ulvet ? "06:30|C" : "06:30|T3");
    EXPECT_EQ(RowText(e.Grid(TGridId::Seasons), 3), "01.10|W1");
    EXPECT_EQ(RowText(e.Grid(TGridId::Weeks), 2), ulvet ? "D3|D3|D3|D3|D3|D4|D4" : "D3|D3|D3|D3|D3|D2|D2");
    EXPECT_EQ(RowText(e.Grid(TGridId::Holidays), 3, 0), ulvet ? "3|25.12.xxxx|D4" : "3|25.12.xxxx|D2");
    for (uint8_t kind = TK::ActiveName; kind <= TK::SpecialDays; ++kind) EXPECT_EQ(s.Row(kind).ErrorText, "") << int(kind);
    const std::string activeName = s.Stored(kCalendar, 20, 2);

    // The user rewrites the passive calendar the meter holds.
    e.ShowSchedule(1);
    EXPECT_EQ(e.NameText, family == TFamily::Tiben ? "TB2025" : ulvet ? "ULVET25 " : "MV-2025 ");
    EditPassive(e);
    s.MarkWrite(family == TFamily::Tiben);
    ASSERT_TRUE(WriteTariffPage(s.Client(), s.rows, e));
    for (auto& row : s.rows)
        if (TK::IsSchedule(row->Kind) || IsActivationRow(*row)) {
            EXPECT_EQ(row->ErrorText, "") << int(row->Kind);
        }
    for (auto& row : s.rows) EXPECT_EQ(row->Flags & kParamWriteMarked, 0) << row->Title;

    // The meter holds exactly what the page built.
    for (uint8_t kind = TK::PassiveName; kind <= TK::PassiveDays; ++kind)
        EXPECT_EQ(s.Stored(kCalendar, 20, kind - 1), EncodedHex(s.Row(kind))) << int(kind);
    EXPECT_EQ(s.Stored(kSpecialDays, 11, 2), EncodedHex(s.Row(TK::SpecialDays)));
    // The user's 24 December in row 1, the meter's two other special days below it.
    EXPECT_EQ(s.Stored(kSpecialDays, 11, 2),
              ulvet ? "01 03 02 03 12 00 00 09 05 FF FF 0C 18 FF 11 01 02 03 12 00 01 09 05 07 E8 05 09 FF 11 FF "
                      "02 03 12 00 02 09 05 FF FF 0C 19 FF 11 03"
                    : "01 03 02 03 12 00 00 09 05 FF FF 0C 18 FF 11 01 02 03 12 00 01 09 05 07 E8 05 09 FF 11 01 "
                      "02 03 12 00 02 09 05 FF FF 0C 19 FF 11 01");
    const std::string name = family == TFamily::Tiben ? "SUMMER" : "SUMMER  ";
    EXPECT_EQ(s.Stored(kCalendar, 20, 6), "09 " + Hex({static_cast<uint8_t>(name.size())}) + " " + Hex(TBytes(name.begin(), name.end())));
    if (family == TFamily::Tiben) {
        // Activated by date: the meter keeps its active calendar until then.
        EXPECT_EQ(s.Stored(kCalendar, 20, 10), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");
        EXPECT_EQ(s.Stored(kCalendar, 20, 2), activeName);
    } else {
        // Activated now: the passive calendar became the active one.
        EXPECT_EQ(s.Stored(kCalendar, 20, 2), s.Stored(kCalendar, 20, 6));
        EXPECT_EQ(s.Stored(kCalendar, 20, 5), s.Stored(kCalendar, 20, 9));
    }

    // Read again: the passive view shows what was written, in the same rows.
    ASSERT_TRUE(ReadTariffPage(s.Client(), s.rows, e));
    e.ShowSchedule(1);
    EXPECT_EQ(e.NameText, name);
    EXPECT_EQ(RowText(e.Grid(TGridId::Seasons), 1), "01.04|W1");
    if (!ulvet) {
        EXPECT_EQ(RowText(e.Grid(TGridId::Weeks), 1), "D1|D1|D1|D1|D1|D2|D2");
    }
    EXPECT_EQ(RowText(e.Grid(days), 1), std::string("00:00|") + (ulvet ? "A" : "T1"));
    EXPECT_EQ(RowText(e.Grid(days), 2), std::string("07:30|") + (ulvet ? "B" : "T2"));
    EXPECT_EQ(RowText(e.Grid(TGridId::Holidays), 1, 0), "1|24.12.xxxx|D2");
    EXPECT_EQ(RowText(e.Grid(TGridId::Holidays), 2, 0), ulvet ? "2|09.05.2024|D ?" : "2|09.05.2024|D2");
}

// A write in which a schedule row failed activates nothing: the activation
// rows are skipped and the log says why. The grids keep the user's records,
// and the next edit keeps the rest of the day table.
TEST_P(TariffSession, FailedScheduleRowSkipsTheActivation) {
    const TFamily family = GetParam();
    Session s(family);
    TTariffEditor& e = s.editor;
    ASSERT_TRUE(ReadTariffPage(s.Client(), s.rows, e));
    const std::string activeName = s.Stored(kCalendar, 20, 2);
    EditPassive(e);
    s.MarkWrite(true);
    s.RefuseSet(4);  // name, seasons, weeks, then the day profiles
    ASSERT_TRUE(WriteTariffPage(s.Client(), s.rows, e));

    EXPECT_EQ(s.Row(TK::PassiveDays).ErrorText, "Access error: Read/Write denied");
    EXPECT_EQ(s.Row(TK::SpecialDays).ErrorText, "");
    const std::string skipped = "Activation skipped: the tariff schedule was not written completely";
    EXPECT_EQ(s.ClassRow(10).ErrorText, skipped);
    if (s.HasActivateNow()) {
        EXPECT_EQ(s.ClassRow(-1).ErrorText, skipped);
    }
    EXPECT_TRUE(s.host.Logged(skipped));
    // Nothing was activated: no activation time, the active calendar unchanged.
    EXPECT_EQ(s.Stored(kCalendar, 20, 10), "09 0C FF FF FF FF FF FF FF FF FF 80 00 FF");
    EXPECT_EQ(s.Stored(kCalendar, 20, 2), activeName);

    // The failed write shows in the caption and the hint; the grid keeps the
    // user's switch points, also after switching views.
    EXPECT_EQ(e.DaysError, "Access error: Read/Write denied");
    EXPECT_EQ(e.GridHint(DayGrid(family), 1, 0, true), "Access error: Read/Write denied");
    e.ShowSchedule(0);
    e.ShowSchedule(1);
    EXPECT_EQ(RowText(e.Grid(DayGrid(family)), 2).substr(0, 5), "07:30");
    EXPECT_EQ(e.DaysError, "Access error: Read/Write denied");
    // The next edit adds to the day table instead of starting it anew: the
    // meter's day profiles 0 and 1 stay, Ulvet's workdays D3 (day id 2) is added.
    e.SelectDayProfile(DayGrid(family), 1);
    ASSERT_EQ(e.EnterText(DayGrid(family), 1, 1, "6:00"), TCellOutcome::Valid);
    auto* table = AttributeAs<TDLMSDataType>(s.Row(TK::PassiveDays).Object->GetAttributeValue(9));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Items.size(), family == TFamily::Ulvet ? 3u : 2u);

    // Written again whole, the schedule is activated.
    s.MarkWrite(true);
    ASSERT_TRUE(WriteTariffPage(s.Client(), s.rows, e));
    for (auto& row : s.rows)
        if (TK::IsSchedule(row->Kind) || IsActivationRow(*row)) {
            EXPECT_EQ(row->ErrorText, "") << int(row->Kind);
        }
    EXPECT_EQ(s.Stored(kCalendar, 20, 10), "09 0C 07 E8 05 01 FF 00 00 FF FF 80 00 FF");
    if (s.HasActivateNow()) {
        EXPECT_EQ(s.Stored(kCalendar, 20, 2), s.Stored(kCalendar, 20, 6));
    }
}

// The write check decides: unmarked, no schedule row is written.
TEST_P(TariffSession, NothingWrittenWithoutTheWriteCheck) {
    Session s(GetParam());
    ASSERT_TRUE(ReadTariffPage(s.Client(), s.rows, s.editor));
    std::vector<std::string> held;
    for (uint8_t index = 2; index <= 10; ++index) held.push_back(s.Stored(kCalendar, 20, index));
    const std::string specialDays = s.Stored(kSpecialDays, 11, 2);
    EditPassive(s.editor);
    ASSERT_TRUE(WriteTariffPage(s.Client(), s.rows, s.editor));
    for (uint8_t index = 2; index <= 10; ++index) EXPECT_EQ(s.Stored(kCalendar, 20, index), held[index - 2u]);
    EXPECT_EQ(s.Stored(kSpecialDays, 11, 2), specialDays);
}

INSTANTIATE_TEST_SUITE_P(Families, TariffSession, ::testing::Values(TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask),
                         [](const auto& info) { return std::string(FamilyGroup(info.param)); });

// A connection that cannot be made ends the read: every row to be read
// carries the failure, nothing is bound, the log says why.
TEST(TariffSessionErrors, NoMeterEndsTheRead) {
    Session s(TFamily::Ulvet);
    s.Client().Disconnect();
    s.meter.Stop();
    TTariffEditor& e = s.editor;
    EXPECT_FALSE(ReadTariffPage(s.Client(), s.rows, e));
    EXPECT_NE(s.Row(TK::PassiveSeasons).ErrorText, "");
    EXPECT_EQ(s.Row(TK::WriteCheck).ErrorText, "");
    EXPECT_EQ(e.BoundRow(TK::PassiveSeasons), nullptr);
    bool logged = false;
    for (const auto& line : s.host.Lines()) logged |= line.colour == clError && line.text.rfind("Error: ", 0) == 0;
    EXPECT_TRUE(logged);
}

// On a meter of no family the Ulvet meter type (0-0:96.1.3) is no object:
// the row carries the meter's refusal and the log says it in red, naming it.
TEST(TariffSessionErrors, ARefusedRowSaysSo) {
    Session s(TFamily::Ulvet, false);
    ASSERT_TRUE(ReadTariffPage(s.Client(), s.rows, s.editor));
    const TParamElement& type = *s.rows[0];
    ASSERT_EQ(type.Title, "Meter type");
    EXPECT_NE(type.ErrorText, "");
    std::vector<std::string> red;
    for (const auto& line : s.host.Lines())
        if (line.colour == clError) red.push_back(line.text);
    EXPECT_EQ(red, std::vector<std::string>{"-ERROR- Meter type: " + type.ErrorText});
}

}  // namespace
