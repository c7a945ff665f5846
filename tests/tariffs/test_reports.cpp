// The text report (golden files, UTF-16LE with a byte-order mark and CR LF)
// and the spreadsheet report's layout of the three tariff editors.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"
#include "Tariff_test_support.h"
#include "Tariff_text_report.h"
#include "Tariff_xls_layout.h"
#include "TestHost.h"
#include "Text_codec.h"
#include "../frames/Xlsx_reader.h"

namespace {

using namespace tariff_test;
namespace TK = TariffKind;

const char* const kScript = "<0,0,10,0,100,255>";

// Builds a day profile with the given id and one switch point per (time, selector) pair, kept in
// the order given; the selector is the tariff the point switches to, and every point carries
// kScript.
TDLMSDataType Profile(int dayId, const std::vector<std::pair<const char*, int>>& actions) {
    TDayProfileStruct p(dayId, TDayScheduleArray());
    for (const auto& [time, selector] : actions) p.GetDaySchedule().push_back(TDayProfileActionStruct(time, kScript, selector));
    return p;
}

// Season and week names as each family writes them.
std::string SeasonName(TFamily f, int i) {
    // Tiben names a season by its index alone ("1" for i = 1); Ulvet counts from one behind "S0"
    // ("S01" for i = 0); Morvask pads "se" and the index with spaces, so i = 0 gives "se0" plus
    // three spaces and i = 10 gives "se10" plus two, six characters either way.
    if (f == TFamily::Tiben) return std::to_string(i);
    if (f == TFamily::Ulvet) return "S0" + std::to_string(i + 1);
    return "se" + std::to_string(i) + std::string(i < 10 ? 3 : 2, ' ');
}
// Same scheme for weeks: "0" on Tiben, "W01" for i = 0 on Ulvet, and "week0 " with one trailing
// space on Morvask.
std::string WeekName(TFamily f, int i) {
    if (f == TFamily::Tiben) return std::to_string(i);
    if (f == TFamily::Ulvet) return "W0" + std::to_string(i + 1);
    return "week" + std::to_string(i) + " ";
}

// A calendar as a meter might hold it: two seasons, two weeks and two day
// profiles active; one season, one week and three profiles passive; two
// special days. The value list as the page shows it.
struct Scenario {
    // Fills every calendar and special-days value of the page first, binds them, then builds the
    // value list the reports print above the schedule tables.
    explicit Scenario(TFamily family) : page(family) {
        const TFamily f = family;
        const int selectorBase = f == TFamily::Morvask ? 0 : 1;  // Morvask counts tariffs from 0
        page.Value(TK::ActiveName).Bytes = {'A', 'C', 'T', 'I', 'V', 'E'};
        page.Value(TK::ActiveSeasons).Items = {
            TSeasonProfileStruct(SeasonName(f, 0), "01.01.xxxx 00:00", WeekName(f, 0)),
            TSeasonProfileStruct(SeasonName(f, 1), "01.04.xxxx 00:00", WeekName(f, 1))};
        // Each week lists seven day ids, one per weekday from Monday: week 0 runs day 0 from
        // Monday to Friday and day 1 on Saturday and Sunday; week 1 runs day 1 all week.
        page.Value(TK::ActiveWeeks).Items = {TWeekProfileStruct(WeekName(f, 0), {0, 0, 0, 0, 0, 1, 1}),
                                             TWeekProfileStruct(WeekName(f, 1), {1, 1, 1, 1, 1, 1, 1})};
        // Every selector is an offset from selectorBase, so one schedule gives the same tariffs on
        // all three families; day profile 1's single point uses offset 4 on Ulvet and 2 elsewhere.
        page.Value(TK::ActiveDays).Items = {
            Profile(0, {{"00:00", selectorBase}, {"07:00", selectorBase + 1}, {"23:00", selectorBase}}),
            Profile(1, {{"00:00", selectorBase + (f == TFamily::Ulvet ? 4 : 2)}})};
        page.Value(TK::PassiveName).Bytes = {'N', 'E', 'X', 'T'};
        page.Value(TK::PassiveSeasons).Items = {TSeasonProfileStruct(SeasonName(f, 0), "15.03.xxxx 00:00", WeekName(f, 0))};
        // The passive week runs day 0 Monday to Thursday, day 2 on Friday and Saturday and day 1
        // on Sunday, so all three passive day profiles are used.
        page.Value(TK::PassiveWeeks).Items = {TWeekProfileStruct(WeekName(f, 0), {0, 0, 0, 0, 2, 2, 1})};
        page.Value(TK::PassiveDays).Items = {
            Profile(0, {{"00:00", selectorBase}}), Profile(1, {{"00:00", selectorBase + 1}}),
            Profile(2, {{"00:00", selectorBase}, {"06:30", selectorBase + 2}, {"12:00", selectorBase + 1},
                        {"18:00", selectorBase + 2}, {"22:00", selectorBase}})};
        // Entries are index, date and day id; the first date has a wildcard year, the second a
        // fixed one.
        page.Value(TK::SpecialDays).Items = {TSpecDayEntryStruct(0, "01.01.xxxx", 1),
                                             TSpecDayEntryStruct(1, "25.12.2030", 2)};
        // Bind runs only after every value is set, so the editor is built from the complete lists.
        page.Bind();
        values.Captions = {"Parameter", "*"};
        values.Rows = {{"Meter type", f == TFamily::Morvask ? "Morvask1" : "QEL-MVK10000001"},
                       {"Meter number", "0000000012345678"},
                       {"Current time", "15.03.2024 Fr 10:20:30"},
                       {"Current tariff", " 2 "},
                       {"", ""},
                       {"Write tariff schedule", ""},
                       {"Activate date of passive calendar", "01.05.2024 xx 00:00:00"}};
        // Tiben's value list has seven rows, the other families nine;
        // GoldenFilesOfTheThreeFamilies expects one progress call per row, so 7 or 9 calls.
        if (f != TFamily::Tiben) {
            values.Rows.push_back({"", ""});
            values.Rows.push_back({"Activate now of passive calendar", ""});
        }
    }
    TPage page;
    TValueListSnapshot values;
};

// Golden files live under the source tree, so an update rewrites the checked-in file itself.
std::string GoldenPath(const std::string& name) { return std::string(ULVET_SOURCE_DIR) + "/tests/tariffs/golden/" + name; }

// Binary mode keeps the UTF-16 bytes and CR LF as they are; a file that cannot be opened yields an
// empty string, which AFileThatCannotBeWrittenIsLogged relies on.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares with the golden file; ULVET_UPDATE_GOLDEN=1 writes it instead.
void CheckGolden(const std::string& name, const std::string& bytes) {
    const std::string path = GoldenPath(name);
    // Any value of the variable, even "0", rewrites the file; the comparison is then skipped, so
    // that run passes whatever the bytes are.
    if (std::getenv("ULVET_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    EXPECT_EQ(ReadFile(path), bytes) << "differs from " << path << " (ULVET_UPDATE_GOLDEN=1 rewrites it)";
}

std::vector<std::string> Utf8Lines(const std::vector<std::u16string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        std::u32string wide(l.begin(), l.end());
        out.push_back(textcodec::EncodeUtf8(wide));
    }
    return out;
}

TEST(TariffTextReport, GoldenFilesOfTheThreeFamilies) {
    TempDir dir;
    for (TFamily family : {TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask}) {
        SCOPED_TRACE(FamilyGroup(family));
        Scenario s(family);
        s.page.editor.ShowSchedule(1);
        std::vector<int> progress;
        const std::string file = dir.file("report.txt");
        ASSERT_TRUE(SaveTariffTextReport(s.page.editor, "Tariff schedule", s.values, file,
                                         [&](int position) { progress.push_back(position); }));
        const std::string bytes = ReadFile(file);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // Masking with 0777 keeps only the permission bits, so file type bits in st_mode do not
        // affect the check.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only, like every report";
        // At least four bytes must exist before the BOM and the final UTF-16LE "\r\n" ("\r\0\n\0")
        // are cut out.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
        CheckGolden(std::string(FamilyGroup(family)) + "_report.txt", bytes);
        // The report leaves the page on the active schedule and writes no name back.
        EXPECT_EQ(s.page.editor.ScheduleType.Index, 0);
        EXPECT_EQ(s.page.Value(TK::PassiveName).Bytes, (TBytes{'N', 'E', 'X', 'T'}));
        EXPECT_EQ(progress.size(), s.values.Rows.size());
        // The progress callback starts at position 0 and is called once per value-list row.
        EXPECT_EQ(progress.front(), 0);
    }
}

// A value list with captions and no rows still prints its frame: each column is its caption plus
// one space either side, so "Parameter" gives 11 dashes and the empty caption 2.
TEST(TariffTextReport, ValueListWithoutRows) {
    TTariffEditor e(TFamily::Tiben);
    TValueListSnapshot values;
    values.Captions = {"Parameter", ""};
    const std::vector<std::string> lines = Utf8Lines(BuildTariffTextReport(e, "Page", values));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Page");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "+-----------+--+");
    EXPECT_EQ(lines[3], "| Parameter |  |");
    EXPECT_EQ(lines[4], "+===========+==+");
    EXPECT_EQ(lines[5], "+-----------+--+");
    // Nothing used: the seasons and weeks tables hold their caption rows, the
    // day table D1 with switch row 1.
    EXPECT_EQ(lines[11], "+-----+-------+-----+   +-----+-----+-----+-----+-----+-----+-----+-----+");
    EXPECT_EQ(lines[12], "| S\u2116  | DD:MM | W\u2116  |   | W\u2116  | Mo  | Tu  | We  | Th  | Fr  | Sa  | Su  |");
    EXPECT_EQ(lines[14], "+-----+-------+-----+   +-----+-----+-----+-----+-----+-----+-----+-----+");
    EXPECT_EQ(lines[17], "+-------------+");
    EXPECT_EQ(lines[18], "| D1          |");
    EXPECT_EQ(lines[22], "| --:-- | --- |");
    EXPECT_EQ(lines[23], "+-------+-----+");
}

// The widest used row over the printed profiles decides; profiles before the
// last used one are printed whether used or not.
TEST(TariffTextReport, DayTableExtent) {
    TPage p(TFamily::Tiben);
    std::vector<std::pair<const char*, int>> five, six;
    const char* times[] = {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"};
    for (int k = 0; k < 6; ++k) {
        // Selector 1 shows as T1 and selector 2 as T2 on Tiben, as the expected rows at top + 6
        // and top + 11 confirm.
        six.push_back({times[k], 1});
        if (k < 5) five.push_back({times[k], 2});
    }
    p.Value(TK::ActiveDays).Items = {Profile(0, six), Profile(2, five)};
    p.Bind();
    const std::vector<std::string> lines = Utf8Lines(BuildTariffTextReport(p.editor, "P", TValueListSnapshot{}));
    size_t top = 0;
    while (top < lines.size() && lines[top] != "Days:") ++top;
    ASSERT_LT(top + 12, lines.size());
    EXPECT_EQ(lines[top + 1], "+-------------+-------------+-------------+");
    EXPECT_EQ(lines[top + 2], "| D1          | D2          | D3          |");
    EXPECT_EQ(lines[top + 6], "| 00:00 | T1  | --:-- | --- | 00:00 | T2  |");
    EXPECT_EQ(lines[top + 11], "| 20:00 | T1  | --:-- | --- | --:-- | --- |");
    EXPECT_EQ(lines[top + 12], "+-------+-----+-------+-----+-------+-----+");
}

// On Ulvet the weekdays table starts with D2 then D4, so it takes twelve of the 24 profiles; each
// column is 19 characters wide, giving a rule of 1 + 12 * 19 characters.
TEST(TariffTextReport, AllTwentyFourProfilesUsed) {
    TPage p(TFamily::Ulvet);
    std::vector<TDLMSDataType> profiles;
    for (int id = 0; id < 24; ++id) profiles.push_back(Profile(id, {{"00:00", 1}}));
    p.Value(TK::ActiveDays).Items = profiles;
    p.Bind();
    const std::vector<std::string> lines = Utf8Lines(BuildTariffTextReport(p.editor, "P", TValueListSnapshot{}));
    size_t top = 0;
    while (top < lines.size() && lines[top] != "Weekdays:") ++top;
    ASSERT_LT(top + 7, lines.size());
    EXPECT_EQ(lines[top + 1].size(), 1 + 12 * 19u);
    EXPECT_EQ(lines[top + 2].substr(0, 39), "| D2               | D4               |");
    // Selector 1 is shown on Ulvet as the letter A, padded to the wide column.
    EXPECT_EQ(lines[top + 6].substr(0, 20), "| 00:00 | A        |");
}

// The target lies in a directory that does not exist: the save returns false, logs exactly one red
// line carrying the system's error text and leaves no file behind.
TEST(TariffTextReport, AFileThatCannotBeWrittenIsLogged) {
    TestHost host;
    ScopedHost installed(host);
    TempDir dir;
    TTariffEditor e(TFamily::Morvask);
    const std::string file = dir.file("missing/report.txt");
    EXPECT_FALSE(SaveTariffTextReport(e, "P", TValueListSnapshot{}, file));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].colour, clError);
    EXPECT_NE(host.Lines()[0].text.find("No such file or directory"), std::string::npos);
    EXPECT_TRUE(ReadFile(file).empty());
}

// One line per operation, each ending in a newline; this text is what the layout golden files
// hold.
std::string Dump(const std::vector<TXlsOp>& ops) {
    std::string s;
    for (const TXlsOp& op : ops) s += op.ToString() + "\n";
    return s;
}

TEST(TariffXlsLayout, GoldenLayoutsOfTheThreeFamilies) {
    for (TFamily family : {TFamily::Tiben, TFamily::Ulvet, TFamily::Morvask}) {
        Scenario s(family);
        s.page.editor.ShowSchedule(1);
        const std::vector<TXlsOp> ops = BuildTariffXlsLayout(s.page.editor, "Tariff schedule", s.values);
        CheckGolden(std::string(FamilyGroup(family)) + "_layout.txt", Dump(ops));
        EXPECT_EQ(s.page.editor.ScheduleType.Index, 0);
        // Every layout starts by selecting all cells and ends by fitting the column widths.
        EXPECT_EQ(ops.front().ToString(), "Cells.Select()");
        EXPECT_EQ(ops.back().ToString(), "Selection.EntireColumn.AutoFit()");
    }
}

// What a writer receives: the operations in order through TExcelReport's calls.
struct TRecordingWriter {
    std::vector<std::string> calls;
    void SetValue(const std::string& a, const std::string& t) { calls.push_back("SetValue " + a + " " + t); }
    void SetProperty(const std::string& a, const std::string& p, const std::string& t) {
        calls.push_back("SetProperty " + a + " " + p + " " + t);
    }
    void SetNumber(const std::string& a, double v, const std::string& t) {
        calls.push_back("SetNumber " + a + " " + std::to_string(v) + " " + t);
    }
    void SetSubProperty(const std::string& a, const std::string& o, const std::string& p, const std::string& t) {
        calls.push_back("SetSubProperty " + a + " " + o + " " + p + " " + t);
    }
    void SetSubPropertyBool(const std::string& a, const std::string& o, const std::string& p, bool f) {
        calls.push_back("SetSubPropertyBool " + a + " " + o + " " + p + (f ? " 1" : " 0"));
    }
    void SetSubPropertyInt(const std::string& a, const std::string& o, const std::string& p, int v) {
        calls.push_back("SetSubPropertyInt " + a + " " + o + " " + p + " " + std::to_string(v));
    }
    void SetIndexedSubPropertyInt(const std::string& a, const std::string& o, int i, const std::string& p, int v) {
        calls.push_back("SetIndexedSubPropertyInt " + a + " " + o + " " + std::to_string(i) + " " + p + " " + std::to_string(v));
    }
    void CallMethod(const std::string& a, const std::string& m) { calls.push_back("CallMethod " + a + " " + m); }
    void CallSubMethod(const std::string& a, const std::string& o, const std::string& m) {
        calls.push_back("CallSubMethod " + a + " " + o + " " + m);
    }
    void CallSubSubMethod(const std::string& a, const std::string& o, const std::string& s, const std::string& m) {
        calls.push_back("CallSubSubMethod " + a + " " + o + " " + s + " " + m);
    }
};

TEST(TariffXlsLayout, EmptyPageAndTheReplay) {
    TTariffEditor e(TFamily::Tiben);
    TValueListSnapshot values;
    // The caption " Parameter " is expected in A3 as "Parameter", so captions are trimmed in the
    // layout.
    values.Captions = {" Parameter ", "*"};
    const std::vector<TXlsOp> ops = BuildTariffXlsLayout(e, "Page", values);
    const std::string dump = Dump(ops);
    EXPECT_NE(dump.find("A3 := Parameter\nB3 := *\n3:3.Font.Bold := true\n"), std::string::npos);
    EXPECT_NE(dump.find("A3:B3.Borders(8).LineStyle := 1\n"), std::string::npos);
    // The first block starts in row 5; nothing used: the caption rows in 9,
    // an empty row 10, the days caption in row 11 and D1 with one switch row.
    EXPECT_NE(dump.find("A5 := Schedule:\nB5 := Active\nA5:B5.Font.Bold := true\n"), std::string::npos);
    EXPECT_NE(dump.find("A9:C9.Borders(11).LineStyle := 1\n"), std::string::npos);
    EXPECT_NE(dump.find("A11 := Days:\nA11.Font.Bold := true\nA12 := D1\nA12:B12.Merge()\nA13 := hh:mm\nB13 := T\u2116\n"
                        "A14 := --:--\nB14 := ---\nA12:B13.Font.Bold := true\nA12:B14.Borders(8).LineStyle := 1\n"),
              std::string::npos);

    TRecordingWriter writer;
    ReplayXlsOps(ops, writer);
    // Replaying gives exactly one writer call per operation, in the operations' order.
    ASSERT_EQ(writer.calls.size(), ops.size());
    EXPECT_EQ(writer.calls[0], "CallSubMethod  Cells Select");
    EXPECT_EQ(writer.calls[1], "SetSubPropertyInt  Selection HorizontalAlignment -4131");
    EXPECT_EQ(writer.calls[2], "SetSubProperty  Selection NumberFormat @");
    EXPECT_EQ(writer.calls[3], "SetValue A1 Page");
    EXPECT_EQ(writer.calls[4], "SetSubPropertyInt A1 Font Size 12");
    EXPECT_EQ(writer.calls.back(), "CallSubSubMethod  Selection EntireColumn AutoFit");
}

// In the workbook the parameter table's values that are numbers are number
// cells; the meter number (leading zeros), dates and the schedule grids'
// entries stay texts.
TEST(TariffXlsLayout, ValuesThatAreNumbersAreNumberCells) {
    Scenario s(TFamily::Tiben);
    TExcelReport report;
    ReplayXlsOps(BuildTariffXlsLayout(s.page.editor, "Tariff schedule", s.values), report);
    // Cells are keyed by zero-based {row, column}: the value list starts in row 4, so "Current
    // tariff" (the fourth row) lands in row 7, and its text " 2 " becomes the number 2.
    const TXlsCell& tariff = report.Cells.at({6, 1});  // B7
    EXPECT_EQ(tariff.Type, TXlsCell::NumberCell);
    EXPECT_EQ(tariff.Value, 2);
    EXPECT_EQ(tariff.Style.NumberFormat, "0");
    EXPECT_EQ(tariff.Style.Border[3], 1);  // still ruled
    // {4, 1} is the meter number in B5 and {5, 1} the time in B6; {16, 1} is B17, the first
    // season's date, checked below as text "01.01".
    for (std::pair<int, int> text : {std::pair{4, 1}, {5, 1}, {16, 1}, {16, 5}, {17, 0}})
        EXPECT_EQ(report.Cells.at(text).Type, TXlsCell::TextCell) << report.Cells.at(text).Text;
    EXPECT_EQ(report.Cells.at({4, 1}).Text, "0000000012345678");

    // The saved workbook, read back.
    TestHost host;
    ScopedHost installed(host);
    TempDir dir;
    const std::string file = dir.file("tariffs.xlsx");
    ASSERT_TRUE(SaveTariffXlsReport(s.page.editor, "Tariff schedule", s.values, file));
    auto cells = xlsx_test::SheetCells(file);
    EXPECT_EQ(cells["B7"].type, "") << "a number cell";
    EXPECT_EQ(cells["B7"].text, "2");
    EXPECT_EQ(xlsx_test::StyleOf(file, cells["B7"].style).numberFormat, "0");
    EXPECT_EQ(cells["B5"].type, "s");
    EXPECT_EQ(cells["B5"].text, "0000000012345678");
    EXPECT_EQ(cells["B17"].type, "s");
    EXPECT_EQ(cells["B17"].text, "01.01");
    EXPECT_EQ(xlsx_test::Part(file, "xl/worksheets/sheet1.xml").find("<f>"), std::string::npos);
}

TEST(TariffXlsLayout, TwentyFourProfilesSpanFortyEightColumns) {
    // Column names are one-based letters with no zero digit: 27 is AA, 48 is AV (26 + 22, V being
    // the 22nd letter) and 703 is AAA (26 + 676 + 1).
    EXPECT_EQ(XlsColumnName(1), "A");
    EXPECT_EQ(XlsColumnName(26), "Z");
    EXPECT_EQ(XlsColumnName(27), "AA");
    EXPECT_EQ(XlsColumnName(48), "AV");
    EXPECT_EQ(XlsColumnName(703), "AAA");
    TPage p(TFamily::Morvask);
    std::vector<TDLMSDataType> profiles;
    for (int id = 0; id < 24; ++id) profiles.push_back(Profile(id, {{"00:00", 1}}));
    p.Value(TK::ActiveDays).Items = profiles;
    p.Bind();
    const std::string dump = Dump(BuildTariffXlsLayout(p.editor, "P", TValueListSnapshot{}));
    // Twenty-four profiles at two columns each fill 48 columns, so D24 takes columns 47 and 48, AU
    // and AV, and the day table's rule spans A12 to AV14.
    EXPECT_NE(dump.find("AU12 := D24\nAU12:AV12.Merge()\n"), std::string::npos);
    EXPECT_NE(dump.find("A12:AV14.Borders(8).LineStyle := 1\n"), std::string::npos);
}

}  // namespace
