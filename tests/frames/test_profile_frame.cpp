// The load-profile page, headless, against the test meter: the selection
// panel, reads through the page's own read worker by date range and by
// record range with the columns chosen in the Columns dialog, the rows in
// the table, the text and spreadsheet reports, the chart of the rows, a CFG
// load, and a read of 10,000 records (rendered when ULVET_RENDER_DIR is set).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <map>

#include "../e2e/E2e_support.h"
#include "Dlg_chart.h"
#include "Dlg_columns.h"
#include "Frame_cfg.h"
#include "Frame_profile.h"
#include "Meter_tree.h"
#include "Model_text.h"
#include "Page_report.h"
#include "Page_factory.h"
#include "Page_test_support.h"
#include "Profile_cells.h"
#include "Profile_columns.h"
#include "Profile_test_util.h"
#include "Qt_test_app.h"
#include "TestHost.h"
#include "Text_codec.h"
#include "Xlsx_reader.h"

using page_test::TestPageHost;
using page_test::WaitFor;
using namespace profile_test;

namespace {

// A load-profile page on a frame node of the test meter (object list with
// the registers' scalers and units read), which is also the node of its
// operations. The frame reads the capture objects, then the buffer.
struct ProfilePage {
    bool app = (TestApp(), true);
    e2e::TcpSession s;
    TestPageHost host;
    TMeterTree tree;
    TFrameElement* frame = nullptr;
    TMeterNode* node = nullptr;
    std::unique_ptr<TProfileFrame> page;

    explicit ProfilePage(uint32_t rows = 1000, QSize size = QSize(900, 400)) : s(Config(rows)) {
        EnsureClasses();
        s.UseManagement();
        e2e::ReadObjectList(s);
        for (const auto& e : s.profile.ObjectList) {
            if (e->GetClassId() != 3) continue;
            TDLMSObject& o = e2e::ObjectOf(*e);
            EXPECT_EQ(e2e::ReadAttributes(s.Dlms(), o, {3})[0], "");
            e->SetScalerUnit(static_cast<int8_t>(o.GetScaler()), static_cast<uint8_t>(o.GetUnit()));
        }
        frame = s.profile.Frames.Add(ProfileFrame());
        TMeterNode* meter = AddNode(tree, nullptr, kNodeMeter, {}, 0, {}, &s.profile);
        node = AddNode(tree, meter, kFrameLoadProfile, {}, 0, TNodeElement(frame), &s.profile);
        page = std::make_unique<TProfileFrame>(nullptr, 100);
        host.receiver.page = page.get();
        page->SetNode(node);
        page->ActiveNode = node;
        page->resize(size);
        page->show();
    }
    ~ProfilePage() { page.reset(); }

    static meter_sim::MeterConfig Config(uint32_t rows) {
        meter_sim::MeterConfig config = e2e::FrozenMeter();
        config.profileRows = rows;
        return config;
    }
    const meter_sim::MeterConfig& Meter() const { return s.meter.config(); }

    TValueListModel& Model() { return page->ValueList->Model(); }
    std::string Cell(int row, int column) { return Model().CellText(*Model().TopLevel(row), column); }

