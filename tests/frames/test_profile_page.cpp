// The load-profile page without widgets: the read-start selection, the
// access bytes of each row, the capture of the buffer and capture_objects
// rows, the record cells made from hand-made buffers (column choices by
// period and by records, short and long records, dates without deviation or
// status, values without a text), failures that leave the frame intact, the
// frame's own rows kept between reads, and the page's steps of a CFG load.

#include <gtest/gtest.h>

#include <map>

#include "../model/Model_test_util.h"
#include "Dlmsprofilegeneric.h"
#include "Exception.h"
#include "Language.h"
#include "Logical_name.h"
#include "Profile_cells.h"
#include "Frame_cfg.h"
#include "Profile_page.h"
#include "Profile_test_util.h"
#include "TestHost.h"

using namespace profile_test;

namespace {

// A page that records what it tells its widget and what it stores.
struct RecordingPage : TProfilePage {
    int layouts = 0;
    std::vector<bool> buttons;
    std::vector<std::string> shown;  // rows other than cells that the frame page showed
    int stored = 0;
    bool describe = false;
    int StoreValue(TParamElement* param, std::string& text) override {
        ++stored;
        if (param && param->Kind != kParamKindProfileCell) shown.push_back(param->Title);
        if (describe) text += " (described)";
        return describe ? 1 : 0;
    }
    RecordingPage() {
        Changed = [this](TFrameChange change) {
            if (change == TFrameChange::Rows) ++layouts;
            if (change == TFrameChange::Controls) buttons.push_back(ColumnsButtonEnabled);
        };
    }
};

std::vector<Def> FiveColumns() {
    return {{8, kClockLn}, {1, kStatusLn}, {3, kImportLn}, {3, kExportLn}, {3, kVoltageLn}};
}

TProfileSelection Selection(int mode, int from = 1, int to = 0) {
    TProfileSelection s;
    s.Mode = mode;
    s.From = {2024, 1, 2, 10, 0, 0, 0};
    s.To = {2024, 1, 2, 12, 0, 0, 0};
    s.EntryFrom = from;
    s.EntryTo = to;
    return s;
}

// A page on a meter and a load-profile frame, with the hooks of a read run
// by hand: the value of each row is set as a read would decode it.
struct PageFixture {
    PageFixture() : frame(ProfileFrame()) {
        EnsureClasses();
        page.SetNode(&meter, frame.get());
    }

    // One read: ResetData, both rows through GetAccessSelection and
    // ShowValue with the given values, ProcessData. Returns the buffer row's
    // access bytes.
    TBytes Read(const TProfileSelection& selection, const TBytes& captureObjects, const TBytes& buffer) {
        page.Selection = selection;
        page.ResetData();
        TBytes access;
        for (int attribute : {3, 2}) {
            TParamElement* row = Row(*frame, attribute);
            TBytes bytes;
            EXPECT_EQ(page.GetAccessSelection(row, bytes), attribute == 2 ? 1 : 0);
            if (attribute == 2) access = bytes;
            Fill(*frame, captureObjects, buffer);
            std::string text = "something";
            EXPECT_EQ(page.ShowValue(row, text), 1);
            EXPECT_EQ(text, "");
            row->ValueText = text;
        }
        page.ProcessData();
        return access;
    }

    TProfileElement meter;
    std::unique_ptr<TFrameElement> frame;
    RecordingPage page;
};

std::vector<Record> ThreeRecords() {
    std::vector<Record> records;
    for (int k = 0; k < 3; ++k)
        records.push_back({Time(2024, 1, 2, 10, 15 * k), U8(static_cast<uint8_t>(k)), U32(1000u + k), U32(2000u + k),
                           U32(230u + k)});
    return records;
}

}  // namespace

TEST(ProfilePage, NewPageAndSelectionPanels) {
    const TProfileStamp now{2024, 5, 6, 7, 8, 9, 10};
    const TProfileSelection s = TProfileSelection::Initial(now);
    EXPECT_EQ(s.Mode, kReadAllRecords);
    EXPECT_EQ(s.From, now);
    EXPECT_EQ(s.To, now);
    EXPECT_EQ(s.EntryFrom, 1);
    EXPECT_EQ(s.EntryTo, 0);
    EXPECT_FALSE(s.ShowsPeriod());
    EXPECT_FALSE(s.ShowsEntries());
    EXPECT_TRUE(Selection(kReadPeriod).ShowsPeriod());
    EXPECT_FALSE(Selection(kReadPeriod).ShowsEntries());
    EXPECT_TRUE(Selection(kReadEntries).ShowsEntries());

    TProfilePage page;
    EXPECT_EQ(page.Selection.Mode, kReadAllRecords);
    EXPECT_EQ(page.Selection.From, page.Selection.To);
    EXPECT_FALSE(page.ColumnsButtonEnabled);
    EXPECT_FALSE(page.CanChooseColumns());
    EXPECT_TRUE(page.TakeUserParams);
}

TEST(ProfilePage, SetNodeLocksTheProfileRows) {
    TProfileElement meter;
    auto frame = ProfileFrame(true);
    Row(*frame, 2)->Flags = kParamShow;  // not read: stays unlocked
    RecordingPage page;
    page.SetNode(&meter, frame.get());
    EXPECT_EQ(Row(*frame, 3)->Flags & kParamLocked, kParamLocked);
    EXPECT_EQ(Row(*frame, 2)->Flags & kParamLocked, 0);
    EXPECT_EQ(frame->Params[2]->Flags & kParamLocked, 0);  // the register row
    EXPECT_EQ(page.layouts, 1);
    ASSERT_EQ(page.Layout().Rows.size(), 3u);
    EXPECT_EQ(page.Layout().Columns, (std::vector<std::string>{"Parameter", "Value"}));
    // Without a meter nothing is touched.
    RecordingPage other;
    other.SetNode(nullptr, frame.get());
    EXPECT_EQ(other.layouts, 0);
}

