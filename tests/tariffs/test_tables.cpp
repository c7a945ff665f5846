// The family tables, the access mask and the Morvask model name.

#include <gtest/gtest.h>

#include "Tariff_tables.h"
#include "Tariff_test_support.h"

namespace {

// One expected table row: the fields are compared one by one with those of the TConstParamDescr at
// that family and index.
struct RowCase {
    TFamily family;
    size_t row;
    uint8_t visibility, kind;
    uint16_t flags;
    const char* key;
    const char* caption;
    std::array<uint8_t, 6> ln;
    uint16_t classId;
    int32_t attribute;
};

TEST(TariffTables, RowsOfTheThreeFamilies) {
    // Ulvet and Morvask have two more rows than Tiben, which ends with its activation-date row at
    // index 15.
    EXPECT_EQ(FamilyParamTable(TFamily::Tiben).size(), 16u);
    EXPECT_EQ(FamilyParamTable(TFamily::Ulvet).size(), 18u);
    EXPECT_EQ(FamilyParamTable(TFamily::Morvask).size(), 18u);
    const RowCase cases[] = {
        {TFamily::Tiben, 0, 0x0F, 0, 0x0003, "Tiben/MeterTypeTitle", "Meter type", {0, 0, 96, 1, 11, 255}, 1, 2},
        {TFamily::Tiben, 3, 0x06, 2, 0x0003, "Tiben/CurrentTariffTitle", "Current tariff", {0, 0, 96, 14, 0, 255}, 1, 2},
        {TFamily::Tiben, 4, 0x0F, 0, 0x0003, "", "", {0, 0, 0, 0, 0, 255}, 0, 2},
        {TFamily::Tiben, 5, 0x06, 99, 0x0013, "Tiben/WriteTariffScheduleCaption", "Write tariff schedule", {0, 0, 0, 0, 0, 0}, 0, 0},
        {TFamily::Tiben, 6, 0x06, 3, 0x0021, "", "", {0, 0, 13, 0, 0, 255}, 20, 2},
        {TFamily::Tiben, 13, 0x06, 10, 0x0021, "", "", {0, 0, 13, 0, 0, 255}, 20, 9},
        {TFamily::Tiben, 14, 0x06, 11, 0x0021, "", "", {0, 0, 11, 0, 0, 255}, 11, 2},
        // The activation row carries the activation-date caption in every family.
        {TFamily::Tiben, 15, 0x06, 0, 0x0003, "Tiben/ActivateDateCaption", "Activate date of passive calendar", {0, 0, 13, 0, 0, 255}, 20, 10},
        {TFamily::Ulvet, 0, 0x0F, 50, 0x0003, "Ulvet/MeterTypeTitle", "Meter type", {0, 0, 96, 1, 3, 255}, 1, 2},
        {TFamily::Ulvet, 1, 0x0F, 51, 0x0003, "Ulvet/MeterNumberTitle", "Meter number", {0, 0, 96, 1, 0, 255}, 1, 2},
        {TFamily::Ulvet, 2, 0x0F, 0, 0x0003, "Ulvet/CurrentTimeTitle", "Current time", {0, 0, 1, 0, 0, 255}, 8, 2},
        {TFamily::Ulvet, 15, 0x06, 0, 0x0003, "Ulvet/ActivateDateCaption", "Activate date of passive calendar", {0, 0, 13, 0, 0, 255}, 20, 10},
        {TFamily::Ulvet, 16, 0x0F, 0, 0x0003, "", "", {0, 0, 0, 0, 0, 255}, 0, 2},
        {TFamily::Ulvet, 17, 0x06, 0, 0x0003, "Ulvet/ActivateNowCaption", "Activate now of passive calendar", {0, 0, 13, 0, 0, 255}, 20, -1},
        // Morvask reads its meter type from the serial-number object.
        {TFamily::Morvask, 0, 0x0F, 50, 0x0003, "Morvask/MeterTypeTitle", "Meter type", {0, 0, 96, 1, 0, 255}, 1, 2},
        {TFamily::Morvask, 5, 0x06, 99, 0x0013, "Morvask/WriteTariffScheduleCaption", "Write tariff schedule", {0, 0, 0, 0, 0, 0}, 0, 0},
        {TFamily::Morvask, 17, 0x06, 0, 0x0003, "Morvask/ActivateNowCaption", "Activate now of passive calendar", {0, 0, 13, 0, 0, 255}, 20, -1},
    };
    // Every row checked, whatever its family, also has Column "*" and an empty Spare.
    for (const RowCase& c : cases) {
        const TConstParamDescr& d = FamilyParamTable(c.family)[c.row];
        SCOPED_TRACE(std::string(FamilyGroup(c.family)) + " row " + std::to_string(c.row));
        EXPECT_EQ(d.Visibility, c.visibility);
        EXPECT_EQ(d.Kind, c.kind);
        EXPECT_EQ(d.Flags, c.flags);
        EXPECT_EQ(d.Key, c.key);
        EXPECT_EQ(d.Caption, c.caption);
        EXPECT_EQ(d.LogicalName, c.ln);
        EXPECT_EQ(d.ClassId, c.classId);
        EXPECT_EQ(d.Attribute, c.attribute);
        EXPECT_EQ(d.Column, "*");
        EXPECT_EQ(d.Spare, "");
    }
}

// Clients 1 and 2 get masks 4 and 2 on Tiben but 2 and 4 on the other families; client 3 gets 8
// everywhere, and every other address, including 0, 16, 17 and 0xFFFF, gets 1.
TEST(TariffTables, AccessMaskByClientAddress) {
    struct Case { uint16_t client; uint8_t tiben, others; } cases[] = {
        {1, 4, 2}, {2, 2, 4}, {3, 8, 8}, {16, 1, 1}, {0, 1, 1}, {17, 1, 1}, {0xFFFF, 1, 1}};
    for (auto c : cases) {
        EXPECT_EQ(FamilyAccessMask(TFamily::Tiben, c.client), c.tiben) << c.client;
        EXPECT_EQ(FamilyAccessMask(TFamily::Ulvet, c.client), c.others) << c.client;
        EXPECT_EQ(FamilyAccessMask(TFamily::Morvask, c.client), c.others) << c.client;
    }
}

// Clients 1 and 2 get every row; client 3 and the public client only the
// identification rows and the separators, so the editor has nothing to bind.
TEST(TariffTables, RowsTakenByTheMask) {
    struct Case { TFamily family; uint16_t client; size_t rows; } cases[] = {
        {TFamily::Tiben, 1, 16}, {TFamily::Tiben, 2, 16}, {TFamily::Tiben, 16, 4}, {TFamily::Tiben, 3, 4},
        {TFamily::Ulvet, 2, 18}, {TFamily::Ulvet, 3, 5}, {TFamily::Morvask, 1, 18}, {TFamily::Morvask, 16, 5}};
    for (auto c : cases) {
        TParamList rows;
        // BuildRows keeps only the rows the mask allows; full masks keep all 16 or 18 rows, and
        // masks 1 and 8 keep four rows on Tiben and five on the others.
        tariff_test::BuildRows(c.family, FamilyAccessMask(c.family, c.client), nullptr, rows);
        EXPECT_EQ(rows.size(), c.rows) << FamilyGroup(c.family) << " client " << c.client;
        // Fewer than six rows marks the restricted clients, whose rows must leave every calendar
        // kind unbound.
        if (c.rows < 6) {
            TTariffEditor editor(c.family);
            editor.ProcessData(rows);
            // This covers every calendar kind from ActiveName through SpecialDays; none of them
            // may find a row.
            for (uint8_t kind = TariffKind::ActiveName; kind <= TariffKind::SpecialDays; ++kind)
                EXPECT_EQ(editor.BoundRow(kind), nullptr);
            // With nothing bound, the season grid keeps the kNoSeasonStart placeholder instead of
            // failing.
            EXPECT_EQ(editor.Grid(TGridId::Seasons).Cell(1, 1), kNoSeasonStart);
        }
    }
}

// Frame types 150 to 152 map one to one to the three families, and any other value gives no
// family.
TEST(TariffTables, FrameTypes) {
    EXPECT_EQ(FamilyFrameType(TFamily::Tiben), 151);
    EXPECT_EQ(FamilyFrameType(TFamily::Ulvet), 152);
    EXPECT_EQ(FamilyFrameType(TFamily::Morvask), 150);
    EXPECT_EQ(FamilyOfFrameType(150), TFamily::Morvask);
    EXPECT_EQ(FamilyOfFrameType(100), std::nullopt);
}

// Only kind 50 with exactly 16 characters is handled; the prefix "qel", an optional hyphen, "mvk"
// and then 1 or 3 are matched case-insensitively and the text becomes "Morvask1" or "Morvask3".
TEST(TariffTables, MorvaskModelName) {
    // Handled text of another model is left unchanged but still reports true; other lengths and
    // other kinds report false and leave the text as it is.
    struct Case { uint8_t kind; const char* in; bool handled; const char* out; } cases[] = {
        {50, "QEL-MVK1xxxxxxxx", true, "Morvask1"},
        {50, "qel-mvk1-0000001", true, "Morvask1"},
        {50, "qelmvk1000000001", true, "Morvask1"},
        {50, "qelmvk3000000001", true, "Morvask3"},
        {50, "QEL-MVK3ABCDEFGH", true, "Morvask3"},
        {50, "qel-mvk20000000a", true, "qel-mvk20000000a"},  // 16 characters of another model: shown as is
        {50, "qelmvk300000001", false, "qelmvk300000001"},    // 15 characters go on unchanged
        {50, "qelmvk30000000012", false, "qelmvk30000000012"},
        {51, "qelmvk1000000001", false, "qelmvk1000000001"},  // the meter number keeps the full text
        {0, "qelmvk1000000001", false, "qelmvk1000000001"},
    };
    for (auto c : cases) {
        std::string text = c.in;
        EXPECT_EQ(MorvaskMeterTypeText(c.kind, text), c.handled) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace
