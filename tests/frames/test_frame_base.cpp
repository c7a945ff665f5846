// The page base, headless: the popup's Copy and Write mode, the write mark,
// the keys of the value list, the hints by the keys held, the report, CFG
// and print commands, a page's node, and the editing of structured values
// (the choice of editor, integers as bit strings, the dialogs' results).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QTest>
#include <fstream>

#include "../shell/Test_pages.h"
#include "Dlmsobject.h"
#include "Dlms_factory.h"
#include "Frame_test_support.h"
#include "Page_test_support.h"
#include "Qt_test_app.h"
#include "Value_editing.h"

using frame_test::AddEntry;
using frame_test::Param;
using page_test::TestPageHost;

namespace {

// Logical names of the fixture's three objects; the Ctrl hint test looks for kClock's text form
// 0-0:1.0.0*255 in the hint of the Clock cell.
const frame_test::Ln kClock{0, 0, 1, 0, 0, 255};
const frame_test::Ln kVoltage{1, 0, 32, 7, 0, 255};
const frame_test::Ln kTariff{0, 0, 96, 14, 0, 255};

// Reads the whole file in binary mode, so byte-order marks and zip or PDF signatures reach the
// caller unchanged. A missing file gives an empty string, and substr(0, n) on it returns an empty
// string rather than throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A page that notes EditCell.
class Page : public shell_test::TestFramePage {
public:
    using TestFramePage::TestFramePage;
    // Each entry is the Id of the row given to EditCell (-1 for a null row) paired with the
    // column; the Return key test compares the whole vector.
    std::vector<std::pair<int, int>> edits;
    // Records the call instead of opening an editor, so the key tests can check that Return
    // reached EditCell without any dialog showing.
    void EditCell(TValueRow* row, int column) override { edits.push_back({row ? row->Id : -1, column}); }
};

// A frame of a meter: rows Clock (writable) and Voltage (read only) in two
// columns A and B, and Tariff (writable, locked) in A.
struct Fixture {
    // Declared first so the Qt application exists before any widget member below is built; the
    // comma expression runs TestApp and stores true.
    bool app = (TestApp(), true);
    TestHost log;
    // Declared after log, so it is destroyed before log. The report and CFG tests read their
    // status lines from log.
    ScopedHost scopedLog{log};
    // chosenFile answers the page's file dialogs: left empty, the first SaveTxtMenuClick behaves
    // as a cancel. hints collects every hint the page posts.
    TestPageHost host;
    TempDir dir;
    TProfileElement profile;
    TFrameElement* frame;
    TMeterTree tree;
    TMeterNode* node;
    // Declared last, so it is destroyed first, before the tree, the node and the frame it points
    // at.
    Page page{nullptr, 100};

    Fixture() {
        AddEntry(profile, 8, kClock, {1, 3});
        AddEntry(profile, 3, kVoltage, {1, 1, 1});
        AddEntry(profile, 1, kTariff, {1, 3});
        frame = profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = "Frame";
        frame->Type = kFrameManual;
        frame->AddUserParam(Param("Clock", "A", 8, kClock, 2));
        frame->AddUserParam(Param("Clock", "B", 8, kClock, 2));
        frame->AddUserParam(Param("Voltage", "A", 3, kVoltage, 2));
        // Writable but carrying kParamLocked; the write-mark test expects no mark and no Write
        // mode for this row.
        frame->AddUserParam(Param("Tariff", "A", 1, kTariff, 2, kParamUserEnabled | kParamLocked));
        // The frame node is made a child of a meter node, because the ForgetNodes tests need it to
        // have a parent.
        TMeterNode* meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, &profile);
        node = AddNode(tree, meter, kFrameManual, {}, 0, TNodeElement(frame), &profile);
        page.SetNode(node);
        page.resize(500, 300);
        page.show();
        // Set after the page is laid out, yet the layout test finds 12:00 in Clock's column A, so
        // the cell text is read from the parameter.
        frame->Params[0]->ValueText = "12:00";
    }
    TValueListModel& Model() { return page.ValueList->Model(); }
    // Top-level rows are Clock (0), Voltage (1) and Tariff (2). Clock's A and B parameters share
    // row 0.
    TValueRow* Row(int i) { return Model().TopLevel(i); }
    // Indexes parameters in the order they were added: 0 Clock A, 1 Clock B, 2 Voltage A, 3 Tariff
    // A.
    TParamElement* P(int i) { return frame->Params[static_cast<size_t>(i)].get(); }
};

}  // namespace