TEST(ProfilePage, AccessBytesOfEachRow) {
    PageFixture f;
    // Each read start puts fresh rows in place: take them after it.
    auto buffer = [&f] { return Row(*f.frame, 2); };
    auto columns = [&f] { return Row(*f.frame, 3); };
    TBytes bytes{1, 2, 3};
    f.page.Selection = Selection(kReadAllRecords);
    f.page.ResetData();
    EXPECT_EQ(f.page.GetAccessSelection(buffer(), bytes), 1);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(f.page.GetAccessSelection(nullptr, bytes), 0);

    f.page.Selection = Selection(kReadPeriod);
    f.page.ResetData();
    EXPECT_EQ(f.page.GetAccessSelection(buffer(), bytes), 1);
    EXPECT_EQ(bytes.size(), 51u);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(f.page.GetAccessSelection(columns(), bytes), 0);
    EXPECT_TRUE(bytes.empty());

    f.page.Selection = Selection(kReadEntries, 5, 7);
    f.page.ResetData();
    EXPECT_EQ(f.page.GetAccessSelection(buffer(), bytes), 1);
    EXPECT_EQ(bytes, (TBytes{0x02, 0x02, 0x04, 0x06, 0, 0, 0, 5, 0x06, 0, 0, 0, 7, 0x12, 0, 0, 0x12, 0, 0}));

    // Record numbers beyond the controls' range are held to it.
    f.page.Selection = Selection(kReadEntries, -4, 5000000);
    f.page.ResetData();
    EXPECT_EQ(f.page.EntryFrom, 0u);
    EXPECT_EQ(f.page.EntryTo, 999999u);
}

TEST(ProfilePage, ColumnsTakenOverOnceAndChoiceKept) {
    PageFixture f;
    const TBytes columns = CaptureObjects(FiveColumns());
    const TBytes buffer = Buffer(ThreeRecords());
    f.Read(Selection(kReadAllRecords), columns, buffer);
    EXPECT_EQ(f.page.Columns.size(), 5u);
    EXPECT_EQ(f.page.ColumnSelection, TColumnBits(5, true));
    EXPECT_TRUE(f.page.ColumnsButtonEnabled);
    EXPECT_EQ(f.page.buttons, (std::vector<bool>{false, true}));
    ASSERT_TRUE(f.page.CanChooseColumns());

    // A choice made between reads acts at the next read and stays while the
    // list keeps its length.
    TColumnBits choice(5, true);
    choice.Set(0, false);
    choice.Set(2, false);
    EXPECT_TRUE(f.page.ApplyColumnChoice(choice));
    const TBytes access = f.Read(Selection(kReadEntries), columns, buffer);
    EXPECT_EQ(f.page.ReadColumns, choice);
    EXPECT_EQ(f.page.FromSelectedValue, 2);
    EXPECT_EQ(f.page.ToSelectedValue, 5);
    EXPECT_EQ(TBytes(access.end() - 6, access.end()), (TBytes{0x12, 0, 2, 0x12, 0, 5}));
    EXPECT_EQ(f.page.ColumnSelection, choice);
    EXPECT_EQ(f.page.buttons.size(), 2u);

    // A choice for a list of another length is dropped.
    EXPECT_FALSE(f.page.ApplyColumnChoice(TColumnBits(4, true)));
    EXPECT_EQ(f.page.ColumnSelection, choice);

    // A capture-object list of another length replaces the list and chooses
    // every column; the entry request made after it asks for them all.
    std::vector<Def> four = FiveColumns();
    four.pop_back();
    std::vector<Record> records = ThreeRecords();
    for (Record& r : records) r.pop_back();
    const TBytes access4 = f.Read(Selection(kReadEntries), CaptureObjects(four), Buffer(records));
    EXPECT_EQ(f.page.ColumnSelection, TColumnBits(4, true));
    EXPECT_EQ(TBytes(access4.end() - 6, access4.end()), (TBytes{0x12, 0, 1, 0x12, 0, 4}));
    EXPECT_EQ(Cells(*f.frame).size(), 12u);
}

TEST(ProfilePage, RecordCells) {
    PageFixture f;
    f.page.describe = true;
    f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
    const auto cells = Cells(*f.frame);
    ASSERT_EQ(cells.size(), 15u);
    // The frame keeps its own rows, empty; the records follow them apart.
    ASSERT_EQ(f.frame->Params.size(), 2u);
    EXPECT_EQ(f.frame->RecordCells.get(), f.page.Records());
    EXPECT_EQ(f.frame->Params[0]->Title, "Capture objects");
    EXPECT_EQ(f.frame->Params[0]->ValueText, "");
    EXPECT_EQ(f.frame->Params[1]->Title, "Buffer");
    const TParamElement& c = *cells[7];  // record 2, column 3
    EXPECT_EQ(c.Kind, kParamKindProfileCell);
    EXPECT_EQ(c.Flags, 0x82);
    EXPECT_EQ(c.Title, "2");
    EXPECT_EQ(c.Column, "");  // the column's title is the page's, one per column
    EXPECT_EQ(f.page.ParamColumn(c), "1-0:1.8.0*255, 3, 2");
    EXPECT_EQ(c.ClassId, 3);
    EXPECT_EQ(c.LogicalName, kImportLn);
    EXPECT_EQ(c.Index, 2);
    EXPECT_EQ(c.CellColumn, 2);
    EXPECT_EQ(c.CellRecord, 1);
    EXPECT_EQ(c.DataType, dtUInt32);
    // The buffer is kept as bytes: the cell's value is decoded when asked for.
    EXPECT_EQ(c.Value, nullptr);
    const TDLMSDataType* value = f.page.CellValue(const_cast<TParamElement&>(c));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->AsUInt64(), 1001u);
    EXPECT_EQ(c.Value, value);
    EXPECT_EQ(c.Object, nullptr);
    EXPECT_EQ(c.ValueText, "1001 (described)");
    EXPECT_EQ(f.page.ParamColumn(*cells[0]), "0-0:1.0.0*255, 8, 2");
    EXPECT_EQ(cells[0]->ValueText, "02.01.2024 xx 10:00:00:00 [W] (described)");
    EXPECT_EQ(f.page.stored, 15);
    EXPECT_EQ(f.page.layouts, 2);  // SetNode and ProcessData
    EXPECT_EQ(f.page.BufferObject, nullptr);
    EXPECT_EQ(f.page.CaptureObjectsObject, nullptr);
}

