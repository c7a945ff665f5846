// Unit, class, attribute, method and data-type names.

#include <gtest/gtest.h>

#include "Dlms_names.h"

namespace {

TEST(NameTables, Units) {
    const std::pair<int, const char*> cases[] = {
        {0, "???"}, {1, "a"}, {27, "W"}, {30, "W\u00B7h"}, {38, "\u03A9"}, {57, "A\u00B7h"}, {58, "?"},
        {59, "?"}, {60, "W\u00B7h/m\u00B3"}, {66, "?"}, {71, "db\u03BCV"}, {72, "dB"}, {73, "?"},
        {100, "?"}, {253, "?"}, {254, "other"}, {255, ""},
    };
    for (const auto& [code, name] : cases) EXPECT_STREQ(UnitNames[code], name) << code;
}

// Ids below 1, gaps inside the table such as 2, and anything past 74 all give "Undefined"; the id
// is narrowed to int16_t first.
TEST(NameTables, ClassNames) {
    const std::pair<int, const char*> cases[] = {
        {1, "Data"}, {2, "Undefined"}, {8, "Clock"}, {15, "Association Logical Name"}, {30, "Data protection"},
        {74, "M-Bus master port setup"}, {75, "Undefined"}, {-1, "Undefined"}, {0, "Undefined"},
        {32767, "Undefined"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(GetClassName(static_cast<int16_t>(id)), name) << id;
}

TEST(NameTables, ClassDescriptions) {
    struct Case {
        int id;
        int attributes;
        int methods;
    };
    // The 43 classes the program models, with their counts.
    const Case described[] = {
        {1, 2, 0},   {3, 3, 1},   {4, 5, 1},   {5, 9, 2},   {6, 4, 3},   {7, 8, 4},   {8, 9, 6},   {9, 2, 1},
        {10, 0, 0},  {11, 2, 2},  {12, 0, 0},  {15, 11, 6}, {17, 2, 1},  {18, 7, 4},  {19, 9, 0},  {20, 10, 1},
        {21, 4, 0},  {22, 4, 0},  {23, 9, 0},  {24, 0, 0},  {25, 0, 0},  {26, 0, 0},  {27, 4, 0},  {28, 7, 0},
        {29, 6, 1},  {40, 7, 1},  {41, 6, 0},  {42, 10, 3}, {43, 0, 0},  {44, 5, 0},  {45, 4, 0},  {46, 0, 0},
        {47, 8, 0},  {48, 10, 2}, {61, 0, 0},  {63, 3, 0},  {64, 6, 8},  {65, 0, 0},  {70, 4, 2},  {71, 11, 0},
        {72, 0, 0},  {73, 0, 0},  {74, 0, 0},
    };
    // Summing the Described flags over every id in the name table must give exactly the 43 rows
    // below, so a class marked described but missing from the list fails here.
    int count = 0;
    for (int id = 0; id < kClassNameCount; ++id) count += GetClassDescription(static_cast<int16_t>(id)).Described;
    EXPECT_EQ(count, 43);
    for (const auto& c : described) {
        SCOPED_TRACE(c.id);
        const auto id = static_cast<int16_t>(c.id);
        EXPECT_TRUE(GetClassDescription(id).Described);
        EXPECT_EQ(GetAttributeCount(id), c.attributes);
        EXPECT_EQ(GetMethodCount(id), c.methods);
        // In every described class with attributes, attribute 1 is logical_name. Asking for one
        // past the attribute or method count returns an empty name.
        if (c.attributes > 0) {
            EXPECT_EQ(GetAttributeName(id, 1), "logical_name");
        }
        EXPECT_EQ(GetAttributeName(id, static_cast<int16_t>(c.attributes + 1)), "");
        EXPECT_EQ(GetMethodName(id, static_cast<int16_t>(c.methods + 1)), "");
    }
    // For the register class, index 0, negative indexes and 4 all give an empty name. Class 30 has
    // a name but a zero count, and ids outside the table also give 0.
    EXPECT_EQ(GetAttributeName(3, 3), "scaler_unit");
    EXPECT_EQ(GetAttributeName(3, 4), "");
    EXPECT_EQ(GetAttributeName(3, 0), "");
    EXPECT_EQ(GetAttributeName(3, -1), "");
    EXPECT_EQ(GetMethodName(7, 3), "reserved");
    EXPECT_EQ(GetMethodName(8, 6), "shift_time");
    EXPECT_EQ(GetAttributeName(71, 11), "actions");
    EXPECT_EQ(GetAttributeCount(30), 0);  // named, but not modelled
    EXPECT_EQ(GetAttributeCount(-1), 0);
    EXPECT_EQ(GetAttributeCount(1000), 0);
}

TEST(NameTables, DataTypes) {
    const std::pair<int, const char*> cases[] = {
        {0, "NULLDATA"}, {7, "FLOATING_POINT"}, {8, "???"}, {14, "???"}, {18, "UINT16"}, {27, "TIME"},
        {28, "???"}, {250, "ERROR"}, {255, "DONTCARE"}, {-1, "???"}, {256, "???"},
    };
    for (const auto& [tag, name] : cases) EXPECT_EQ(GetDataTypeName(static_cast<int16_t>(tag)), name) << tag;
}

}  // namespace
