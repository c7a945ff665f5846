// The frame-of-parameters page, headless, against the test meter: its grid,
// a read and a write on its own workers with errors kept per row, cell
// painting, editing and write marks, the editor blocked while a worker
// runs, a batch place's result, CFG files and reports of the page; the list
// painting what its model's roles say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "Frame_page_on_meter.h"
#include "Frame_test_support.h"
#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Frame_user.h"
#include "Page_test_support.h"
#include "Qt_test_app.h"
#include "Xlsx_reader.h"

using frame_test::Param;
using page_test::TestPageHost;
using page_test::WaitFor;

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A frame page on the test meter. The frame holds a caption row, the clock,
// a voltage, a counter the user may write, a row the meter refuses and a
// method row.
struct UserPage : frame_test::FramePageOnMeter<TUserFrame> {
    UserPage()
        : FramePageOnMeter("Instant values", kFrameManual, [](TFrameElement& f) {
              f.Params.Add(Param("Values:", "Value", 0, {}, 0, kParamShow));
              f.Params.Add(Param("Clock", "Value", 8, e2e::kClock, 2));
              f.Params.Add(Param("Voltage L1", "Value", 3, e2e::kVoltage, 2));
              f.Params.Add(Param("Counter", "Value", 1, e2e::kU16, 2));
              f.Params.Add(Param("Denied", "Value", 1, e2e::kNoAccess, 2));
              f.Params.Add(Param("Disconnect", "Value", 70, e2e::kDisconnect, -1));
          }, QSize(640, 240)) {}

    TParamElement* Row(const std::string& title) {
        for (auto& p : frame->Params)
            if (p && p->Title == title) return p.get();
        ADD_FAILURE() << "no row " << title;
        return nullptr;
    }
    // The value-list row of a parameter.
    TValueRow* ListRow(const std::string& title) { return page->FindRow(Row(title)->GridRow); }
    std::string Cell(const std::string& title) { return Model().CellText(*ListRow(title), 1); }
    TCellPaint Paint(const std::string& title, bool focused = false) {
        TCellPaint paint;
        page->ValueListCellPaint(*ListRow(title), 1, focused, paint);
        return paint;
    }
};

}  // namespace

TEST(UserFramePage, TheGridOfTheFrame) {
    UserPage f;
    TUserFrame& p = *f.page;
    EXPECT_TRUE(p.Flags & kFrameHasCfg);
    EXPECT_TRUE(p.ValueList->isVisible());
    EXPECT_EQ(p.Caption(), "Instant values:");
    EXPECT_EQ(f.Model().Columns(), (std::vector<std::string>{"Parameter", "Value"}));
    ASSERT_EQ(f.Model().TopLevelCount(), 6);
    const std::vector<std::string> captions{"Values:", "Clock", "Voltage L1", "Counter", "Denied", "Disconnect"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.Model().CellText(*f.Model().TopLevel(i), 0), captions[static_cast<size_t>(i)]);
        EXPECT_EQ(f.Model().TopLevel(i)->Kind, kUserRowKind);
        EXPECT_EQ(f.Model().TopLevel(i)->Id, i + 1);
    }
    // The caption row ending with a colon is bold; the columns fill the panel.
    TCellPaint caption;
    p.ValueListCellPaint(*f.Model().TopLevel(0), 0, false, caption);
    EXPECT_TRUE(caption.Bold);
    QApplication::processEvents();
    const int width = p.ValueList->columnWidth(0) + p.ValueList->columnWidth(1);
    EXPECT_LE(std::abs(width - p.ValueList->viewport()->width()), 2);
    // The access rights came from the meter's object list.
    EXPECT_TRUE(f.Row("Counter")->Flags & kParamWritable);
    EXPECT_FALSE(f.Row("Voltage L1")->Flags & kParamWritable);
    // A page without a frame has nothing to read or write.
    TUserFrame empty(nullptr, 100);
    empty.SetNode(f.meter);
    empty.ActiveNode = f.meter;
    EXPECT_EQ(empty.Read(), -1);
    EXPECT_EQ(empty.Write(), -1);
}