    // The page's Read, through its read worker, to its end message.
    bool Read() {
        const int ends = host.receiver.ends;
        if (page->Read() != 0) return false;
        return WaitFor([&] { return host.receiver.ends == ends + 1; }, 60000);
    }
};

// The status and energy texts of meter row `index`, column c (1..5).
std::string Expected(const meter_sim::MeterConfig& config, uint32_t index, size_t c) {
    const meter_sim::ProfileRow r = meter_sim::LoadProfileRow(config, index);
    switch (c) {
    case 1: return std::to_string(r.status);
    case 2: return std::to_string(r.activeImport) + " W·h";
    case 3: return std::to_string(r.activeExport) + " W·h";
    case 4: return std::to_string(r.reactiveImport) + " var·h";
    default: return std::to_string(r.reactiveExport) + " var·h";
    }
}

// The date of meter row `index` as the clock column starts it.
std::string ExpectedDate(const meter_sim::MeterConfig& config, uint32_t index) {
    const std::string t = meter_sim::FormatLocalTime(meter_sim::LoadProfileRow(config, index).time);
    return t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + " ";
}

// Ticks exactly the rows `keep` of the Columns dialog, as the user clicks
// them, and accepts.
std::function<int(QDialog&)> ChooseColumns(std::vector<int> keep) {
    return [keep](QDialog& d) {
        auto& dialog = static_cast<TColumnsDialog&>(d);
        for (int r = 0; r < static_cast<int>(dialog.Rows().Count()); ++r) {
            const bool wanted = std::find(keep.begin(), keep.end(), r) != keep.end();
            if (dialog.Rows().At(static_cast<size_t>(r)).Checked != wanted) dialog.ToggleRow(r);
        }
        return static_cast<int>(QDialog::Accepted);
    };
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ProfileFrame, ANewPageAndItsSelectionPanel) {
    TestApp();
    TProfileFrame page(nullptr, 100);
    page.show();
    EXPECT_EQ(page.cbSelection->count(), 3);
    EXPECT_EQ(page.cbSelection->itemText(0).toStdString(), "All records");
    EXPECT_EQ(page.cbSelection->itemText(1).toStdString(), "For period");
    EXPECT_EQ(page.cbSelection->itemText(2).toStdString(), "Records");
    EXPECT_EQ(page.ColumnsBtn->text().toStdString(), "Columns");
    EXPECT_EQ(page.cbSelection->currentIndex(), 0);
    EXPECT_FALSE(page.PeriodPanel->isVisible());
    EXPECT_FALSE(page.EntryPanel->isVisible());
    EXPECT_FALSE(page.ColumnsBtn->isEnabled());
    EXPECT_EQ(page.FromEdit->value(), 1);
    EXPECT_EQ(page.ToEdit->value(), 0);
    EXPECT_EQ(page.FromEdit->maximum(), 999999);
    EXPECT_TRUE(page.Flags & kFrameHasCfg);
    // Every picker at the same moment: the period starts empty.
    EXPECT_EQ(page.PeriodDatePickerFrom->date(), QDate::currentDate());
    EXPECT_EQ(page.PeriodDatePickerTo->date(), page.PeriodDatePickerFrom->date());
    EXPECT_EQ(page.PeriodTimePickerTo->time(), page.PeriodTimePickerFrom->time());
    EXPECT_EQ(page.Logic().Selection.From, page.Logic().Selection.To);

    // Each item shows its panel; the controls write the selection.
    const struct {
        int item;
        bool period, entries;
    } cases[] = {{1, true, false}, {2, false, true}, {0, false, false}};
    for (const auto& c : cases) {
        page.cbSelection->setCurrentIndex(c.item);
        EXPECT_EQ(page.PeriodPanel->isVisible(), c.period) << c.item;
        EXPECT_EQ(page.EntryPanel->isVisible(), c.entries) << c.item;
        EXPECT_EQ(page.Logic().Selection.Mode, c.item);
    }
    page.FromEdit->setValue(5);
    page.ToEdit->setValue(7);
    page.PeriodDatePickerFrom->setDate(QDate(2020, 3, 15));
    page.PeriodTimePickerFrom->setTime(QTime(10, 20, 30));
    EXPECT_EQ(page.Logic().Selection.EntryFrom, 5);
    EXPECT_EQ(page.Logic().Selection.EntryTo, 7);
    EXPECT_EQ(page.Logic().Selection.From, (TProfileStamp{2020, 3, 15, 10, 20, 30, 0}));

    // Nothing to choose before a read took the capture objects over.
    int dialogs = 0;
    TestPageHost host;
    host.pageDialogs.Run = [&](QDialog&) { return ++dialogs; };
    page.ColumnsBtnClick();
    EXPECT_EQ(dialogs, 0);
}

TEST(ProfileFrame, TheMakerOfFrameType102) {
    TestApp();
    ClearPageMakers();
    RegisterProfileFramePage();
    const TPageMaker maker = NodePageMaker(kFrameLoadProfile);
    ASSERT_TRUE(maker);
    std::unique_ptr<TBaseFrame> page(maker(nullptr, 80));
    EXPECT_TRUE(dynamic_cast<TProfileFrame*>(page.get()));
    EXPECT_EQ(page->Scale, 80);
    ClearPageMakers();
}

TEST(ProfileFrame, ReadsByDateRangeAndByRecordsWithChosenColumns) {
    ProfilePage f;
    TProfileFrame& p = *f.page;
    // All records: the frame's two rows, then one row per record.
    ASSERT_TRUE(f.Read());
    EXPECT_TRUE(p.ColumnsBtn->isEnabled());
    ASSERT_EQ(f.Model().TopLevelCount(), 2 + 1000);
    ASSERT_EQ(f.Model().ColumnCount(), 2 + 6);  // Parameter, Value, six columns
    EXPECT_EQ(f.Model().Columns()[4], "1-0:1.8.0*255, 3, 2");
    EXPECT_EQ(f.Cell(2, 0), "1");
    EXPECT_EQ(f.Cell(2, 2).substr(0, 11), ExpectedDate(f.Meter(), 0));
    EXPECT_EQ(f.Cell(1001, 4), Expected(f.Meter(), 999, 2));

    // For period, 2 January 10:00 to 12:15 (rows 136 to 145), the status and
    // the active import chosen in the Columns dialog.
    f.host.pageDialogs.Run = ChooseColumns({1, 2});
    p.ColumnsBtnClick();
    EXPECT_EQ(p.Logic().ColumnSelection, [] {
        TColumnBits b(6);
        b.Set(1, true);
        b.Set(2, true);
        return b;
    }());
    p.cbSelection->setCurrentIndex(1);
    p.PeriodDatePickerFrom->setDate(QDate(2024, 1, 2));
    p.PeriodTimePickerFrom->setTime(QTime(10, 0, 0));
    p.PeriodDatePickerTo->setDate(QDate(2024, 1, 2));
    p.PeriodTimePickerTo->setTime(QTime(12, 15, 0));
    ASSERT_TRUE(f.Read());
    ASSERT_EQ(f.Model().TopLevelCount(), 2 + 10);
    ASSERT_EQ(f.Model().Columns(),
              (std::vector<std::string>{"Parameter", "Value", "0-0:96.10.1*255, 1, 2", "1-0:1.8.0*255, 3, 2"}));
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(f.Cell(2 + k, 0), std::to_string(k + 1));
        EXPECT_EQ(f.Cell(2 + k, 2), Expected(f.Meter(), 136 + k, 1));
        EXPECT_EQ(f.Cell(2 + k, 3), Expected(f.Meter(), 136 + k, 2));
    }

