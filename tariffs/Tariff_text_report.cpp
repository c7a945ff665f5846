// Building and writing the tariff editor's text report. All widths count
// UTF-16 characters; filling to column k appends blanks until the line part
// is k characters long and never cuts, so an over-long cell shifts the rest
// of its line.

#include "Tariff_text_report.h"

#include <cstring>

#include "Exception.h"
#include "Host.h"
#include "Text_codec.h"
#include "Xml_file.h"

namespace {

using U16 = std::u16string;

U16 U(const std::string& text) { return textcodec::Utf8ToUtf16(text); }

// Pads with blanks up to column but never cuts, so a longer text keeps its length and pushes the
// following cells right.
void FillTo(U16& text, size_t column) {
    if (text.size() < column) text.append(column - text.size(), u' ');
}

U16 Repeat(const U16& piece, int times) {
    U16 out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

U16 TrimmedU(const std::string& text) { return U(std::string(textcodec::Trim(text))); }

// Each column is 3 wider than its longest trimmed text, leaving room for "| " and one trailing
// blank. For example, a longest caption or cell of 5 characters gives width 8. A row with fewer
// cells than there are captions gets empty cells for the rest.
void AddParameterTable(std::vector<U16>& lines, const TValueListSnapshot& values,
                       const std::function<void(int)>& progress) {
    const size_t columns = values.Captions.size();
    std::vector<size_t> widths(columns);
    for (size_t c = 0; c < columns; ++c) {
        size_t longest = TrimmedU(values.Captions[c]).size();
        for (const auto& row : values.Rows)
            if (c < row.size()) longest = std::max(longest, TrimmedU(row[c]).size());
        widths[c] = 3 + longest;
    }
    // After the leading "+", a rule has w - 1 fill characters and a "+" per column. Each "+"
    // therefore falls under the "|" that starts the next cell.
    auto rule = [&](char16_t ch) {
        U16 line = u"+";
        for (size_t w : widths) line += U16(w - 1, ch) + u"+";
        return line;
    };
    auto tableLine = [&](const std::vector<std::string>& texts) {
        U16 line;
        for (size_t c = 0; c < columns; ++c) {
            U16 part = u"| " + (c < texts.size() ? TrimmedU(texts[c]) : U16());
            FillTo(part, widths[c]);
            line += part;
        }
        return line + u"|";
    };
    lines.push_back(rule(u'-'));
    lines.push_back(tableLine(values.Captions));
    lines.push_back(rule(u'='));
    int written = 0;
    for (const auto& row : values.Rows) {
        // progress gets the number of rows already written, starting at 0, before each row is
        // added.
        if (progress) progress(written);
        lines.push_back(tableLine(row));
        ++written;
    }
    lines.push_back(rule(u'-'));
}

// Draws the seasons table (21 characters wide) and the weeks table side by side. The loop runs up
// to max(ns, nw) inclusive, so the longer table also gets its closing rule. Once the seasons table
// is closed its place is 21 blanks; once the weeks table is closed, nothing is appended on the
// right.
void AddSeasonsAndWeeks(std::vector<U16>& lines, const TTariffEditor& editor) {
    const TTariffGrid& seasons = editor.Grid(TGridId::Seasons);
    const TTariffGrid& weeks = editor.Grid(TGridId::Weeks);
    const int ns = 1 + LastUsedRow(seasons, TGridId::Seasons);
    const int nw = 1 + LastUsedRow(weeks, TGridId::Weeks);
    const U16 seasonsRule = u"+-----+-------+-----+";
    const U16 weeksRule = u"   +-----+-----+-----+-----+-----+-----+-----+-----+";
    lines.push_back(seasonsRule + weeksRule);
    for (int r = 0; r <= std::max(ns, nw); ++r) {
        U16 left;
        if (r < ns) {
            left = u"| " + U(seasons.Cell(0, r));
            // Fill columns 6, 14 and 20 are the "+" positions of seasonsRule.
            FillTo(left, 6);
            left += u"| " + U(seasons.Cell(1, r));
            FillTo(left, 14);
            left += u"| " + U(seasons.Cell(2, r));
            FillTo(left, 20);
            left += u"|";
        } else if (r == ns) {
            left = seasonsRule;
        } else {
            left = U16(21, u' ');
        }
        U16 right;
        if (r < nw) {
            right = u"   | " + U(weeks.Cell(0, r));
            FillTo(right, 9);
            for (int c = 1; c <= 7; ++c) {
                right += u"| " + U(weeks.Cell(c, r));
                // The weeks rule starts after 3 blanks, so its "+" signs sit at 9 + 6 × c (9, 15 …
                // 51). The closing "|" makes up the 52 characters of weeksRule.
                FillTo(right, static_cast<size_t>(9 + 6 * c));
            }
            right += u"|";
        } else if (r == nw) {
            right = weeksRule;
        }
        lines.push_back(left + right);
        if (r == 0) lines.push_back(u"+=====+=======+=====+   +=====+=====+=====+=====+=====+=====+=====+=====+");
    }
}

void AddDayTable(std::vector<U16>& lines, TTariffEditor& editor, TGridId dayGrid) {
    const bool ulvet = editor.Family() == TFamily::Ulvet;
    // Ulvet cells hold tariff letters up to "ABCDEFGH", hence the wider column. Each profile block
    // is 7 characters of time, a "|" and width - 8 of tariff, width in all, so it matches the
    // dashes of the top rule.
    const size_t width = ulvet ? 18 : 13;
    const TDayExtent extent = DayProfileExtent(editor, dayGrid);
    const int n = extent.Profiles;
    const U16 tariffDashes(width - 8, u'-');
    const U16 tariffEquals(width - 8, u'=');
    const U16 separator = u"+" + Repeat(u"=======+" + tariffEquals + u"+", n);
    const TTariffGrid& g = editor.Grid(dayGrid);

    lines.push_back(u"+" + Repeat(U16(width, u'-') + u"+", n));
    U16 numbers = u"|";
    for (int k = 0; k < n; ++k) {
        U16 part = u" " + U(DayProfileNumber(editor, dayGrid, k));
        FillTo(part, width);
        numbers += part + u"|";
    }
    lines.push_back(numbers);
    lines.push_back(separator);
    auto profilePart = [&](int row) {
        U16 part = u" " + U(g.Cell(1, row));
        FillTo(part, 7);
        part += u"| " + U(g.Cell(2, row));
        FillTo(part, width);
        return part + u"|";
    };
    U16 captions = u"|";
    // The caption row is read once, from grid row 0, and repeated for every profile without
    // selecting each one.
    for (int k = 0; k < n; ++k) captions += profilePart(0);
    lines.push_back(captions);
    lines.push_back(separator);
    for (int j = 1; j < extent.Lines; ++j) {
        U16 line = u"|";
        for (int k = 0; k < n; ++k) {
            // The cells of profile k are read only after selecting it through the editor, so the
            // editor is left on the last profile.
            editor.SelectDayProfile(dayGrid, k);
            line += profilePart(j);
        }
        lines.push_back(line);
    }
    lines.push_back(u"+" + Repeat(u"-------+" + tariffDashes + u"+", n));
}

// Drawn once, after all schedules. Fill columns 5, 18 and 24 are the "+" positions of the
// 25-character rule.
void AddHolidays(std::vector<U16>& lines, const TTariffEditor& editor) {
    const TTariffGrid& g = editor.Grid(TGridId::Holidays);
    const int nh = 1 + LastUsedRow(g, TGridId::Holidays);
    lines.push_back(U16());
    lines.push_back(U(editor.GroupCaption(TGridId::Holidays) + ":"));
    lines.push_back(u"+----+------------+-----+");
    for (int r = 0; r < nh; ++r) {
        U16 line = u"| " + U(g.Cell(0, r));
        FillTo(line, 5);
        line += u"| " + U(g.Cell(1, r));
        FillTo(line, 18);
        line += u"| " + U(g.Cell(2, r));
        FillTo(line, 24);
        lines.push_back(line + u"|");
        if (r == 0) lines.push_back(u"+====+============+=====+");
    }
    lines.push_back(u"+----+------------+-----+");
}

}  // namespace

std::vector<std::u16string> BuildTariffTextReport(TTariffEditor& editor, const std::string& pageCaption,
                                                  const TValueListSnapshot& values,
                                                  const std::function<void(int)>& progress) {
    std::vector<U16> lines;
    lines.push_back(U(pageCaption));
    lines.push_back(U16());
    AddParameterTable(lines, values, progress);
    for (int i = 0; i < static_cast<int>(editor.ScheduleType.Items.size()); ++i) {
        // Switches the editor to schedule i, so the label, name and grids read below belong to
        // that schedule.
        editor.ShowSchedule(i);
        lines.push_back(U16());
        lines.push_back(U(editor.ScheduleLabel + " " + editor.ScheduleType.Text()));
        lines.push_back(U(editor.NameLabel + " " + editor.NameText));
        lines.push_back(U16());
        U16 title = U(editor.GroupCaption(TGridId::Seasons) + ":");
        // Filling to 24 puts the weeks caption over the weeks table, which begins after the
        // 21-character seasons table and 3 blanks.
        FillTo(title, 24);
        lines.push_back(title + U(editor.GroupCaption(TGridId::Weeks) + ":"));
        AddSeasonsAndWeeks(lines, editor);
        // Ulvet: the workday profiles, then the weekday profiles.
        for (TGridId dayGrid : editor.DayGridIds()) {
            lines.push_back(U16());
            lines.push_back(U(editor.GroupCaption(dayGrid) + ":"));
            AddDayTable(lines, editor, dayGrid);
        }
    }
    AddHolidays(lines, editor);
    editor.ShowSchedule(0);
    return lines;
}

std::string EncodeTextReport(const std::vector<std::u16string>& lines) {
    // Each UTF-16 unit is written low byte first, so a character outside the BMP goes out as its
    // two surrogate units. The last line also ends in CR LF.
    std::string bytes = "\xFF\xFE";
    auto put = [&](char16_t c) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    };
    for (const U16& line : lines) {
        for (char16_t c : line) put(c);
        put(u'\r');
        put(u'\n');
    }
    return bytes;
}

bool SaveTariffTextReport(TTariffEditor& editor, const std::string& pageCaption, const TValueListSnapshot& values,
                          const std::string& fileName, const std::function<void(int)>& progress) {
    try {
        const std::string bytes = EncodeTextReport(BuildTariffTextReport(editor, pageCaption, values, progress));
        // A nonzero result is taken as an errno value and turned into an Exception, so both kinds
        // of failure end in the handlers below.
        if (int err = WriteFileAtomically(fileName, bytes, kXmlFileModePrivate))
            throw Exception(fileName + ": " + std::strerror(err));
    } catch (const Exception& e) {
        Host().ReportMessage(e.Message(), clError, kLogKindNormal);
        return false;
    } catch (const std::exception& e) {
        Host().ReportMessage(e.what(), clError, kLogKindNormal);
        return false;
    }
    return true;
}