TEST(UserFramePage, ReadFillsTheRowsAndKeepsErrorsPerRow) {
    UserPage f;
    f.Row("Denied")->ValueText = "old value";
    f.s.host.Clear();
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    EXPECT_FALSE(f.page->Running());
    EXPECT_TRUE(f.host.receiver.fieldClearAtEnd);
    EXPECT_EQ(f.Cell("Clock"), f.s.ReadBack(e2e::kClock, 2));
    EXPECT_NE(f.Cell("Voltage L1").find(" V"), std::string::npos) << f.Cell("Voltage L1");
    EXPECT_EQ(f.Cell("Counter"), f.s.ReadBack(e2e::kU16, 2));
    // The refused row keeps its text, holds the meter's error and paints red.
    EXPECT_EQ(f.Cell("Denied"), "old value");
    EXPECT_EQ(f.Row("Denied")->ErrorText, e2e::kDeniedText);
    EXPECT_EQ(f.Paint("Denied").Background, QColor(255, 0, 0));
    EXPECT_EQ(f.Paint("Denied", true).Background, QColor(128, 0, 0));
    EXPECT_NE(f.Paint("Clock").Background, QColor(255, 0, 0));
    THitInfo hit{f.ListRow("Denied"), 1, false};
    EXPECT_EQ(f.page->GetCellStatusHint(hit), e2e::kDeniedText + " ");
    hit.Row = f.ListRow("Clock");
    EXPECT_EQ(f.page->GetCellStatusHint(hit), "No errors ");
    EXPECT_NE(f.page->GetCellInfoHint(hit).find("OBIS: 0-0:1.0.0*255"), std::string::npos);
    EXPECT_EQ(f.page->Logic().ActiveRow, -1);
    EXPECT_TRUE(f.s.host.Logged("Reading values"));
    EXPECT_TRUE(f.s.host.Logged("Data processing"));
    // The refused row has its red line, naming it; no other row has one.
    std::vector<std::string> red;
    for (const TestHost::Line& line : f.s.host.Lines())
        if (line.colour == clError) red.push_back(line.text);
    EXPECT_EQ(red, std::vector<std::string>{"-ERROR- Denied: " + e2e::kDeniedText});
}