    // Records 5 to 7, the status and the active export (the reply holds
    // columns 2 to 4; the one between is skipped).
    f.host.pageDialogs.Run = ChooseColumns({1, 3});
    p.ColumnsBtnClick();
    p.cbSelection->setCurrentIndex(2);
    p.FromEdit->setValue(5);
    p.ToEdit->setValue(7);
    ASSERT_TRUE(f.Read());
    ASSERT_EQ(f.Model().TopLevelCount(), 2 + 3);
    ASSERT_EQ(f.Model().ColumnCount(), 4);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(f.Cell(2 + k, 2), Expected(f.Meter(), 4 + k, 1));
        EXPECT_EQ(f.Cell(2 + k, 3), Expected(f.Meter(), 4 + k, 3));
    }

    // A number typed in counts.
    p.ToEdit->setFocus();
    p.ToEdit->selectAll();
    QTest::keyClicks(p.ToEdit, "6");
    ASSERT_TRUE(f.Read());
    EXPECT_EQ(f.Model().TopLevelCount(), 2 + 2);
    EXPECT_EQ(p.Logic().EntryTo, 6u);
}

TEST(ProfileFrame, ReportsAndChartOfARead) {
    DeviceScope device({{"1-0:1.8.0*255", 3, "Active energy import"}});
    ProfilePage f(50);
    f.s.profile.DeviceID = DeviceScope::kDevice;
    TProfileFrame& p = *f.page;
    p.cbSelection->setCurrentIndex(2);
    p.FromEdit->setValue(1);
    p.ToEdit->setValue(3);
    ASSERT_TRUE(f.Read());
    TempDir dir;

    // The text report: caption, the legend of the named column, the table.
    const std::string txt = dir.path() + "/profile.txt";
    p.SaveTxt(txt);
    const std::string bytes = ReadFile(txt);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    std::u16string wide((bytes.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 + 2 * i]) | (static_cast<uint8_t>(bytes[3 + 2 * i]) << 8));
    auto has = [&wide](const std::string& t) { return wide.find(textcodec::Utf8ToUtf16(t)) != std::u16string::npos; };
    EXPECT_EQ(wide.substr(0, 14), textcodec::Utf8ToUtf16("Load profile:\r"));
    EXPECT_TRUE(has("1-0:1.8.0*255, 3, 2 - Active energy import"));
    EXPECT_TRUE(has("| " + Expected(f.Meter(), 2, 2) + " "));

    // The spreadsheet report: legend in row 3, header in row 5, records from row 8.
    const std::string xls = dir.path() + "/profile.xlsx";
    p.SaveXls(xls);
    const auto cells = xlsx_test::SheetCells(xls);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.at("A1").text, "Load profile:");
    EXPECT_EQ(cells.at("B3").text, "Active energy import");
    EXPECT_EQ(cells.at("A5").text, "Parameter");
    EXPECT_EQ(cells.at("A8").text, "1");
    // The energy is a number with its unit in its number format.
    const std::string energy = Expected(f.Meter(), 2, 2);
    const auto number = XlsNumberOf(energy, GetDecimalSeparator());
    ASSERT_TRUE(number.has_value()) << energy;
    EXPECT_EQ(cells.at("E10").type, "") << "a number cell";
    EXPECT_EQ(QString::fromStdString(cells.at("E10").text).toDouble(), number->Value);
    EXPECT_EQ(xlsx_test::StyleOf(xls, cells.at("E10").style).numberFormat,
              number->Format.substr(0, number->Format.find(' ')) + " \"W·h\"");

    // The chart: one curve per column, one point per record.
    struct ChartHost : TestPageHost {
        int charts = 0;
        void ShowChart() override { ++charts; }
    };
    {
        ChartHost chartHost;
        p.ShowGraph();
        EXPECT_EQ(chartHost.charts, 1);
    }
    SetPageHost(&f.host);
    size_t curves = 0, points = 0;
    std::string title;
    // The window is modal: it is looked at and closed from its own event loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!gChartForm || !gChartForm->isVisible()) return;
        curves = gChartForm->ChartData().Series().size();
        points = curves ? gChartForm->ChartData().Series()[2].Y.size() : 0;
        title = gChartForm->ChartData().Title();
        if (curves > 2) {
            EXPECT_EQ(gChartForm->ChartData().Series()[2].Labels[1], Expected(f.Meter(), 1, 2));
        }
        gChartForm->reject();
    });
    closer.start(10);
    // As the main window's Graph command shows it for the page's node.
    ShowChartWindow(&p, p.Scale, f.node->Data.Profile, f.node->Data.FrameElement(), p.Caption(), true);
    closer.stop();
    EXPECT_EQ(curves, 6u);
    EXPECT_EQ(points, 3u);
    EXPECT_EQ(title, "Load profile");
}