TEST(FrameBase, TheLayoutShowsTheFrameRowsAndColumns) {
    Fixture f;
    // Column 0 holds the parameter title, then one column per distinct column name. There are four
    // parameters but only three rows.
    EXPECT_EQ(f.Model().Columns(), (std::vector<std::string>{"Parameter", "A", "B"}));
    ASSERT_EQ(f.Model().TopLevelCount(), 3);
    EXPECT_EQ(f.Model().CellText(*f.Row(0), 0), "Clock");
    EXPECT_EQ(f.Model().CellText(*f.Row(0), 1), "12:00");
    // The page caption is the same text as its header.
    EXPECT_EQ(f.page.Caption(), f.page.HeaderText());
}

TEST(FrameBase, PopupCopiesTheCellOrTheColumnTitleAndOffersWriteMode) {
    Fixture f;
    TBaseFrame& p = f.page;
    // On the header, the copy text is the column title ("A" for column 1), and Write mode stays
    // hidden.
    p.MouseOnHeader = true;
    p.MouseColumn = 1;
    p.PopupMenuPopup();
    EXPECT_TRUE(p.CopyCellMenu->isEnabled());
    EXPECT_EQ(p.CopyText, "A");
    EXPECT_FALSE(p.WriteModeMenu->isVisible());
    // A column of -1 (no column under the mouse) leaves nothing to copy, so the Copy item is
    // disabled.
    p.MouseColumn = -1;
    p.PopupMenuPopup();
    EXPECT_FALSE(p.CopyCellMenu->isEnabled());

    p.MouseOnHeader = false;
    // On a value cell, the copy text is the cell's text. Copy puts it on the system clipboard.
    p.ValueList->FocusCell(f.Row(0), 1);
    p.PopupMenuPopup();
    EXPECT_TRUE(p.CopyCellMenu->isEnabled());
    EXPECT_EQ(p.CopyText, "12:00");
    EXPECT_TRUE(p.WriteModeMenu->isVisible());
    p.CopyCellMenuClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "12:00");

    // Write mode marks the parameter and clears the mark again.
    EXPECT_EQ(p.ValueListWriteMark(*f.Row(0), 1), TWriteMark::Attribute);
    p.WriteModeMenuClick();
    EXPECT_TRUE(f.P(0)->Flags & kParamWriteMarked);
    EXPECT_EQ(p.ValueListWriteMark(*f.Row(0), 1), TWriteMark::Marked);
    p.WriteModeMenuClick();
    EXPECT_FALSE(f.P(0)->Flags & kParamWriteMarked);

    // Read only, locked, column 0: no mark and no Write mode.
    for (auto [row, column] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{0, 0}}) {
        // Covers Voltage (read only), Tariff (locked) and the title column of a writable row; all
        // three give TWriteMark::None and hide Write mode.
        EXPECT_EQ(p.ValueListWriteMark(*f.Row(row), column), TWriteMark::None) << row << "," << column;
        p.ValueList->FocusCell(f.Row(row), column);
        p.PopupMenuPopup();
        EXPECT_FALSE(p.WriteModeMenu->isVisible()) << row << "," << column;
    }
}

