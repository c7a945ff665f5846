// The records of a load-profile page as it keeps them: the buffer taken from
// a reply with the checks (and the errors) of decoding it into the profile's
// buffer attribute, and the table laid out and filled exactly as the frame
// grid lays out and fills the same records made as cell parameters, in the
// corners too (a capture object twice, classes and attributes 0, records of
// every length, frame rows titled with a record number, more columns than
// the grid shows).

#include <gtest/gtest.h>

#include "../model/Model_test_util.h"
#include "Dlmsprofilegeneric.h"
#include "Exception.h"
#include "Profile_cells.h"
#include "Profile_page.h"
#include "Profile_records.h"
#include "Profile_report.h"
#include "Profile_test_util.h"

using namespace profile_test;

namespace {

// A reply's value as the worker meets it: an error record or the value.
std::string Decoded(const TBytes& bytes, size_t& pos, TDLMSDataType& value) {
    TDLMSProfileGeneric object;
    pos = 0;
    const std::string error = ErrorOf([&] { object.DecodeAttribute(bytes, pos, 2); });
    if (TDLMSDataType* v = AttributeAs<TDLMSDataType>(object.GetAttributeValue(2))) value = *v;
    return error;
}

std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "01 01 ";
    return s + "11 01";
}

TBytes Joined(const std::vector<TBytes>& parts) {
    TBytes b;
    for (const TBytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

}  // namespace

TEST(ProfileRecords, TakenWithTheChecksAndErrorsOfDecoding) {
    EnsureClasses();
    const TBytes three = Buffer({{U32(1), U8(2)}, {U32(3)}, {}});
    const std::vector<TBytes> inputs = {
        three,
        Joined({three, Hex("AA BB")}),                      // bytes after the value stay
        Hex("01 00"),                                      // no record
        Hex("01 03 02 01 11 05 11 07 02 00"),               // a plain value and an empty record
        Hex("01 01 " + Nested(kMaxNestingDepth - 2)),       // as deep as a record may nest
        // Refused, each with decoding's own message.
        Hex("01 01 " + Nested(kMaxNestingDepth - 1)),       // one level too deep
        Hex("01 02 02 01 06 00 00"),                        // cut short
        Hex("01 05 02 00"),                                 // more records than bytes
        Hex("01 84 FF FF FF FF"),                           // a count beyond the bytes
        Hex("01 01 02 01 0D 05"),                           // a type that has no value
        Hex("13 02 02 11 11 00"),                           // a compact array
        Hex("02 01 11 05"),                                 // no array
        Hex("FA 02 00 4E 00 6F"),                           // the client's error record ("No")
        Hex(""),
    };
    for (const TBytes& input : inputs) {
        SCOPED_TRACE(ToHex(input));
        size_t decodedEnd = 0;
        TDLMSDataType value;
        const std::string error = Decoded(input, decodedEnd, value);

        TDLMSProfileGeneric object;
        TRecordBuffer buffer;
        size_t pos = 0;
        const std::string taken = ErrorOf([&] { buffer.Take(input, pos, object, 2); });
        ASSERT_EQ(taken, error);
        if (error != "(no exception)") continue;
        EXPECT_EQ(pos, decodedEnd);
        // Every record as decoding gives it, from the bytes kept.
        ASSERT_EQ(buffer.Records(), value.Items.size());
        for (size_t k = 0; k < buffer.Records(); ++k) {
            EXPECT_EQ(buffer.Record(k), value.Items[k]) << k;
            const bool composite = value.Items[k].TypeTag == dtStructure || value.Items[k].TypeTag == dtArray;
            ASSERT_EQ(buffer.Values(k), composite ? value.Items[k].Items.size() : 0u) << k;
            for (size_t i = 0; i < buffer.Values(k); ++i) EXPECT_EQ(buffer.Value(k, i), value.Items[k].Items[i]);
        }
        // The object was not filled: the bytes hold the value.
        const TDLMSDataType* left = AttributeAs<TDLMSDataType>(object.GetAttributeValue(2));
        EXPECT_TRUE(!left || left->Items.empty());
    }
}

namespace {

// A page whose read is run by hand, as in the page's own tests.
struct Page {
    explicit Page(const std::string& frameRowTitle = "", const std::string& frameRowColumn = "Value")
        : frame(ProfileFrame()) {
        EnsureClasses();
        if (!frameRowTitle.empty()) {
            auto p = std::make_unique<TParamElement>();
            p->Title = frameRowTitle;
            p->Flags = kParamUserEnabled;
            p->ClassId = 3;
            p->LogicalName = kVoltageLn;
            p->Index = 2;
            p->Column = frameRowColumn;
            p->ValueText = "frame row";
            frame->AddUserParam(std::move(p));
        }
        page.SetNode(&meter, frame.get());
    }

    void Read(const TBytes& captureObjects, const TBytes& buffer) {
        page.ResetData();
        for (int attribute : {3, 2}) {
            TParamElement* row = Row(*frame, attribute);
            TBytes access;
            page.GetAccessSelection(row, access);
            Fill(*frame, captureObjects, buffer);
            std::string text;
            page.ShowValue(row, text);
            row->ValueText = text;
        }
        page.ProcessData();
    }

    TProfileElement meter;
    std::unique_ptr<TFrameElement> frame;
    TProfilePage page;
};

// The same read's table with every record cell a parameter of the frame, as
// the cells are made one by one from the decoded buffer and laid out by the
// frame grid.
TPageTable TableOfCellParameters(const Page& p, const std::vector<Def>& defs, const TBytes& bufferBytes) {
    TDLMSProfileGeneric object;
    size_t pos = 0;
    object.DecodeAttribute(bufferBytes, pos, 2);
    TDLMSDataType& buffer = *AttributeAs<TDLMSDataType>(object.GetAttributeValue(2));
    std::vector<TDLMSDataType> definitions = CaptureObjectValues(defs);
    TColumnBits every(definitions.size(), true);
    TRecordLayout layout;
    layout.Definitions = &definitions;
    layout.ReadColumns = &every;
    TFrameElement frame;
    frame.Title = p.frame->Title;
    frame.NoUserParams = p.frame->NoUserParams;
    for (const auto& own : p.frame->Params) frame.Params.push_back(CopyUserParam(*own));
    TParamList cells;
    MakeRecordCells(buffer, layout, nullptr, {}, cells);
    const std::vector<std::string> titles = ShownColumnTitles(definitions, ShownColumns(layout));
    for (auto& cell : cells) {
        cell->Column = titles.at(static_cast<size_t>(cell->CellColumn));
        frame.Params.push_back(std::move(cell));
    }
    TProfileElement meter;
    TUserFrameLogic grid;
    grid.SetNodeData(&meter, &frame);
    grid.BuildRows(nullptr, 0, 0);
    return FrameTable(grid);
}

TBytes RawRecords(const std::vector<TBytes>& records) {
    TBytes b{0x01};
    EncodeLength(b, static_cast<uint32_t>(records.size()));
    for (const TBytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

// One record's bytes (a structure of the values).
TBytes Structure(const Record& values) {
    const TBytes b = Buffer({values});
    return TBytes(b.begin() + 2, b.end());
}

}  // namespace

TEST(ProfileRecords, LaidOutAndFilledAsCellParametersWouldBe) {
    std::vector<Def> wide;
    for (int i = 0; i < 300; ++i) wide.push_back({1, {0, 0, 96, 10, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)}});
    std::vector<Record> wideRecords(2);
    for (int i = 0; i < 300; ++i) {
        wideRecords[0].push_back(U8(static_cast<uint8_t>(i)));
        wideRecords[1].push_back(U32(static_cast<uint32_t>(1000 + i)));
    }
    const std::vector<Def> three = {{8, kClockLn}, {3, kImportLn}, {3, kExportLn}};
    struct Case {
        const char* what;
        std::vector<Def> defs;
        TBytes buffer;
        std::string frameRowTitle;
        size_t rows, columns;  // of the table
        std::string frameRowColumn = "Value";
    };
    const Case cases[] = {
        {"five columns", {{8, kClockLn}, {1, kStatusLn}, {3, kImportLn}, {3, kExportLn}, {3, kVoltageLn}},
         Buffer({{Time(2024, 1, 2, 10, 0), U8(1), U32(1000), U32(2000), U32(230)},
                 {Time(2024, 1, 2, 10, 15), U8(2), U32(1001), U32(2001), U32(231)}}),
         "", 2 + 2, 2 + 5},
        {"a capture object twice", {{8, kClockLn}, {3, kImportLn}, {3, kImportLn}, {3, kImportLn}},
         Buffer({{Time(2024, 1, 2, 10, 0), U32(1), U32(2), U32(3)}, {Time(2024, 1, 2, 10, 15), U32(4)}}), "",
         2 + 3 + 1, 2 + 2},  // a title met again takes the next row of its record
        {"classes and attributes 0", {{0, kStatusLn}, {3, kImportLn, 0}, {3, kExportLn}, {0, kVoltageLn, 0}},
         Buffer({{U8(1), U32(2), U32(3), U8(4)}, {U8(5), U32(6), U32(7), U8(8)}}), "", 2 + 2 * 2, 2 + 3},
        {"records of every length", three,
         RawRecords({Structure({Time(2024, 1, 2, 10, 0), U32(1), U32(2)}), Structure({Time(2024, 1, 2, 10, 15)}),
                     Hex("02 00"), Hex("11 05"), Structure({Time(2024, 1, 2, 10, 30), U32(3), U32(4), U32(5), U32(6)})}),
         "", 2 + 3, 2 + 3},  // records without a value have no row
        {"a frame row titled as a record", three,
         Buffer({{Time(2024, 1, 2, 10, 0), U32(1), U32(2)}, {Time(2024, 1, 2, 10, 15), U32(3), U32(4)},
                 {Time(2024, 1, 2, 10, 30), U32(5), U32(6)}}),
         "2", 3 + 2, 2 + 3},  // record 2 fills the frame row "2"
        {"a frame row titled as a record in a record column", three,
         Buffer({{Time(2024, 1, 2, 10, 0), U32(1), U32(2)}, {Time(2024, 1, 2, 10, 15), U32(3), U32(4)}}), "2",
         3 + 2, 2 + 3, "1-0:1.8.0*255, 3, 2"},
        {"more columns than the grid has", wide, Buffer(wideRecords), "", 2 + 2, kMaxFrameColumns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page p(c.frameRowTitle, c.frameRowColumn);
        p.Read(CaptureObjects(c.defs), c.buffer);
        ASSERT_NE(p.page.Records(), nullptr);
        const TPageTable shown = FrameTable(p.page);
        const TPageTable expected = TableOfCellParameters(p, c.defs, c.buffer);
        EXPECT_EQ(shown.Rows.size(), c.rows);
        EXPECT_EQ(shown.Columns.size(), c.columns);
        ASSERT_EQ(shown.Columns, expected.Columns);
        ASSERT_EQ(shown.Rows.size(), expected.Rows.size());
        for (size_t r = 0; r < expected.Rows.size(); ++r) EXPECT_EQ(shown.Rows[r], expected.Rows[r]) << "row " << r + 1;
        // Each cell as a parameter: where the grid put it.
        for (int32_t row = 1; row <= p.page.Layout().RowCount(); ++row)
            for (int32_t column = 1; column < static_cast<int32_t>(shown.Columns.size()); ++column)
                if (const TParamElement* cell = p.page.CellParam(row, column)) {
                    if (cell->Kind != kParamKindProfileCell) continue;
                    EXPECT_EQ(cell->GridRow, row);
                    EXPECT_EQ(cell->GridColumn, column);
                    EXPECT_EQ(cell->ValueText, shown.Rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column)]);
                }
    }
}