TEST(ProfileFrame, NoChartWhileAReadRunsAndACfgLoadResetsTheSelection) {
    ProfilePage f(200);
    TProfileFrame& p = *f.page;
    struct ChartHost : TestPageHost {
        int charts = 0;
        void ShowChart() override { ++charts; }
    } chartHost;
    chartHost.receiver.page = &p;
    // While the read runs, Graph does nothing.
    ASSERT_EQ(p.Read(), 0);
    p.ShowGraph();
    EXPECT_EQ(chartHost.charts, 0);
    ASSERT_TRUE(WaitFor([&] { return chartHost.receiver.ends == 1; }, 60000));
    ASSERT_EQ(f.Model().TopLevelCount(), 2 + 200);

    // Saved with its records; loaded back: the records come from the loaded
    // buffer and the selection returns to all records, 1 to 0, no choice.
    TempDir dir;
    const std::string cfg = dir.path() + "/profile.cfg";
    p.SaveCfg(cfg);
    // The file names each record cell's column as the table does.
    EXPECT_NE(ReadFile(cfg).find("ColumnTitle=\"1-0:1.8.0*255, 3, 2\""), std::string::npos);
    p.cbSelection->setCurrentIndex(2);
    p.FromEdit->setValue(4);
    p.ToEdit->setValue(9);
    p.LoadCfg(cfg);
    EXPECT_EQ(p.cbSelection->currentIndex(), 0);
    EXPECT_FALSE(p.EntryPanel->isVisible());
    EXPECT_EQ(p.FromEdit->value(), 1);
    EXPECT_EQ(p.ToEdit->value(), 0);
    EXPECT_TRUE(p.Logic().ColumnSelection.Empty());
    ASSERT_EQ(f.Model().TopLevelCount(), 2 + 200);
    EXPECT_EQ(f.Cell(201, 4), Expected(f.Meter(), 199, 2));
}