TEST(ProfilePage, ColumnChoiceAndWhatTheReplyHolds) {
    // Columns 2 and 4 of five chosen. Records hold: all records, every column
    // (the others skipped); a period, the chosen ones; records, columns 2 to 4
    // (column 3 skipped).
    struct Case {
        const char* what;
        int mode;
        std::vector<std::vector<uint32_t>> reply;
        std::vector<std::vector<std::string>> cells;
    } cases[] = {
        {"all records", kReadAllRecords, {{1, 2, 3, 4, 5}, {11, 12, 13, 14, 15}}, {{"2", "4"}, {"12", "14"}}},
        {"period", kReadPeriod, {{2, 4}, {12, 14}}, {{"2", "4"}, {"12", "14"}}},
        {"records", kReadEntries, {{2, 3, 4}, {12, 13, 14}}, {{"2", "4"}, {"12", "14"}}},
        // A record that runs short keeps what it has; surplus values go.
        {"short and long", kReadEntries, {{2}, {12, 13, 14, 15, 16}}, {{"2"}, {"12", "14"}}},
    };
    std::vector<Def> defs(5, Def{1, kStatusLn});
    for (uint8_t i = 0; i < 5; ++i) defs[i].ln[4] = i;
    TColumnBits choice(5);
    choice.Set(1, true);
    choice.Set(3, true);
    for (const Case& c : cases) {
        PageFixture f;
        f.Read(Selection(kReadAllRecords), CaptureObjects(defs), Buffer({}));
        ASSERT_TRUE(f.page.ApplyColumnChoice(choice));
        std::vector<Record> records;
        for (const auto& values : c.reply) {
            Record r;
            for (uint32_t v : values) r.push_back(U32(v));
            records.push_back(r);
        }
        f.Read(Selection(c.mode), CaptureObjects(defs), Buffer(records));
        for (size_t k = 0; k < c.cells.size(); ++k)
            EXPECT_EQ(RecordTexts(*f.frame, static_cast<int>(k) + 1), c.cells[k]) << c.what << ", record " << k + 1;
        for (const TParamElement* cell : Cells(*f.frame)) {
            EXPECT_EQ(cell->LogicalName[4], cell->CellColumn == 0 ? 1 : 3) << c.what;
            // The value behind the cell, decoded from the bytes kept.
            const TDLMSDataType* value = f.page.CellValue(const_cast<TParamElement&>(*cell));
            ASSERT_NE(value, nullptr) << c.what;
            EXPECT_EQ(std::to_string(value->AsUInt64()), cell->ValueText) << c.what;
        }
    }
}

TEST(ProfilePage, TheBufferIsKeptAsBytesOnceItsCellsAreMade) {
    PageFixture f;
    const TBytes buffer = Buffer(ThreeRecords());
    f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), buffer);
    TDLMSObject* object = Row(*f.frame, 2)->Object.get();
    ASSERT_EQ(f.page.KeptBufferObject(), object);
    auto decoded = [&] { return AttributeAs<TDLMSDataType>(object->GetAttributeValue(2))->Items.size(); };
    EXPECT_EQ(decoded(), 0u);
    ASSERT_NE(f.page.Records(), nullptr);
    EXPECT_EQ(f.page.Records()->Buffer().Bytes(), buffer);
    EXPECT_GE(f.page.KeptBufferBytes(), buffer.size());
    {
        // Back as it was read while it is needed (a CFG file, a value dialog).
        TProfilePage::TDecodedBuffer use(f.page);
        EXPECT_EQ(decoded(), 3u);
        TBytes encoded;
        object->EncodeAttribute(encoded, 2);
        EXPECT_EQ(encoded, buffer);
    }
    EXPECT_EQ(decoded(), 0u);
    // The cells show what they showed; a value is decoded when asked for.
    EXPECT_EQ(RecordTexts(*f.frame, 3)[2], "1002");
    const CellList cells = Cells(*f.frame);
    TParamElement& cell = const_cast<TParamElement&>(*cells[12]);  // record 3, column 3
    ASSERT_NE(f.page.CellValue(cell), nullptr);
    EXPECT_EQ(f.page.CellValue(cell)->AsUInt64(), 1002u);
    // An edited buffer row lets the bytes go: they are no longer its value,
    // and the records made of them go with them.
    std::string text;
    f.page.ShowValue(Row(*f.frame, 2), text);
    EXPECT_EQ(f.page.KeptBufferObject(), nullptr);
    EXPECT_EQ(f.page.Records(), nullptr);
    EXPECT_EQ(f.frame->RecordCells, nullptr);
    EXPECT_TRUE(Cells(*f.frame).empty());
    // The next read starts without them.
    f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), buffer);
    ASSERT_NE(f.page.KeptBufferObject(), nullptr);
    f.page.ResetData();
    EXPECT_EQ(f.page.KeptBufferObject(), nullptr);
    EXPECT_EQ(f.page.KeptBufferBytes(), 0u);
}

TEST(ProfilePage, NoColumnChosenMakesNoCells) {
    for (int mode : {kReadAllRecords, kReadPeriod, kReadEntries}) {
        PageFixture f;
        f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer({}));
        ASSERT_TRUE(f.page.ApplyColumnChoice(TColumnBits(5, false)));
        const TBytes access = f.Read(Selection(mode), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
        EXPECT_TRUE(Cells(*f.frame).empty()) << mode;
        if (mode == kReadEntries) {
            EXPECT_EQ(TBytes(access.end() - 6, access.end()), (TBytes{0x12, 0, 0, 0x12, 0, 0}));
        } else if (mode == kReadPeriod) {
            EXPECT_EQ(TBytes(access.end() - 2, access.end()), (TBytes{0x01, 0x00}));
        }
    }
}

TEST(ProfilePage, RecordsAsTheMeterSentThem) {
    // Rows outside any asked range, out of order, a record that is no
    // structure and an empty one: numbered in reply order, shown as sent.
    PageFixture f;
    TBytes buffer = {0x01, 0x05};
    for (const TBytes& part : {Buffer({{Time(2030, 1, 1, 0, 0), U8(9)}}), Buffer({{Time(2001, 1, 1, 0, 0), U8(8)}})})
        buffer.insert(buffer.end(), part.begin() + 2, part.end());
    buffer.insert(buffer.end(), {0x11, 0x05});  // a plain value in place of a record
    buffer.insert(buffer.end(), {0x02, 0x00});  // an empty record
    const TBytes last = Buffer({{Time(2024, 1, 1, 0, 0), U8(7)}});
    buffer.insert(buffer.end(), last.begin() + 2, last.end());
    f.Read(Selection(kReadPeriod), CaptureObjects({{8, kClockLn}, {1, kStatusLn}}), buffer);
    EXPECT_EQ(RecordTexts(*f.frame, 1), (std::vector<std::string>{"01.01.2030 xx 00:00:00:00 [W]", "9"}));
    EXPECT_EQ(RecordTexts(*f.frame, 2), (std::vector<std::string>{"01.01.2001 xx 00:00:00:00 [W]", "8"}));
    EXPECT_TRUE(RecordTexts(*f.frame, 3).empty());
    EXPECT_TRUE(RecordTexts(*f.frame, 4).empty());
    EXPECT_EQ(RecordTexts(*f.frame, 5), (std::vector<std::string>{"01.01.2024 xx 00:00:00:00 [W]", "7"}));
    EXPECT_EQ(Cells(*f.frame).back()->Title, "5");
}

