/*
 * Checks the class table CosemClasses and its two lookups, GetCosemClassId from row to class id
 * and GetCosemClassIndex from class id to row. Row 0 is a placeholder with id 0 and no name, the
 * table holds 78 rows, and ids rise strictly from row to row, so each id maps back to its own row.
 */
#include <gtest/gtest.h>

#include "Cosem_classes.h"

TEST(CosemClasses, ExactRows) {
    struct Row {
        int row;
        int classId;
        const char* name;
    };
    const Row rows[] = {
        {0, 0, ""},
        {1, 1, "Data"},
        {2, 3, "Register"},
        {12, 15, "Association Logical Name"},
        {16, 20, "Activity calendar"},
        {20, 24, "IEC twisted pair setup"},
        {36, 50, "S-FSK Phy&MAC setup"},
        {57, 76, "DLMS/COSEM server M-Bus port setup"},
        {68, 92, "G3 NB OFDM PLC 6LoW PAN adaptation layer setup"},
        {77, 115, "Token gateway"},
    };
    ASSERT_EQ(GetCosemClassCount(), 78);
    for (const auto& r : rows) {
        EXPECT_EQ(CosemClasses[r.row].ClassId, r.classId) << r.row;
        EXPECT_EQ(CosemClasses[r.row].Name, r.name) << r.row;
        EXPECT_EQ(GetCosemClassId(r.row), r.classId) << r.row;
        EXPECT_EQ(GetCosemClassIndex(r.classId), r.row) << r.classId;
    }
}

TEST(CosemClasses, UnknownIdsAndRowsGiveZero) {
    // Any id not in the table, 0 included, gives row 0, and a row outside 0..77 gives id 0.
    for (int id : {2, 116, 0, -1, 13, 1000}) EXPECT_EQ(GetCosemClassIndex(id), 0) << id;
    for (int row : {-1, 78, 1000}) EXPECT_EQ(GetCosemClassId(row), 0) << row;
}

TEST(CosemClasses, AscendingUniqueIdsWithNames) {
    // Row 0 is skipped because it has no name, and a strictly rising id rules out duplicates.
    for (int row = 1; row < GetCosemClassCount(); ++row) {
        EXPECT_GT(CosemClasses[row].ClassId, CosemClasses[row - 1].ClassId) << row;
        EXPECT_FALSE(CosemClasses[row].Name.empty()) << row;
        EXPECT_EQ(GetCosemClassIndex(GetCosemClassId(row)), row);
    }
}