TEST(ProfileFrame, ACfgRoundTripKeepsEachValueUnderItsColumn) {
    // Read for a period and by records with only some columns chosen, saved
    // and loaded back: every value the read showed stays under its column
    // (with its unit); the columns the read did not ask for stay empty.
    ProfilePage f(200);
    TProfileFrame& p = *f.page;
    struct Case {
        const char* what;
        std::vector<int> columns;  // chosen in the Columns dialog
        int selection;
    } cases[] = {
        {"for period", {1, 2}, 1},
        {"records", {1, 3}, 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // A read takes the capture objects over; then the user chooses.
        p.cbSelection->setCurrentIndex(0);
        ASSERT_TRUE(f.Read()) << c.what;
        f.host.pageDialogs.Run = ChooseColumns(c.columns);
        p.ColumnsBtnClick();
        p.cbSelection->setCurrentIndex(c.selection);
        p.PeriodDatePickerFrom->setDate(QDate(2024, 1, 2));
        p.PeriodTimePickerFrom->setTime(QTime(10, 0, 0));
        p.PeriodDatePickerTo->setDate(QDate(2024, 1, 2));
        p.PeriodTimePickerTo->setTime(QTime(12, 15, 0));
        p.FromEdit->setValue(5);
        p.ToEdit->setValue(7);
        ASSERT_TRUE(f.Read()) << c.what;
        // The table as shown: text by record and column title.
        auto table = [&f] {
            std::map<std::pair<std::string, std::string>, std::string> t;
            const TValueListModel& m = f.Model();
            for (int r = 2; r < m.TopLevelCount(); ++r)
                for (int col = 2; col < m.ColumnCount(); ++col)
                    t[{f.Cell(r, 0), m.Columns()[static_cast<size_t>(col)]}] = f.Cell(r, col);
            return t;
        };
        const auto before = table();
        ASSERT_EQ(f.Model().ColumnCount(), 2 + 2) << c.what;
        const std::string cfg = dir.path() + "/profile.cfg";
        p.SaveCfg(cfg);
        // The same read as the earlier build saved it: each record with the
        // values the read brought only, and the record cells naming their
        // columns.
        const std::string earlier = dir.path() + "/earlier.cfg";
        {
            TProfilePage::TDecodedBuffer decoded(p.Logic());
            TProfilePage::TRecordCells cells(p.Logic());
            ASSERT_TRUE(SaveFrameCfg(p.Logic(), earlier)) << c.what;
        }
        for (const std::string& file : {cfg, earlier}) {
            const std::string what = std::string(c.what) + (file == earlier ? ", earlier build" : "");
            p.cbSelection->setCurrentIndex(0);
            f.s.host.Clear();
            p.LoadCfg(file);
            EXPECT_FALSE(f.s.host.Logged("error")) << what;
            ASSERT_EQ(f.Model().ColumnCount(), 2 + 6) << what << ": every column after a load";
            const auto after = table();
            for (const auto& [key, text] : before) {
                ASSERT_TRUE(after.count(key)) << what << ": record " << key.first << ", " << key.second;
                EXPECT_EQ(after.at(key), text) << what << ": record " << key.first << ", " << key.second;
            }
            // The clock's column was not asked for: empty, not some other value.
            EXPECT_EQ(f.Model().Columns()[2], "0-0:1.0.0*255, 8, 2");
            EXPECT_EQ(f.Cell(2, 2), TDLMSDataType::Make(dtNullData).ToText()) << what;
            if (const char* out = std::getenv("ULVET_RENDER_DIR"))
                p.grab().save(QString::fromUtf8(out) + "/profile_cfg_loaded_" + QString::number(c.selection) +
                              (file == earlier ? "_earlier" : "") + ".png");
        }
    }
}

TEST(ProfileFrame, ARecordsReadWithoutTheCaptureObjectsRowSaysSo) {
    ProfilePage f(20);
    // The frame reads the buffer only.
    f.frame->Params.erase(f.frame->Params.begin());
    f.page->SetNode(f.node);
    f.s.host.Clear();
    ASSERT_TRUE(f.Read());
    EXPECT_EQ(f.Model().TopLevelCount(), 1) << "no records";
    bool said = false;
    for (const auto& l : f.s.host.Lines())
        said = said || (l.colour == clError &&
                        l.text == "No records: the frame reads no capture_objects (attribute 3) of the profile: "
                                  "1-0:99.1.0*255");
    EXPECT_TRUE(said);
    if (const char* out = std::getenv("ULVET_RENDER_DIR"))
        f.page->grab().save(QString::fromUtf8(out) + "/profile_no_capture_objects.png");
}

TEST(ProfileFrame, TheTableShowsTheTextsOfTheRecordCells) {
    // The table formats a cell when it is shown, from the bytes the page
    // keeps; what it shows is what the record cell the rules make from the
    // decoded buffer holds: the value through its column's class, scaled with
    // the object list's scaler and unit, with the page's description.
    ProfilePage f(40);
    ASSERT_TRUE(f.Read());
    TProfileFrame& p = *f.page;
    TDLMSObject* capture = Row(*f.frame, 3)->Object.get();
    ASSERT_NE(capture, nullptr);
    std::vector<TDLMSDataType> definitions = AttributeAs<TDLMSDataType>(capture->GetAttributeValue(3))->Items;
    TProfilePage::TDecodedBuffer decoded(p.Logic());
    ASSERT_NE(p.Logic().KeptBufferObject(), nullptr);
    TDLMSDataType& buffer = *AttributeAs<TDLMSDataType>(p.Logic().KeptBufferObject()->GetAttributeValue(2));
    ASSERT_EQ(buffer.Items.size(), 40u);
    TColumnBits every(definitions.size(), true);
    TRecordLayout layout;
    layout.Definitions = &definitions;
    layout.ReadColumns = &every;
    TParamList cells;
    MakeRecordCells(buffer, layout, &f.s.profile.ObjectList,
                    [&](TParamElement& cell, std::string& text) { p.Logic().StoreValue(&cell, text); }, cells);
    ASSERT_EQ(cells.size(), 40u * 6);
    const std::vector<std::string> titles = ShownColumnTitles(definitions, ShownColumns(layout));
    const std::vector<std::string>& columns = f.Model().Columns();
    QAbstractItemModel& model = f.Model();
    for (const auto& cell : cells) {
        const int row = 2 + cell->CellRecord;
        const auto at = std::find(columns.begin(), columns.end(), titles.at(static_cast<size_t>(cell->CellColumn)));
        ASSERT_NE(at, columns.end());
        const int column = static_cast<int>(at - columns.begin());
        EXPECT_EQ(model.index(row, column).data().toString().toStdString(), cell->ValueText) << row << "," << column;
        EXPECT_EQ(model.index(row, 0).data().toString().toStdString(), cell->Title);
    }
    // Among them the energies with their units and the clock's date.
    EXPECT_EQ(f.Cell(41, 4), Expected(f.Meter(), 39, 2));
    EXPECT_EQ(f.Cell(2, 2).substr(0, 11), ExpectedDate(f.Meter(), 0));
}

TEST(ProfileFrame, TenThousandRecords) {
    ProfilePage f(10000, QSize(1100, 560));
    ASSERT_TRUE(f.Read());
    ASSERT_EQ(f.Model().TopLevelCount(), 2 + 10000);
    EXPECT_EQ(f.Cell(10001, 0), "10000");
    EXPECT_EQ(f.Cell(10001, 4), Expected(f.Meter(), 9999, 2));
    // Every column is wide enough for its title and texts.
    QTreeView* view = f.page->ValueList;
    const QFontMetrics metrics(view->font());
    for (int c = 0; c < f.Model().ColumnCount(); ++c) {
        const int title = metrics.horizontalAdvance(QString::fromStdString(f.Model().Columns()[c]));
        EXPECT_GE(view->columnWidth(c), title) << c;
        EXPECT_GE(view->columnWidth(c), metrics.horizontalAdvance(QString::fromStdString(f.Cell(10001, c)))) << c;
    }
    if (const char* out = std::getenv("ULVET_RENDER_DIR")) {
        f.page->ValueList->scrollToBottom();
        QTest::qWait(50);
        f.page->grab().save(QString::fromUtf8(out) + "/profile_page_10000.png");
        f.page->cbSelection->setCurrentIndex(1);
        f.page->grab().save(QString::fromUtf8(out) + "/profile_page_period.png");
        f.page->cbSelection->setCurrentIndex(2);
        f.page->grab().save(QString::fromUtf8(out) + "/profile_page_records.png");
    }
}