TEST(ProfilePage, DatesWithoutDeviationOrStatus) {
    PageFixture f;
    f.Read(Selection(kReadAllRecords), CaptureObjects({{8, kClockLn}}),
           Buffer({{Time(2024, 1, 2, 10, 15, 0x8000, 0xFF)},
                   {Time(2024, 7, 2, 10, 15, 0x8000, 0x80)},
                   {Time(2024, 1, 2, 10, 15, 0xFFC4, 0xFF)}}));
    EXPECT_EQ(RecordTexts(*f.frame, 1), (std::vector<std::string>{"02.01.2024 xx 10:15:00:00"}));
    EXPECT_EQ(RecordTexts(*f.frame, 2), (std::vector<std::string>{"02.07.2024 xx 10:15:00:00 [S]"}));
    EXPECT_EQ(RecordTexts(*f.frame, 3), (std::vector<std::string>{"02.01.2024 xx 10:15:00:00"}));
    for (const TParamElement* c : Cells(*f.frame)) EXPECT_EQ(c->ErrorText, "");
}

TEST(ProfilePage, RegisterColumnsScaledFromTheObjectList) {
    SeparatorScope comma(U',');
    PageFixture f;
    auto entry = std::make_unique<TDLMSObjectElement>();
    entry->SetClassId(3);
    entry->SetLogicalNameBytes(kVoltageLn.data());
    entry->SetScalerUnit(-1, 35);  // 0.1 V
    f.meter.ObjectList.Add(std::move(entry));
    f.Read(Selection(kReadAllRecords), CaptureObjects({{3, kVoltageLn}, {3, kImportLn}}),
           Buffer({{U32(2301), U32(5)}}));
    EXPECT_EQ(RecordTexts(*f.frame, 1), (std::vector<std::string>{"230,1 V", "5"}));
}

TEST(ProfilePage, ValueWithoutTextKeepsItsFailure) {
    // A value that has no display text (a BCD value, which no reply decodes
    // to but a program may hold) gives an empty cell with its failure.
    PageFixture f;
    f.page.Selection = Selection(kReadAllRecords);
    f.page.ResetData();
    Fill(*f.frame, CaptureObjects({{1, kStatusLn}, {1, kStatusLn, 3}}), Buffer({{U8(3), U8(4)}}));
    AttributeAs<TDLMSDataType>(Row(*f.frame, 2)->Object->GetAttributeValue(2))->Items[0].Items[0].TypeTag = dtBcd;
    for (int attribute : {3, 2}) {
        std::string text;
        f.page.ShowValue(Row(*f.frame, attribute), text);
    }
    f.page.ProcessData();
    const auto cells = Cells(*f.frame);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->ValueText, "");
    EXPECT_EQ(cells[0]->ErrorText, "UnicodeString Error: BCD");
    EXPECT_EQ(cells[1]->ValueText, "4");
    EXPECT_EQ(cells[1]->ErrorText, "");
}