TEST(FrameBase, KeysMoveTheFocusedCell) {
    // One key press per case: the cell focused before, the key, whether Ctrl is held, and the cell
    // expected after.
    struct Case {
        int row, column;
        Qt::Key key;
        bool ctrl;
        int toRow, toColumn;
    };
    // Only columns 1 and 2 hold values. End goes to column 2 and Home to column 1, never to column
    // 0. Ctrl+End and Ctrl+Home also move to the last or first row, and Ctrl+PageDown or
    // Ctrl+PageUp jump to the last or first row. Left at column 1 and Right at column 2 stay put.
    const Case cases[] = {
        {1, 1, Qt::Key_End, false, 1, 2},      {1, 1, Qt::Key_End, true, 2, 2},
        {1, 2, Qt::Key_Home, false, 1, 1},     {2, 2, Qt::Key_Home, true, 0, 1},
        {1, 2, Qt::Key_Left, false, 1, 1},     {1, 1, Qt::Key_Left, false, 1, 1},
        {1, 2, Qt::Key_Left, true, 1, 1},      {1, 1, Qt::Key_Right, false, 1, 2},
        {1, 2, Qt::Key_Right, false, 1, 2},    {1, 1, Qt::Key_Right, true, 1, 2},
        {0, 2, Qt::Key_PageDown, true, 2, 2},  {2, 1, Qt::Key_PageUp, true, 0, 1},
        // Column 0: the page handles nothing (the list's own End goes down).
        {0, 0, Qt::Key_End, false, 2, 0},
    };
    Fixture f;
    TValueList* list = f.page.ValueList;
    for (const Case& c : cases) {
        list->FocusCell(f.Row(c.row), c.column);
        QTest::keyClick(list, c.key, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(list->FocusedRow(), f.Row(c.toRow)) << c.row << "," << c.column << " key " << c.key;
        EXPECT_EQ(list->FocusedColumn(), c.toColumn) << c.row << "," << c.column << " key " << c.key;
    }
    // Return on Voltage's column B cell calls EditCell once. Row(1) carries Id 2 here, so the
    // recorded pair is {2, 2}.
    list->FocusCell(f.Row(1), 2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(f.page.edits, (std::vector<std::pair<int, int>>{{2, 2}}));
}

TEST(FrameBase, HintsFollowTheKeysHeld) {
    Fixture f;
    // A hit on Clock's column A value, and a hit on the header of column A with no row.
    THitInfo cell{f.Row(0), 1, false};
    THitInfo header{nullptr, 1, true};
    struct Case {
        const THitInfo* hit;
        Qt::KeyboardModifiers keys;
        const char* contains;  // nullptr: empty
    };
    // Ctrl shows the logical name, with or without Shift. Shift alone shows the error state ("No
    // errors"). Alt or no key gives an empty hint. On the header, Ctrl gives the column title.
    const Case cases[] = {
        {&cell, Qt::ControlModifier, "0-0:1.0.0*255"},
        {&cell, Qt::ControlModifier | Qt::ShiftModifier, "0-0:1.0.0*255"},
        {&cell, Qt::ShiftModifier, "No errors"},
        {&cell, Qt::AltModifier, nullptr},
        {&cell, Qt::NoModifier, nullptr},
        {&header, Qt::ControlModifier, "A"},
        {&header, Qt::NoModifier, nullptr},
    };
    for (const Case& c : cases) {
        f.host.hints.clear();
        // Every mouse move posts exactly one hint, even an empty one. It also stores the header
        // flag and column that the popup menu uses next.
        f.page.ValueListMouseMove(*c.hit, c.keys);
        ASSERT_EQ(f.host.hints.size(), 1u);
        if (c.contains)
            EXPECT_NE(f.host.hints[0].find(c.contains), std::string::npos) << f.host.hints[0];
        else
            EXPECT_EQ(f.host.hints[0], "");
        EXPECT_EQ(f.page.MouseOnHeader, c.hit->OnHeader);
        EXPECT_EQ(f.page.MouseColumn, 1);
    }
}

TEST(FrameBase, ReportAndCfgCommands) {
    Fixture f;
    // Cancelled: nothing happens.
    f.page.SaveTxtMenuClick();
    EXPECT_TRUE(f.log.Lines().empty());

    f.host.chosenFile = f.dir.file("page.txt");
    f.page.SaveTxtMenuClick();
    const std::string txt = ReadFile(f.host.chosenFile);
    ASSERT_GT(txt.size(), 2u);
    // The text report is UTF-16 little-endian and starts with the FF FE byte-order mark.
    EXPECT_EQ(txt.substr(0, 2), std::string("\xFF\xFE"));
    auto lines = f.log.Lines();
    // A successful save logs three lines: the file name, "Ready", then an empty line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Save to file: " + f.host.chosenFile);
    EXPECT_EQ(lines[1].text, "Ready");
    EXPECT_EQ(lines[2].text, "");

    f.host.chosenFile = f.dir.file("page.xlsx");
    f.page.SaveXlsMenuClick();
    // An xlsx file is a zip archive, so it starts with "PK".
    EXPECT_EQ(ReadFile(f.host.chosenFile).substr(0, 2), "PK");

    // CFG commands only on a page that keeps CFG files.
    f.log.Clear();
    f.host.chosenFile = f.dir.file("frame.cfg");
    f.page.SaveCfgMenuClick();
    f.page.LoadCfgMenuClick();
    // Without kFrameHasCfg, both CFG commands return at once and log nothing.
    EXPECT_TRUE(f.log.Lines().empty());
    f.page.Flags |= kFrameHasCfg;
    // With the flag set, saving from this fixture page logs four lines. The second is the error
    // line in clError.
    f.page.SaveCfgMenuClick();
    lines = f.log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, "Save configuration error");
    EXPECT_EQ(lines[1].colour, clError);
}

TEST(FrameBase, PrintGoesThroughThePrintBands) {
    Fixture f;
    // A high-resolution PDF printer writing to a temp file, so printing runs without a real
    // device.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = f.dir.file("page.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    f.page.Printer = &printer;
    f.page.Print();
    // Printing logs nothing. The PDF signature shows that the print bands were rendered into the
    // file.
    EXPECT_TRUE(f.log.Lines().empty());
    EXPECT_EQ(ReadFile(pdf).substr(0, 4), "%PDF");
}

TEST(FrameBase, TheNodeOfAPage) {
    Fixture f;
    // A null node is ignored: the page keeps the node it had.
    f.page.SetNode(nullptr);
    EXPECT_EQ(f.page.Node, f.node);
    // A bare base page with no node reports -1 from both Read and Write.
    TBaseFrame base(nullptr, 100);
    EXPECT_EQ(base.Read(), -1);
    EXPECT_EQ(base.Write(), -1);
    // The node is deleted: the page lets go of it and of its frame.
    f.page.ForgetNodes(f.node->Parent());
    EXPECT_EQ(f.page.Node, nullptr);
    EXPECT_EQ(f.page.Frame(), nullptr);
    // A null node must be tolerated; nothing is checked after it.
    f.page.ForgetNodes(nullptr);
}

// The nodes below a node go, the node stays: a page of the node keeps it, a
// page of a node below lets go.
TEST(FrameBase, ThePageOfANodeWhoseChildrenGoKeepsIt) {
    Fixture f;
    f.page.ActiveNode = f.node;
    // With the children-only flag, forgetting the page's own node keeps Node and ActiveNode,
    // because only nodes below it go.
    f.page.ForgetNodes(f.node, true);
    EXPECT_EQ(f.page.Node, f.node);
    EXPECT_EQ(f.page.ActiveNode, f.node);
    ASSERT_NE(f.node->Parent(), nullptr);
    // Forgetting the children of the parent removes the page's node, so Node, ActiveNode and the
    // frame are all cleared.
    f.page.ForgetNodes(f.node->Parent(), true);
    EXPECT_EQ(f.page.Node, nullptr);
    EXPECT_EQ(f.page.ActiveNode, nullptr);
    EXPECT_EQ(f.page.Frame(), nullptr);
}

// ---------------------------------------------------------------- structured values

TEST(ValueEditing, TheEditorOfAValue) {
    struct Case {
        int classId, attribute, type;
        bool names;
        TValueEditWay way;
    };
    // Class 7 attribute 3 arrays get the capture-object chooser. Other arrays, structures and bit
    // strings get the structure editor. Unsigned integers get the bit editor only when names are
    // asked for; without names, and for signed integers and octet strings, the value is edited in
    // place.
    const Case cases[] = {
        {7, 3, dtArray, false, TValueEditWay::CaptureObjects},
        {7, 2, dtArray, false, TValueEditWay::Structure},
        {1, 2, dtStructure, false, TValueEditWay::Structure},
        {1, 2, dtBitString, false, TValueEditWay::Structure},
        {1, 2, dtUInt16, true, TValueEditWay::IntegerBits},
        {1, 2, dtUInt16, false, TValueEditWay::InPlace},
        {1, 2, dtInt16, true, TValueEditWay::InPlace},
        {1, 2, dtOctetString, true, TValueEditWay::InPlace},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueEditWay(c.classId, c.attribute, c.type, c.names), c.way) << c.classId << "/" << c.type;
    // The description is added in parentheses only when it is not empty.
    EXPECT_EQ(EditorTitle("Edit", ""), "Edit");
    EXPECT_EQ(EditorTitle("Edit", "Clock"), "Edit (Clock)");
}

TEST(ValueEditing, IntegersAsBitStringsAndBack) {
    struct Case {
        int type;
        uint64_t value;
        int bits;
    };
    // One case per unsigned width. bits is the bit string length expected, 8 times the byte width.
    const Case cases[] = {{dtUInt8, 0xA5, 8}, {dtUInt16, 0x1234, 16}, {dtUInt32, 0x89ABCDEF, 32},
                          {dtUInt64, 0x0123456789ABCDEFull, 64}};
    for (const Case& c : cases) {
        // The bit string keeps its length in bits in Scalar and holds width/8 bytes. Bytes[0] is
        // the lowest byte: for 0x1234 it is 0x34. Converting back gives the original value.
        const TDLMSDataType bits = UnsignedAsBits(c.value, c.type);
        EXPECT_EQ(bits.TypeTag, dtBitString);
        EXPECT_EQ(bits.Scalar, static_cast<uint64_t>(c.bits));
        ASSERT_EQ(bits.Bytes.size(), static_cast<size_t>(c.bits / 8));
        EXPECT_EQ(bits.Bytes[0], static_cast<uint8_t>(c.value));  // least significant first
        EXPECT_EQ(UnsignedFromBits(bits, c.type), c.value);
    }
    // A shorter string gives zeros for the bytes it lacks.
    EXPECT_EQ(UnsignedFromBits(TDLMSDataType::BitString(8, {0x34}), dtUInt16), 0x34u);
}

TEST(ValueEditing, EditValueRunsTheDialogsAndStoresOnOk) {
    Fixture f;
    std::unique_ptr<TDLMSObject> object = CreateDLMSObject(1);
    TDLMSDataType value = TDLMSDataType::Array({TDLMSDataType::Unsigned(dtUInt16, 1)});
    // Without the dialogs the value is edited in place.
    SetValueEditDialogs({}, {});
    EXPECT_EQ(f.page.EditValue(&f.profile, object.get(), &value, dtArray, 2, "Desc", true), 0);

    int answer = kMrOk;
    std::string description;
    // The first callback stands in for the structure editor: it copies the input, adds one item
    // and returns answer. The second stands in for the capture-object chooser and returns answer
    // only when it is given the fixture's node.
    SetValueEditDialogs(
        [&](QWidget*, const TValueEditRequest& r, const TDLMSDataType& in, TDLMSDataType& out) {
            description = r.Description;
            out = in;
            out.Items.push_back(TDLMSDataType::Unsigned(dtUInt16, 2));
            return answer;
        },
        [&](QWidget*, TMeterNode* node, const TValueEditRequest&) { return node == f.node ? answer : kMrCancel; });
    // On OK, EditValue returns 1 and stores the dialog's output, so the array grows to two items.
    // The request carried "Desc".
    EXPECT_EQ(f.page.EditValue(&f.profile, object.get(), &value, dtArray, 2, "Desc", true), 1);
    EXPECT_EQ(value.Items.size(), 2u);
    EXPECT_EQ(description, "Desc");
    answer = kMrCancel;
    // On Cancel, EditValue returns -1 and the value keeps its two items.
    EXPECT_EQ(f.page.EditValue(&f.profile, object.get(), &value, dtArray, 2, "", true), -1);
    EXPECT_EQ(value.Items.size(), 2u);

    // The capture objects of a load profile have their own chooser.
    std::unique_ptr<TDLMSObject> profileGeneric = CreateDLMSObject(7);
    answer = kMrOk;
    // Class 7 attribute 3 goes to the chooser. The result 1 shows that the page passed its own
    // node, because any other node gets kMrCancel.
    EXPECT_EQ(f.page.EditValue(&f.profile, profileGeneric.get(), &value, dtArray, 3, "", true), 1);
    // A failing editor: a message box, then the in-place editor.
    SetValueEditDialogs([](QWidget*, const TValueEditRequest&, const TDLMSDataType&, TDLMSDataType&) -> int {
        throw Exception("broken");
    }, {});
    EXPECT_EQ(f.page.EditValue(&f.profile, object.get(), &value, dtArray, 2, "", true), 0);
    // Missing parts: nothing to edit.
    EXPECT_EQ(f.page.EditValue(nullptr, object.get(), &value, dtArray, 2, "", true), 0);
    // Clears both callbacks, so later tests do not call lambdas that capture this test's locals.
    SetValueEditDialogs({}, {});
}