// The list paints a cell as its model's roles say, and the roles are the
// page's look: a failed cell's colours (darker when focused), the bold
// caption, the write marks as the bar (none on a read-only cell).
TEST(UserFramePage, TheListPaintsTheRolesOfItsModel) {
    UserPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TValueList& list = *f.page->ValueList;
    auto at = [&](const std::string& title, int column) { return f.Model().IndexOf(f.ListRow(title), column); };
    auto colour = [](const QModelIndex& i, int role) { return i.data(role).value<QColor>(); };
    EXPECT_EQ(colour(at("Denied", 1), Qt::BackgroundRole), QColor(255, 0, 0));
    EXPECT_EQ(colour(at("Denied", 1), Qt::ForegroundRole), QColor(Qt::white));
    EXPECT_TRUE(at("Values:", 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(at("Clock", 0).data(Qt::FontRole).isValid());
    EXPECT_EQ(colour(at("Counter", 1), TValueListModel::BarRole), QColor(0, 255, 0));
    EXPECT_EQ(colour(at("Disconnect", 1), TValueListModel::BarRole), QColor(248, 184, 8));
    EXPECT_FALSE(at("Voltage L1", 1).data(TValueListModel::BarRole).isValid());
    list.setFocus();
    list.FocusCell(f.ListRow("Denied"), 1);
    EXPECT_EQ(colour(at("Denied", 1), Qt::BackgroundRole), QColor(128, 0, 0));
    EXPECT_EQ(colour(at("Denied", 0), Qt::BackgroundRole), list.palette().color(QPalette::Button)) << "column 0 never focused";
    list.FocusCell(f.ListRow("Counter"), 1);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(colour(at("Counter", 1), TValueListModel::BarRole), QColor(255, 0, 255));
    EXPECT_EQ(colour(at("Denied", 1), Qt::BackgroundRole), QColor(255, 0, 0));

    // What the list draws: the failed cell's background, the mark's bar.
    const QImage shot = list.viewport()->grab().toImage();
    const QRect denied = list.visualRect(at("Denied", 1));
    EXPECT_EQ(shot.pixelColor(denied.right() - 5, denied.center().y()), QColor(255, 0, 0));
    const QRect counter = list.visualRect(at("Counter", 1));
    EXPECT_EQ(shot.pixelColor(counter.left() + 2, counter.center().y()), QColor(255, 0, 255));
    const QRect voltage = list.visualRect(at("Voltage L1", 1));
    EXPECT_EQ(shot.pixelColor(voltage.left() + 2, voltage.center().y()),
              colour(at("Voltage L1", 1), Qt::BackgroundRole));
}

TEST(UserFramePage, WriteSendsTheMarkedRowsAndKeepsErrorsPerRow) {
    UserPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TUserFrame& p = *f.page;
    // An edit in place changes the cell but marks nothing.
    p.ValueListNewText(*f.ListRow("Counter"), 1, "4321");
    EXPECT_EQ(f.Cell("Counter"), "4321");
    EXPECT_FALSE(f.Row("Counter")->Flags & kParamWriteMarked);
    // Space marks it; the voltage (read only) refuses the mark.
    p.ValueList->setFocus();
    p.ValueList->FocusCell(f.ListRow("Voltage L1"), 1);
    QTest::keyClick(p.ValueList, Qt::Key_Space);
    EXPECT_FALSE(f.Row("Voltage L1")->Flags & kParamWriteMarked);
    p.ValueList->FocusCell(f.ListRow("Counter"), 1);
    QTest::keyClick(p.ValueList, Qt::Key_Space);
    EXPECT_TRUE(f.Row("Counter")->Flags & kParamWriteMarked);
    EXPECT_EQ(p.ValueListWriteMark(*f.ListRow("Counter"), 1), TWriteMark::Marked);
    // A row the meter refuses, marked by force: its error stays in the row.
    TParamElement* denied = f.Row("Denied");
    denied->Access |= 2;
    denied->Flags |= kParamWritable | kParamWriteMarked;
    denied->Object = CreateDLMSObject(1);
    denied->Object->SetLogicalNameBytes(e2e::kNoAccess.data());
    denied->Object->SetAttributeText("7", 2, dtUInt16);

    ASSERT_TRUE(f.Run(&TUserFrame::Write));
    EXPECT_EQ(f.s.Stored(e2e::kU16, 2), (e2e::Bytes{0x12, 0x10, 0xE1}));
    EXPECT_EQ(f.Row("Counter")->ErrorText, "");
    EXPECT_FALSE(f.Row("Counter")->Flags & kParamWriteMarked) << "a write consumes the mark";
    EXPECT_EQ(denied->ErrorText, e2e::kDeniedText);
    EXPECT_EQ(f.Paint("Denied").Background, QColor(255, 0, 0));
    EXPECT_EQ(f.host.flags.ParamErrorText, "") << "not a batch";
    EXPECT_TRUE(f.s.host.Logged("Writing values"));
}

TEST(UserFramePage, ABatchPlaceFailsOnAMarkedRowItCouldNotWrite) {
    UserPage f;
    f.host.flags.Parameterizing = true;
    // Marked but never read: nothing to write, the place fails, the mark stays.
    f.Row("Counter")->Flags |= kParamWriteMarked;
    ASSERT_TRUE(f.Run(&TUserFrame::Write));
    EXPECT_NE(f.host.flags.ParamErrorText, "");
    EXPECT_TRUE(f.Row("Counter")->Flags & kParamWriteMarked);
    EXPECT_EQ(f.s.Stored(e2e::kU16, 2), (e2e::Bytes{0x12, 0x03, 0xE8}));

    // Read and written: the place succeeds and the mark stays for the next meter.
    f.host.flags.Parameterizing = false;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    f.page->ValueListNewText(*f.ListRow("Counter"), 1, "77");
    f.Row("Counter")->Flags |= kParamWriteMarked;
    f.host.flags.Parameterizing = true;
    f.host.flags.ParamErrorText.clear();
    ASSERT_TRUE(f.Run(&TUserFrame::Write));
    EXPECT_EQ(f.host.flags.ParamErrorText, "");
    EXPECT_EQ(f.s.Stored(e2e::kU16, 2), (e2e::Bytes{0x12, 0x00, 0x4D}));
    EXPECT_TRUE(f.Row("Counter")->Flags & kParamWriteMarked);
}

namespace {

// A page whose logic's hook looks at the page while its read worker runs.
struct WatchingLogic : TUserFrameLogic {
    std::function<void()> duringRead;
    int resets = 0;
    void ResetData() override {
        ++resets;
        if (duringRead) duringRead();
    }
};

class WatchingPage : public TUserFrame {
public:
    WatchingPage(QWidget* owner, int scale) : TUserFrame(owner, scale, std::make_unique<WatchingLogic>()) {}
    WatchingLogic& watching = static_cast<WatchingLogic&>(Logic());
    std::function<void()>& duringRead = watching.duringRead;
    int& resets = watching.resets;
};

}  // namespace

TEST(UserFramePage, NoEditingWhileAWorkerRuns) {
    UserPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    WatchingPage page(nullptr, 100);
    f.host.receiver.page = &page;
    page.SetNode(f.node);
    page.ActiveNode = f.node;
    page.resize(640, 240);
    page.show();
    TValueRow* counter = page.FindRow(f.Row("Counter")->GridRow);
    ASSERT_TRUE(counter);
    TempDir dir;
    const std::string cfg = dir.file("frame.cfg");
    page.SaveCfg(cfg);

    // An editor open when the read starts is closed; its text is not stored.
    ASSERT_TRUE(page.ValueList->EditCellInPlace(counter, 1));
    auto* editor = page.ValueList->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("999");
    bool checked = false;
    page.duringRead = [&] {
        checked = true;
        EXPECT_TRUE(page.Running());
        EXPECT_FALSE(page.ValueList->IsEditing());
        EXPECT_FALSE(page.ValueListEditable(*counter, 1));
        EXPECT_FALSE(page.ValueList->EditCellInPlace(counter, 1));
        page.ValueList->FocusCell(counter, 1);
        EXPECT_FALSE(page.ToggleFocusedWriteMark());
        page.ValueListNewText(*counter, 1, "555");
        EXPECT_EQ(f.Row("Counter")->ValueText, "1000");
        const int count = f.frame->Params.Count();
        page.LoadCfg(cfg);
        EXPECT_EQ(f.frame->Params.Count(), count);
        EXPECT_TRUE(f.s.host.Logged("Load configuration error"));
    };
    const int ends = f.host.receiver.ends;
    ASSERT_EQ(page.Read(), 0);
    EXPECT_FALSE(page.ValueList->IsEditing());
    ASSERT_TRUE(WaitFor([&] { return f.host.receiver.ends == ends + 1; }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(page.resets, 1);
    EXPECT_EQ(f.Row("Counter")->ValueText, "1000");
    // After the run the cell is editable again.
    EXPECT_TRUE(page.ValueListEditable(*counter, 1));
    f.host.receiver.page = f.page.get();
}

TEST(UserFramePage, CfgRoundTripAndACorruptedFile) {
    UserPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    f.Row("Counter")->Flags |= kParamWriteMarked;
    // The object list knows the registers' units (as after reading them with
    // the list): a loaded value is scaled like a read one.
    const TDLMSObject& voltage = *f.Row("Voltage L1")->Object;
    e2e::Find(f.s.profile, e2e::kVoltage)
        ->SetScalerUnit(static_cast<int8_t>(voltage.GetScaler()), static_cast<uint8_t>(voltage.GetUnit()));
    TempDir dir;
    f.host.chosenFile = dir.file("instant.cfg");
    f.s.host.Clear();  // the read's red line of the refused row
    f.page->SaveCfgMenuClick();
    EXPECT_FALSE(f.s.host.Logged("error"));

    // Loaded into another frame of the user's own: the same rows, values and marks.
    TFrameElement* other = f.s.profile.Frames.Add(std::make_unique<TFrameElement>());
    other->Title = "Copy";
    other->Type = kFrameManual;
    other->Flags = kFrameEnabled;
    TMeterNode* otherNode = AddNode(f.tree, f.meter, kFrameManual, {}, 0, TNodeElement(other), &f.s.profile);
    TUserFrame copy(nullptr, 100);
    copy.SetNode(otherNode);
    EXPECT_EQ(copy.ValueList->Model().TopLevelCount(), 0);
    copy.LoadCfgMenuClick();
    ASSERT_EQ(other->Params.Count(), f.frame->Params.Count());
    for (int i = 0; i < other->Params.Count(); ++i) {
        const TParamElement& a = *f.frame->Params[i];
        const TParamElement& b = *other->Params[i];
        EXPECT_EQ(b.Title, a.Title);
        EXPECT_EQ(b.Column, a.Column);
        EXPECT_EQ(b.ValueText, a.ValueText) << a.Title;
        EXPECT_EQ(b.Flags & ~kParamWritable, a.Flags & ~kParamWritable) << a.Title;
        EXPECT_EQ(static_cast<bool>(b.Object), static_cast<bool>(a.Object)) << a.Title;
    }
    EXPECT_EQ(copy.Caption(), "Copy [Instant values]:");
    ASSERT_EQ(copy.ValueList->Model().TopLevelCount(), 6);
    EXPECT_EQ(copy.ValueList->Model().CellText(*copy.FindRow(other->Params[3]->GridRow), 1), "1000");

    // One digit changed in a record: the load fails and changes nothing.
    std::string text = ReadWholeFile(f.host.chosenFile);
    const size_t data = text.find("data=\"", text.find("<param"));
    ASSERT_NE(data, std::string::npos);
    char& digit = text[data + 10];
    digit = digit == '0' ? '1' : '0';
    const std::string damaged = dir.file("damaged.cfg");
    WriteWholeFile(damaged, text);
    f.s.host.Clear();
    f.host.chosenFile = damaged;
    copy.LoadCfgMenuClick();
    EXPECT_TRUE(f.s.host.Logged("Load configuration error: CRC data error"));
    ASSERT_EQ(other->Params.Count(), f.frame->Params.Count());
    EXPECT_EQ(other->Params[3]->ValueText, "1000");
    EXPECT_EQ(copy.ValueList->Model().TopLevelCount(), 6);
}

namespace {

// The text of a UTF-16 little-endian report file without its byte-order mark.
std::string Utf16File(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFF\xFE") return "no byte-order mark";
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2)
        .toStdString();
}

}  // namespace

TEST(UserFramePage, ReportsAndPrintOfThePageAfterARead) {
    UserPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TempDir dir;
    f.host.chosenFile = dir.file("frame.txt");
    f.page->SaveTxtMenuClick();
    const std::string golden =
        "Instant values:\r\n"
        "\r\n"
        "+------------+-------------------------------+\r\n"
        "| Parameter  | Value                         |\r\n"
        "+============+===============================+\r\n"
        "| Values:    |                               |\r\n"
        "| Clock      | 15.03.2024 Fr 10:20:30:00 [W] |\r\n"
        "| Voltage L1 | 230.1 V                       |\r\n"
        "| Counter    | 1000                          |\r\n"
        "| Denied     |                               |\r\n"
        "| Disconnect |                               |\r\n"
        "+------------+-------------------------------+\r\n";
    EXPECT_EQ(Utf16File(f.host.chosenFile), golden);

    f.host.chosenFile = dir.file("frame.xlsx");
    f.page->SaveXlsMenuClick();
    auto cells = xlsx_test::SheetCells(f.host.chosenFile);
    EXPECT_EQ(cells["A1"].text, "Instant values:");
    EXPECT_EQ(cells["A3"].text, "Parameter");
    EXPECT_EQ(cells["B3"].text, "Value");
    EXPECT_EQ(cells["A4"].text, "Values:");
    EXPECT_EQ(cells["A5"].text, "Clock");
    EXPECT_EQ(cells["B5"].text, "15.03.2024 Fr 10:20:30:00 [W]");
    // Numbers are number cells, their unit in their number format; texts stay texts.
    EXPECT_EQ(cells["B5"].type, "s");
    EXPECT_EQ(cells["B6"].type, "") << "a number cell";
    EXPECT_EQ(cells["B6"].text, "230.1");
    EXPECT_EQ(xlsx_test::StyleOf(f.host.chosenFile, cells["B6"].style).numberFormat, "0.0 \"V\"");
    EXPECT_EQ(cells["B7"].type, "") << "a number cell";
    EXPECT_EQ(cells["B7"].text, "1000");
    EXPECT_EQ(xlsx_test::StyleOf(f.host.chosenFile, cells["B7"].style).numberFormat, "0");
    EXPECT_EQ(cells["A9"].text, "Disconnect");
    EXPECT_EQ(cells.count("A10"), 0u);
    EXPECT_NE(xlsx_test::Part(f.host.chosenFile, "xl/worksheets/sheet1.xml").find("ySplit=\"3\""), std::string::npos);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir.file("frame.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    f.page->Printer = &printer;
    f.s.host.Clear();
    f.page->Print();
    EXPECT_FALSE(f.s.host.Logged("Ошибка печати"));
    const std::string printed = ReadWholeFile(pdf);
    EXPECT_EQ(printed.substr(0, 4), "%PDF");
    EXPECT_NE(printed.find("/Type /Page"), std::string::npos);
    // ULVET_RENDER_DIR: the page and its print are kept there for a look.
    if (const char* out = std::getenv("ULVET_RENDER_DIR")) {
        f.page->grab().save(QString::fromUtf8(out) + "/user_frame.png");
        WriteWholeFile(std::string(out) + "/user_frame.pdf", printed);
    }
}

namespace {

mode_t FileMode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Upper-case hexadecimal digits of a text's bytes.
std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

// The passwords of the IEC local port (attributes 7 to 9, read with the
// management client) show on the page; its reports and print-out show "**";
// the CFG file keeps them for loading, but never in clear; and every file the
// page writes is the owner's only.
TEST(UserFramePage, PasswordsShowOnThePageButNotInReportsAndFilesAreOwnerOnly) {
    frame_test::FramePageOnMeter<TUserFrame> f(
        "Optical port", kFrameManual,
        [](TFrameElement& frame) {
            frame.Params.Add(Param("Address", "Value", 19, e2e::kLocalPort, 6));
            frame.Params.Add(Param("P1", "Value", 19, e2e::kLocalPort, 7));
            frame.Params.Add(Param("P2", "Value", 19, e2e::kLocalPort, 8));
            frame.Params.Add(Param("W5", "Value", 19, e2e::kLocalPort, 9));
        },
        QSize(480, 200));
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    const std::vector<std::string> passwords{"P1-40711", "P2-61522", "W5-83933"};
    auto cell = [&](int param) { return f.Model().CellText(*f.page->FindRow(f.frame->Params[param]->GridRow), 1); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cell(i + 1), passwords[static_cast<size_t>(i)]) << "shown on the page";
    const std::string address = cell(0);
    ASSERT_FALSE(address.empty());

    TempDir dir;
    f.host.chosenFile = dir.file("port.txt");
    f.page->SaveTxtMenuClick();
    const std::string text = Utf16File(f.host.chosenFile);
    EXPECT_NE(text.find("| Address   | " + address + " |\r\n"
                        "| P1        | **       |\r\n"
                        "| P2        | **       |\r\n"
                        "| W5        | **       |\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(FileMode(f.host.chosenFile), 0600u);

    f.host.chosenFile = dir.file("port.xlsx");
    f.page->SaveXlsMenuClick();
    auto cells = xlsx_test::SheetCells(f.host.chosenFile);
    EXPECT_EQ(cells["A5"].text, "P1");
    EXPECT_EQ(cells["B5"].text, "**");
    EXPECT_EQ(cells["B7"].text, "**");
    EXPECT_EQ(FileMode(f.host.chosenFile), 0600u);
    const std::string sheet = xlsx_test::Part(f.host.chosenFile, "xl/worksheets/sheet1.xml") +
                              xlsx_test::Part(f.host.chosenFile, "xl/sharedStrings.xml");

    f.host.chosenFile = dir.file("port.cfg");
    f.page->SaveCfgMenuClick();
    const std::string cfg = ReadWholeFile(f.host.chosenFile);
    EXPECT_EQ(FileMode(f.host.chosenFile), 0600u);
    for (const std::string& password : passwords) {
        EXPECT_EQ(text.find(password), std::string::npos) << password;
        EXPECT_EQ(sheet.find(password), std::string::npos) << password;
        EXPECT_EQ(cfg.find(password), std::string::npos) << password;
        EXPECT_EQ(cfg.find(Hex(password)), std::string::npos) << password;
    }
    // The log of all this names no password either.
    for (const auto& line : f.s.host.Lines())
        for (const std::string& password : passwords) EXPECT_EQ(line.text.find(password), std::string::npos);

    // Loaded into a frame of its own, the CFG gives the passwords back.
    TFrameElement* other = f.s.profile.Frames.Add(std::make_unique<TFrameElement>());
    other->Title = "Copy";
    other->Type = kFrameManual;
    other->Flags = kFrameEnabled;
    TMeterNode* otherNode = AddNode(f.tree, f.meter, kFrameManual, {}, 0, TNodeElement(other), &f.s.profile);
    TUserFrame copy(nullptr, 100);
    copy.SetNode(otherNode);
    copy.LoadCfgMenuClick();
    ASSERT_EQ(other->Params.Count(), 4);
    EXPECT_EQ(other->Params[1]->ValueText, passwords[0]);
    EXPECT_EQ(other->Params[3]->ValueText, passwords[2]);
}

TEST(UserFramePage, AScrollBarOnlyWhereTheRowsOrColumnsDoNotFit) {
    UserPage f;
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    QTest::qWait(20);
    QScrollBar* down = f.page->ValueList->verticalScrollBar();
    QScrollBar* across = f.page->ValueList->horizontalScrollBar();
    EXPECT_FALSE(down->isVisible()) << "every row fits";
    EXPECT_FALSE(across->isVisible()) << "every column fits";
    if (const char* out = std::getenv("ULVET_RENDER_DIR"))
        f.page->grab().save(QString::fromUtf8(out) + "/user_frame_fits.png");
    // Too low for its rows: a vertical bar, and the columns still fit beside it.
    f.page->resize(640, 90);
    QTest::qWait(20);
    EXPECT_TRUE(down->isVisible());
    EXPECT_FALSE(across->isVisible());
    EXPECT_LE(f.page->ValueList->header()->length(), f.page->ValueList->viewport()->width());
    // Too narrow for its texts: a horizontal bar.
    f.page->resize(200, 240);
    QTest::qWait(20);
    EXPECT_TRUE(across->isVisible());
    if (const char* out = std::getenv("ULVET_RENDER_DIR"))
        f.page->grab().save(QString::fromUtf8(out) + "/user_frame_narrow.png");
}

TEST(UserFramePage, EditingACellInPlaceOrInTheStructureEditor) {
    UserPage f;
    f.frame->Params.Add(Param("All types", "Value", 1, e2e::kAllTypes, 2));
    f.page->SetNode(f.node);
    // Before a read the rows have no object: nothing opens.
    f.page->EditCell(f.ListRow("Counter"), 1);
    EXPECT_FALSE(f.page->ValueList->IsEditing());
    ASSERT_TRUE(f.Run(&TUserFrame::Read));

    // A number opens the in-place editor; Enter stores the typed text.
    f.page->ValueList->setFocus();
    f.page->EditCell(f.ListRow("Counter"), 1);
    ASSERT_TRUE(f.page->ValueList->IsEditing());
    auto* editor = f.page->ValueList->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "2024");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits through a queued call
    EXPECT_FALSE(f.page->ValueList->IsEditing());
    EXPECT_EQ(f.Cell("Counter"), "2024");
    // A text that does not parse leaves the row as it was.
    f.page->ValueListNewText(*f.ListRow("Counter"), 1, "many");
    EXPECT_EQ(f.Cell("Counter"), "2024");

    // A structure opens the structure editor on a copy; OK stores its value.
    int opened = 0;
    SetValueEditDialogs(
        [&](QWidget*, const TValueEditRequest& r, const TDLMSDataType& in, TDLMSDataType& out) {
            ++opened;
            EXPECT_EQ(r.Description, "All types");
            EXPECT_TRUE(r.Writable);
            out = in;
            for (TDLMSDataType& item : out.Items)
                if (item.TypeTag == dtUInt8) item.Scalar = 201;
            return kMrOk;
        },
        {});
    const std::string before = f.Cell("All types");
    f.page->EditCell(f.ListRow("All types"), 1);
    SetValueEditDialogs({}, {});
    EXPECT_EQ(opened, 1);
    EXPECT_NE(f.Cell("All types"), before);
    EXPECT_NE(f.Cell("All types").find("201"), std::string::npos) << f.Cell("All types");
    EXPECT_FALSE(f.page->ValueList->IsEditing());

    EXPECT_FALSE(f.Row("All types")->Flags & kParamWriteMarked);

    // The number typed goes to the meter once marked.
    f.Row("Counter")->Flags |= kParamWriteMarked;
    ASSERT_TRUE(f.Run(&TUserFrame::Write));
    EXPECT_EQ(f.s.Stored(e2e::kU16, 2), (e2e::Bytes{0x12, 0x07, 0xE8}));
}

namespace {

struct ChartHost : TestPageHost {
    int charts = 0;
    void ShowChart() override { ++charts; }
};

}  // namespace

TEST(UserFramePage, GraphAsksTheMainWindowForTheChart) {
    TestApp();
    ChartHost host;
    TUserFrame page(nullptr, 100);
    page.ShowGraph();
    EXPECT_EQ(host.charts, 1);
}

TEST(UserFramePage, RowsSharedAcrossColumnsAfterARead) {
    // Three registers, each with its value and its scaler and unit side by
    // side; the voltage a second time in the value column opens a second row.
    frame_test::FramePageOnMeter<TUserFrame> f(
        "Registers", kFrameManual,
        [](TFrameElement& fr) {
            fr.Params.Add(Param("Voltage L1", "Value", 3, e2e::kVoltage, 2));
            fr.Params.Add(Param("Voltage L1", "Scaler and unit", 3, e2e::kVoltage, 3));
            fr.Params.Add(Param("Frequency", "Value", 3, e2e::kFrequency, 2));
            fr.Params.Add(Param("Frequency", "Scaler and unit", 3, e2e::kFrequency, 3));
            fr.Params.Add(Param("Active energy import", "Value", 3, e2e::kActiveImport, 2));
            fr.Params.Add(Param("Active energy import", "Logical name", 3, e2e::kActiveImport, 1));
            fr.Params.Add(Param("Voltage L1", "Value", 3, e2e::kVoltage, 2));
        },
        QSize(720, 200));
    ASSERT_TRUE(f.Run(&TUserFrame::Read));
    TValueListModel& m = f.Model();
    EXPECT_EQ(m.Columns(), (std::vector<std::string>{"Parameter", "Value", "Scaler and unit", "Logical name"}));
    ASSERT_EQ(m.TopLevelCount(), 4);
    const std::vector<std::string> captions{"Voltage L1", "Frequency", "Active energy import", "Voltage L1"};
    for (int r = 0; r < 4; ++r) {
        const TValueRow& row = *m.TopLevel(r);
        EXPECT_EQ(m.CellText(row, 0), captions[static_cast<size_t>(r)]);
        EXPECT_FALSE(m.CellText(row, 1).empty()) << r;
    }
    EXPECT_EQ(m.CellText(*m.TopLevel(0), 1), m.CellText(*m.TopLevel(3), 1));
    EXPECT_FALSE(m.CellText(*m.TopLevel(0), 2).empty());
    EXPECT_EQ(m.CellText(*m.TopLevel(0), 3), "");
    EXPECT_EQ(m.CellText(*m.TopLevel(2), 3), "1-0:1.8.0*255");
    EXPECT_EQ(m.CellText(*m.TopLevel(3), 2), "");
    // Every column shows its texts whole.
    QApplication::processEvents();
    const QFontMetrics metrics(f.page->ValueList->font());
    for (int c = 0; c < m.ColumnCount(); ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_GE(f.page->ValueList->columnWidth(c),
                      metrics.horizontalAdvance(QString::fromStdString(m.CellText(*m.TopLevel(r), c))))
                << r << ", " << c;
    if (const char* out = std::getenv("ULVET_RENDER_DIR")) {
        f.page->grab().save(QString::fromUtf8(out) + "/user_frame_columns.png");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromUtf8(out) + "/user_frame_columns.pdf");
        f.page->Printer = &printer;
        f.page->Print();
        f.page->Printer = nullptr;
    }
}