TEST(ProfilePage, NoRecordsWithoutBothRowsOfOneProfile) {
    // The read says in red what is missing.
    TestHost log;
    ScopedHost installed(log);
    auto said = [&log] {
        std::vector<std::string> red;
        for (const auto& l : log.Lines())
            if (l.colour == clError) red.push_back(l.text);
        log.Clear();
        return red;
    };
    // Rows of two profiles.
    PageFixture f;
    Row(*f.frame, 3)->LogicalName = kClockLn;
    f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
    EXPECT_TRUE(Cells(*f.frame).empty());
    EXPECT_EQ(f.frame->Params.size(), 2u);
    EXPECT_EQ(f.page.BufferObject, nullptr);
    EXPECT_EQ(said(), (std::vector<std::string>{
                          "No records: the buffer and the capture_objects read are of different profiles: "
                          "1-0:99.1.0*255, 0-0:1.0.0*255"}));
    // No capture_objects row at all, or no buffer row.
    for (int missing : {3, 2}) {
        PageFixture g;
        g.page.Selection = Selection(kReadAllRecords);
        g.page.ResetData();
        Fill(*g.frame, CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
        g.frame->Params.erase(g.frame->Params.begin() + (missing == 3 ? 0 : 1));
        std::string text;
        EXPECT_EQ(g.page.ShowValue(Row(*g.frame, 5 - missing), text), 1);
        g.page.ProcessData();
        EXPECT_TRUE(Cells(*g.frame).empty());
        EXPECT_EQ(g.frame->Params.size(), 1u);
        EXPECT_EQ(said(), (std::vector<std::string>{missing == 3
                                                        ? "No records: the frame reads no capture_objects "
                                                          "(attribute 3) of the profile: 1-0:99.1.0*255"
                                                        : "No records: the frame reads no buffer (attribute 2) "
                                                          "of the profile: 1-0:99.1.0*255"}));
    }
    // Both rows read, but the buffer's read failed: its cell says why, the
    // log says nothing more.
    PageFixture h;
    h.page.Selection = Selection(kReadAllRecords);
    h.page.ResetData();
    Fill(*h.frame, CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
    Row(*h.frame, 2)->Object.reset();
    std::string text;
    EXPECT_EQ(h.page.ShowValue(Row(*h.frame, 3), text), 1);
    h.page.ProcessData();
    EXPECT_TRUE(said().empty());
}

TEST(ProfilePage, BrokenCaptureObjectLeavesTheFrameIntact) {
    PageFixture f;
    f.page.Selection = Selection(kReadAllRecords);
    f.page.ResetData();
    Fill(*f.frame, CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
    TDLMSObject* bufferObject = Row(*f.frame, 2)->Object.get();
    for (int attribute : {3, 2}) {
        std::string text;
        f.page.ShowValue(Row(*f.frame, attribute), text);
    }
    // The third definition loses its data index after the take-over.
    AttributeAs<TDLMSDataType>(Row(*f.frame, 3)->Object->GetAttributeValue(3))->Items[2].Items.resize(3);
    try {
        f.page.ProcessData();
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Get Error: CaptureObjectDefinitionStruct");
    }
    ASSERT_EQ(f.frame->Params.size(), 2u);
    EXPECT_EQ(Row(*f.frame, 2)->Object.get(), bufferObject);
    EXPECT_NE(Row(*f.frame, 3)->Object, nullptr);
    EXPECT_EQ(f.page.BufferObject, nullptr);
}

TEST(ProfilePage, CaptureObjectsAfterTheBufferRow) {
    // The buffer row comes first: its request uses the columns of the last
    // read. When the meter's list changed length meanwhile, a partial choice
    // cannot be matched and no records are made; a full one can.
    PageFixture f;
    std::swap(f.frame->Params[0], f.frame->Params[1]);
    auto read = [&f](const TProfileSelection& s, const std::vector<Def>& defs, const std::vector<Record>& records) {
        f.page.Selection = s;
        f.page.ResetData();
        for (int attribute : {2, 3}) {
            TBytes bytes;
            f.page.GetAccessSelection(Row(*f.frame, attribute), bytes);
            Fill(*f.frame, CaptureObjects(defs), Buffer(records));
            std::string text;
            f.page.ShowValue(Row(*f.frame, attribute), text);
        }
        f.page.ProcessData();
    };
    read(Selection(kReadAllRecords), FiveColumns(), ThreeRecords());
    EXPECT_EQ(Cells(*f.frame).size(), 15u);
    TColumnBits choice(5);
    choice.Set(2, true);
    ASSERT_TRUE(f.page.ApplyColumnChoice(choice));
    std::vector<Def> six = FiveColumns();
    six.push_back({3, kExportLn});
    read(Selection(kReadPeriod), six, {{U32(1)}, {U32(2)}});
    EXPECT_TRUE(Cells(*f.frame).empty());
    EXPECT_EQ(f.page.ColumnSelection, TColumnBits(6, true));
    // The next read asks for every column and shows them.
    std::vector<Record> records = ThreeRecords();
    for (Record& r : records) r.push_back(U32(7));
    read(Selection(kReadPeriod), six, records);
    EXPECT_EQ(Cells(*f.frame).size(), 18u);
}

TEST(ProfilePage, OwnRowsKeptBetweenReads) {
    PageFixture f;
    f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
    EXPECT_FALSE(f.page.TakeUserParams);
    ASSERT_EQ(f.page.UserParams.size(), 2u);
    EXPECT_EQ(f.page.UserParams[0]->Object, nullptr);
    EXPECT_EQ(f.page.UserParams[0]->Kind, kParamKindUser);
    EXPECT_EQ(f.page.UserParams[0]->Flags & kParamLocked, kParamLocked);
    ASSERT_EQ(f.frame->Params.size(), 2u);
    EXPECT_EQ(Cells(*f.frame).size(), 15u);
    // The next read starts from the page's own rows again: the records go,
    // the rows come back without objects and are laid out.
    const int layouts = f.page.layouts;
    f.page.Selection = Selection(kReadAllRecords);
    f.page.ResetData();
    ASSERT_EQ(f.frame->Params.size(), 2u);
    EXPECT_TRUE(Cells(*f.frame).empty());
    EXPECT_EQ(f.frame->Params[1]->Title, "Buffer");
    EXPECT_EQ(f.frame->Params[1]->Object, nullptr);
    EXPECT_EQ(f.page.layouts, layouts + 1);
    // A row the page does not keep aside goes to the frame page.
    auto extra = std::make_unique<TParamElement>();
    extra->Title = "Other profile";
    extra->ClassId = 7;
    extra->Index = 2;
    extra->Object = CreateDLMSObject(7);
    Row(*f.frame, 2)->Object = CreateDLMSObject(7);
    std::string text = "x";
    EXPECT_EQ(f.page.ShowValue(Row(*f.frame, 2), text), 1);
    text = "x";
    EXPECT_EQ(f.page.ShowValue(extra.get(), text), 0);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(f.page.shown, (std::vector<std::string>{"Other profile"}));
}

TEST(ProfilePage, RowsThatAreReadGetObjects) {
    PageFixture f;
    auto reg = std::make_unique<TParamElement>();
    reg->Title = "Energy";
    reg->Flags = kParamUserEnabled;
    reg->ClassId = 3;
    reg->LogicalName = kImportLn;
    reg->Index = 2;
    f.frame->Params.push_back(std::move(reg));
    f.frame->Params.push_back(nullptr);
    f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
    ASSERT_EQ(f.frame->Params.size(), 3u);
    ASSERT_NE(f.frame->Params[2]->Object, nullptr);
    EXPECT_EQ(f.frame->Params[2]->Object->GetClassId(), 3);
    EXPECT_EQ(Cells(*f.frame).size(), 15u);
}

TEST(ProfilePage, LoadCfg) {
    TestHost log;
    ScopedHost installed(log);
    // Without a node: one red line and nothing else.
    {
        TProfilePage page;
        page.Selection = Selection(kReadPeriod);
        EXPECT_FALSE(page.LoadCfg("/nonexistent.cfg"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, "Load configuration error: ERR00");
        EXPECT_EQ(log.Lines()[0].colour, clError);
        EXPECT_EQ(page.Selection.Mode, kReadPeriod);
    }
    // A file saved after a read: its rows, its buffer and its capture
    // objects, and the record cells of that read.
    TempDir dir;
    const std::string file = dir.file("profile.cfg");
    {
        PageFixture saved;
        saved.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
        // As the page saves it: with the buffer decoded from the bytes kept.
        TProfilePage::TDecodedBuffer decoded(saved.page);
        ASSERT_TRUE(SaveFrameCfg(saved.page, file));
    }
    const TProfileStamp now{2025, 2, 3, 4, 5, 6, 7};
    for (bool own : {false, true}) {
        PageFixture f;
        f.frame->NoUserParams = own;  // a frame of the user's own: the file's rows replace the frame's
        f.page.Now = [&now] { return now; };
        f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer({}));
        TColumnBits choice(5, true);
        choice.Set(4, false);
        ASSERT_TRUE(f.page.ApplyColumnChoice(choice));
        f.page.Selection = Selection(kReadEntries, 3, 9);
        ASSERT_TRUE(f.page.LoadCfg(file)) << own;
        // The selection is back at its start, the column choice is empty,
        // the loaded buffer gives records with every column; the cells the
        // file held are not kept as rows.
        EXPECT_EQ(f.page.Selection.Mode, kReadAllRecords);
        EXPECT_EQ(f.page.Selection.EntryFrom, 1);
        EXPECT_EQ(f.page.Selection.EntryTo, 0);
        EXPECT_EQ(f.page.Selection.From, now);
        EXPECT_EQ(f.page.Selection.To, now);
        EXPECT_TRUE(f.page.ColumnSelection.Empty());
        EXPECT_TRUE(f.page.ReadColumns.Empty());
        EXPECT_FALSE(f.page.CanChooseColumns());
        EXPECT_EQ(f.page.Columns.size(), 5u);
        EXPECT_EQ(f.frame->Params.size(), 2u) << own;
        EXPECT_EQ(Cells(*f.frame).size(), 15u) << own;
        EXPECT_EQ(RecordTexts(*f.frame, 2)[2], "1001");
        ASSERT_EQ(f.page.UserParams.size(), 2u);
        EXPECT_FALSE(f.page.TakeUserParams);
        // The next read starts from the loaded rows, takes the capture
        // objects over and shows every column.
        f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
        EXPECT_TRUE(f.page.CanChooseColumns());
        EXPECT_EQ(Cells(*f.frame).size(), 15u);
    }
    // A file that does not load leaves the page as it was, its selection too.
    PageFixture f;
    f.page.Selection = Selection(kReadPeriod);
    log.Clear();
    EXPECT_FALSE(f.page.LoadCfg(dir.file("missing.cfg")));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(f.page.Selection.Mode, kReadPeriod);
    EXPECT_EQ(f.frame->Params.size(), 2u);
}

TEST(ProfilePage, ACfgRoundTripKeepsEachValueUnderItsColumn) {
    // Columns 2 and 4 of five chosen; the reply of each selection holds what
    // it asked for. Saved and loaded back, every value stays under its
    // column; the columns the read did not ask for are empty.
    TestHost log;
    ScopedHost installed(log);
    struct Case {
        const char* what;
        int mode;
        std::vector<std::vector<uint32_t>> reply;
        std::vector<size_t> held;  // the column of each value of a record
    } cases[] = {
        {"all records", kReadAllRecords, {{1, 2, 3, 4, 5}, {11, 12, 13, 14, 15}}, {0, 1, 2, 3, 4}},
        {"period", kReadPeriod, {{2, 4}, {12, 14}}, {1, 3}},
        {"records", kReadEntries, {{2, 3, 4}, {12, 13, 14}}, {1, 2, 3}},
        {"a short record", kReadEntries, {{2}, {12, 13, 14}}, {1, 2, 3}},
    };
    std::vector<Def> defs(5, Def{1, kStatusLn});
    for (uint8_t i = 0; i < 5; ++i) defs[i].ln[4] = i;
    TColumnBits choice(5);
    choice.Set(1, true);
    choice.Set(3, true);
    // The text of every cell by record and column title.
    using Table = std::map<std::pair<int32_t, std::string>, std::string>;
    auto table = [](const PageFixture& f) {
        Table t;
        for (const TParamElement* c : Cells(*f.frame)) t[{c->CellRecord, f.page.ParamColumn(*c)}] = c->ValueText;
        return t;
    };
    TempDir dir;
    for (const Case& c : cases) {
        PageFixture saved;
        saved.Read(Selection(kReadAllRecords), CaptureObjects(defs), Buffer({}));
        ASSERT_TRUE(saved.page.ApplyColumnChoice(choice));
        std::vector<Record> records;
        for (const auto& values : c.reply) {
            Record r;
            for (uint32_t v : values) r.push_back(U32(v));
            records.push_back(r);
        }
        saved.Read(Selection(c.mode), CaptureObjects(defs), Buffer(records));
        const Table before = table(saved);
        ASSERT_FALSE(before.empty()) << c.what;
        const std::string file = dir.file("round.cfg");
        {
            TProfilePage::TCfgBuffer widened(saved.page);
            ASSERT_TRUE(SaveFrameCfg(saved.page, file)) << c.what;
        }
        // The page saved from is as it was: its buffer is still kept as read.
        EXPECT_EQ(table(saved), before) << c.what;
        const CellList savedCells = Cells(*saved.frame);
        ASSERT_FALSE(savedCells.empty()) << c.what;
        ASSERT_NE(saved.page.CellValue(const_cast<TParamElement&>(*savedCells[0])), nullptr) << c.what;

        PageFixture loaded;
        ASSERT_TRUE(loaded.page.LoadCfg(file)) << c.what;
        const Table after = table(loaded);
        for (const auto& [key, text] : before) {
            ASSERT_TRUE(after.count(key)) << c.what << ": record " << key.first + 1 << ", " << key.second;
            EXPECT_EQ(after.at(key), text) << c.what << ": record " << key.first + 1 << ", " << key.second;
        }
        // After the load every column is shown: a value where the reply held
        // one, empty elsewhere.
        for (size_t k = 0; k < c.reply.size(); ++k) {
            for (size_t i = 0; i < defs.size(); ++i) {
                const std::string column = ColumnTitle(defs[i].ln, 1, 2);
                std::string expected = TDLMSDataType::Make(dtNullData).ToText();
                for (size_t j = 0; j < c.held.size() && j < c.reply[k].size(); ++j)
                    if (c.held[j] == i) expected = std::to_string(c.reply[k][j]);
                const auto key = std::make_pair(static_cast<int32_t>(k), column);
                ASSERT_TRUE(after.count(key)) << c.what << ": record " << k + 1 << ", " << column;
                EXPECT_EQ(after.at(key), expected) << c.what << ": record " << k + 1 << ", " << column;
            }
        }
    }
}

TEST(ProfilePage, CfgFilesOfChosenColumnsLoadEachValueUnderItsColumn) {
    // Files whose records hold only the values a read with columns 2 and 4
    // of five chosen brought, each naming the columns of its records by the
    // record cells after the frame's rows: saved by the earlier build (the
    // buffer as read, then the record cells of that read), or made by hand
    // in the same form (cells of kind 204 with their record number and
    // capture object). Loaded, every value lands under its own column; the
    // columns a record does not hold are empty.
    TestHost log;
    ScopedHost installed(log);
    struct Case {
        const char* what;
        bool byHand;
        int mode;  // the read that saved the file (earlier build)
        std::vector<std::vector<uint32_t>> reply;
        std::vector<std::vector<size_t>> cells;  // by hand: the columns the cells of each record name
        std::vector<std::vector<size_t>> held;   // the column of each value of each record
    } cases[] = {
        {"earlier build, period", false, kReadPeriod, {{2, 4}, {12, 14}}, {}, {{1, 3}, {1, 3}}},
        {"earlier build, records", false, kReadEntries, {{2, 3, 4}, {12, 13, 14}}, {}, {{1, 2, 3}, {1, 2, 3}}},
        {"earlier build, a short record of a period", false, kReadPeriod, {{2}, {12, 14}}, {}, {{1}, {1, 3}}},
        {"earlier build, a short record of records", false, kReadEntries, {{2, 3}, {12, 13, 14}}, {},
         {{1, 2}, {1, 2, 3}}},
        {"by hand, period", true, 0, {{2, 4}, {12, 14}}, {{1, 3}, {1, 3}}, {{1, 3}, {1, 3}}},
        {"by hand, records", true, 0, {{2, 3, 4}, {12, 13, 14}}, {{1, 3}, {1, 3}}, {{1, 2, 3}, {1, 2, 3}}},
        {"by hand, the last columns", true, 0, {{4, 5}}, {{3, 4}}, {{3, 4}}},
    };
    std::vector<Def> defs(5, Def{1, kStatusLn});
    for (uint8_t i = 0; i < 5; ++i) defs[i].ln[4] = i;  // 0-0:96.10.0 to 0-0:96.10.4
    TColumnBits choice(5);
    choice.Set(1, true);
    choice.Set(3, true);
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<Record> records;
        for (const auto& values : c.reply) {
            Record r;
            for (uint32_t v : values) r.push_back(U32(v));
            records.push_back(r);
        }
        const std::string file = dir.file("chosen.cfg");
        {
            PageFixture saved;
            if (c.byHand) {
                Fill(*saved.frame, CaptureObjects(defs), Buffer(records));
                for (size_t k = 0; k < c.cells.size(); ++k)
                    for (size_t column : c.cells[k]) {
                        auto cell = std::make_unique<TParamElement>();
                        cell->Kind = kParamKindProfileCell;
                        cell->Flags = kParamProfileCell;
                        cell->Title = std::to_string(k + 1);
                        cell->LogicalName = defs[column].ln;
                        cell->ClassId = 1;
                        cell->Index = 2;
                        cell->Column = ColumnTitle(defs[column].ln, 1, 2);
                        saved.frame->Params.push_back(std::move(cell));
                    }
                ASSERT_TRUE(SaveFrameCfg(saved.page, file)) << c.what;
            } else {
                saved.Read(Selection(kReadAllRecords), CaptureObjects(defs), Buffer({}));
                ASSERT_TRUE(saved.page.ApplyColumnChoice(choice));
                saved.Read(Selection(c.mode), CaptureObjects(defs), Buffer(records));
                TProfilePage::TDecodedBuffer decoded(saved.page);
                TProfilePage::TRecordCells cells(saved.page);
                ASSERT_TRUE(SaveFrameCfg(saved.page, file)) << c.what;
            }
        }
        // Into a frame of rows from the meter file, and into one of the
        // user's own that takes the file's rows.
        for (bool own : {false, true}) {
            log.Clear();
            PageFixture loaded;
            loaded.frame->NoUserParams = own;
            ASSERT_TRUE(loaded.page.LoadCfg(file))
                << c.what << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
            EXPECT_EQ(log.Lines().size(), 0u) << c.what;
            std::map<std::pair<int32_t, std::string>, std::string> after;
            for (const TParamElement* cell : Cells(*loaded.frame))
                after[{cell->CellRecord, loaded.page.ParamColumn(*cell)}] = cell->ValueText;
            EXPECT_EQ(after.size(), c.reply.size() * defs.size()) << c.what;
            for (size_t k = 0; k < c.reply.size(); ++k)
                for (size_t i = 0; i < defs.size(); ++i) {
                    const std::string column = ColumnTitle(defs[i].ln, 1, 2);
                    std::string expected = TDLMSDataType::Make(dtNullData).ToText();
                    for (size_t j = 0; j < c.held[k].size(); ++j)
                        if (c.held[k][j] == i) expected = std::to_string(c.reply[k][j]);
                    const auto key = std::make_pair(static_cast<int32_t>(k), column);
                    ASSERT_TRUE(after.count(key)) << c.what << ", own " << own << ": record " << k + 1 << ", " << column;
                    EXPECT_EQ(after.at(key), expected) << c.what << ", own " << own << ": record " << k + 1 << ", "
                                                       << column;
                }
        }
    }
}

TEST(ProfilePage, EveryCfgLoadErrorLeavesThePageAsItWas) {
    TestHost log;
    ScopedHost installed(log);
    TempDir dir;
    // A good file, and files that fail in each way.
    const std::string good = dir.file("good.cfg");
    {
        PageFixture saved;
        saved.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
        TProfilePage::TCfgBuffer widened(saved.page);
        ASSERT_TRUE(SaveFrameCfg(saved.page, good));
    }
    const std::string text = ReadTextFile(good);
    const std::string damaged = dir.file("damaged.cfg");
    {
        std::string t = text;
        const size_t at = t.find("data=\"") + 10;
        t[at] = t[at] == '0' ? '1' : '0';
        WriteTextFile(damaged, t);
    }
    const std::string other = dir.file("other.cfg");
    {
        PageFixture saved;
        saved.frame->Flags ^= 1;  // another frame
        ASSERT_TRUE(SaveFrameCfg(saved.page, other));
    }
    // Capture objects that pass every check of the file but name a logical
    // name of two bytes.
    const std::string shortName = dir.file("short-name.cfg");
    {
        PageFixture saved;
        const TBytes definitions{0x01, 0x01, 0x02, 0x04, 0x12, 0x00, 0x08, 0x09, 0x02, 0x00, 0x00,
                                 0x0F, 0x02, 0x12, 0x00, 0x00};
        Fill(*saved.frame, definitions, Buffer({Record{U32(1)}}));
        ASSERT_TRUE(SaveFrameCfg(saved.page, shortName));
    }
    // Records of two values for five capture objects: without record cells
    // (the file does not say which columns they are), and with a cell that
    // names an object that is no capture object.
    auto narrow = [&dir](const char* name, bool foreignCell) {
        const std::string file = dir.file(name);
        PageFixture saved;
        Fill(*saved.frame, CaptureObjects(FiveColumns()), Buffer({Record{U32(2), U32(4)}, Record{U32(12), U32(14)}}));
        if (foreignCell) {
            for (const char* record : {"2", "1"}) {
                auto cell = std::make_unique<TParamElement>();
                cell->Kind = kParamKindProfileCell;
                cell->Flags = kParamProfileCell;
                cell->Title = record;
                cell->LogicalName = record[0] == '1' ? kProfileLn : kImportLn;
                cell->ClassId = record[0] == '1' ? 7 : 3;
                cell->Index = 2;
                saved.frame->Params.push_back(std::move(cell));
            }
        }
        EXPECT_TRUE(SaveFrameCfg(saved.page, file));
        return file;
    };
    const std::string unsaid = narrow("unsaid.cfg", false);
    const std::string foreign = narrow("foreign.cfg", true);
    const struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {dir.file("missing.cfg"), ""},
        {unsaid, "Load configuration error: record 1 holds 2 values for 5 capture objects, and the file does not "
                 "say which columns they belong to"},
        {foreign, "Load configuration error: record 1 holds 2 values for 5 capture objects, and the columns the "
                  "file names for it do not fit them"},
        {damaged, "Load configuration error: CRC data error"},
        {other, "Load configuration error: does not match"},
        {shortName, "Load configuration error: Get Error: CaptureObjectDefinitionStruct"},
    };
    for (const Case& c : cases) {
        // A page after a read by records with a column choice.
        PageFixture f;
        f.Read(Selection(kReadAllRecords), CaptureObjects(FiveColumns()), Buffer({}));
        TColumnBits choice(5, true);
        choice.Set(2, false);
        ASSERT_TRUE(f.page.ApplyColumnChoice(choice));
        f.Read(Selection(kReadEntries, 3, 9), CaptureObjects(FiveColumns()), Buffer(ThreeRecords()));
        f.page.Selection = Selection(kReadPeriod);
        std::vector<const TParamElement*> rows;
        for (const auto& p : f.frame->Params) rows.push_back(p.get());
        const std::vector<std::string> texts = RecordTexts(*f.frame, 2);
        const TProfileSelection selection = f.page.Selection;
        const size_t userParams = f.page.UserParams.size();
        log.Clear();

        EXPECT_FALSE(f.page.LoadCfg(c.file)) << c.file;
        ASSERT_EQ(log.Lines().size(), 1u) << c.file;
        EXPECT_EQ(log.Lines()[0].colour, clError);
        if (!c.error.empty()) {
            EXPECT_EQ(log.Lines()[0].text, c.error);
        }
        EXPECT_EQ(log.Lines()[0].text.rfind("Load configuration error: ", 0), 0u) << log.Lines()[0].text;
        // The very same rows, values and choices.
        std::vector<const TParamElement*> now;
        for (const auto& p : f.frame->Params) now.push_back(p.get());
        EXPECT_EQ(now, rows) << c.file;
        EXPECT_EQ(RecordTexts(*f.frame, 2), texts) << c.file;
        EXPECT_EQ(f.page.Selection.Mode, selection.Mode) << c.file;
        EXPECT_EQ(f.page.Selection.From, selection.From) << c.file;
        EXPECT_EQ(f.page.Selection.EntryFrom, selection.EntryFrom) << c.file;
        EXPECT_EQ(f.page.Selection.EntryTo, selection.EntryTo) << c.file;
        EXPECT_EQ(f.page.ColumnSelection, choice) << c.file;
        EXPECT_EQ(f.page.Columns.size(), 5u) << c.file;
        EXPECT_TRUE(f.page.CanChooseColumns()) << c.file;
        EXPECT_EQ(f.page.UserParams.size(), userParams) << c.file;
        EXPECT_FALSE(f.page.TakeUserParams) << c.file;
        const CellList cells = Cells(*f.frame);
        ASSERT_FALSE(cells.empty()) << c.file;
        const TParamElement* cell = cells.back();
        const TDLMSDataType* value = f.page.CellValue(const_cast<TParamElement&>(*cell));
        ASSERT_NE(value, nullptr) << c.file << ": the buffer is still kept";
        EXPECT_EQ(std::to_string(value->AsUInt64()), cell->ValueText) << c.file;
    }
}

TEST(ProfilePage, CellsFreedWithTheirList) {
}

TEST(ProfilePage, RecordsFreedAtTheNextRead) {
    PageFixture f;
    std::vector<Record> many(5000, Record{U32(1), U32(2)});
    const TBytes buffer = Buffer(many);
    f.Read(Selection(kReadAllRecords), CaptureObjects({{3, kImportLn}, {3, kExportLn}}), buffer);
    EXPECT_EQ(Cells(*f.frame).size(), 10000u);
    // The bytes and a few bytes a record: no value and no cell of its own.
    EXPECT_GE(f.page.KeptBufferBytes(), buffer.size());
    EXPECT_LE(f.page.KeptBufferBytes(), buffer.size() + 5000 * 8 + 64);
    f.page.Selection = Selection(kReadAllRecords);
    f.page.ResetData();
    EXPECT_EQ(f.page.KeptBufferBytes(), 0u);
    EXPECT_EQ(f.frame->RecordCells, nullptr);
}

TEST(ProfilePage, OneObjectPerColumnFormatsAsAFreshOne) {
    // The values of a column in a row: each text must be what a fresh object
    // of the column's class gives, whatever came before it (failures too).
    SeparatorScope comma(U',');
    EnsureClasses();
    TDLMSObjectList list;
    auto entry = std::make_unique<TDLMSObjectElement>();
    entry->SetClassId(3);
    entry->SetLogicalNameBytes(kVoltageLn.data());
    entry->SetScalerUnit(-2, 33);
    list.Add(std::move(entry));
    std::vector<TDLMSDataType> values = {
        TDLMSDataType::Unsigned(dtUInt32, 23012),
        TDLMSDataType::Structure({TDLMSDataType::Unsigned(dtUInt8, 1)}),  // the class refuses it
        TDLMSDataType::Integer(dtInt16, -5),
        TDLMSDataType::OctetString({0x41, 0x42}),
        TDLMSDataType::Make(dtNullData),
        TDLMSDataType::Float32(1.5f),
        TDLMSDataType::Unsigned(dtUInt8, 7),
    };
    for (const std::vector<Def>& defs : {std::vector<Def>{{3, kVoltageLn}}, std::vector<Def>{{8, kClockLn}},
                                         std::vector<Def>{{1, kStatusLn}}, std::vector<Def>{{3, kImportLn, 3}}}) {
        const TBytes bytes = CaptureObjects(defs);
        TCaptureObjectsArray array;
        size_t pos = 0;
        array.Decode(bytes, pos);
        TColumnFormatter column(array.Items[0], &list);
        for (const TDLMSDataType& v : values) {
            std::string fresh = v.ToText();
            try {
                std::unique_ptr<TDLMSObject> o = CreateDLMSObject(static_cast<int16_t>(defs[0].classId));
                o->SetAttributeText(fresh, defs[0].attribute, v.TypeTag);
                fresh = o->GetAttributeText(defs[0].attribute);
                if (defs[0].classId == 3 && defs[0].ln == kVoltageLn) {
                    o->SetScalerUnit(-2, 33);
                    fresh = o->ScaleText(fresh, defs[0].attribute);
                }
            } catch (...) {
            }
            EXPECT_EQ(column.Format(v, nullptr), fresh) << column.Title << " " << v.ToText();
        }
    }
}
