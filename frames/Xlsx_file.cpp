// Writing a sheet as an .xlsx workbook through libxlsxwriter (see Xlsx_file.h).

#include "Xlsx_file.h"

#include <xlsxwriter.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Xml_file.h"

using namespace xlcodes;

// The sheet's line kinds are the workbook's own numbers, as the library takes them.
static_assert(kXlsBorderNone == LXW_BORDER_NONE && kXlsBorderThin == LXW_BORDER_THIN &&
              kXlsBorderMedium == LXW_BORDER_MEDIUM && kXlsBorderDashed == LXW_BORDER_DASHED &&
              kXlsBorderDotted == LXW_BORDER_DOTTED && kXlsBorderThick == LXW_BORDER_THICK &&
              kXlsBorderDouble == LXW_BORDER_DOUBLE && kXlsBorderHair == LXW_BORDER_HAIR &&
              kXlsBorderMediumDashed == LXW_BORDER_MEDIUM_DASHED && kXlsBorderDashDot == LXW_BORDER_DASH_DOT &&
              kXlsBorderMediumDashDot == LXW_BORDER_MEDIUM_DASH_DOT &&
              kXlsBorderDashDotDot == LXW_BORDER_DASH_DOT_DOT &&
              kXlsBorderMediumDashDotDot == LXW_BORDER_MEDIUM_DASH_DOT_DOT &&
              kXlsBorderSlantDashDot == LXW_BORDER_SLANT_DASH_DOT);

namespace {

// Formats of one workbook, one per distinct style.
class TFormatCache {
public:
    explicit TFormatCache(lxw_workbook* wb) : wb_(wb) {}
    // Returns nullptr for the default style, so the library keeps its own default format.
    // Otherwise it searches the cached pairs by equality and only creates a new workbook format
    // when no equal style was seen before, so repeated styles across cells, rows and columns share
    // one format.
    lxw_format* Get(const TXlsStyle& s) {
        if (s == TXlsStyle{}) return nullptr;
        for (auto& [style, format] : formats_)
            if (style == s) return format;
        lxw_format* f = workbook_add_format(wb_);
        // On a failed allocation the style is not cached, so a later call with the same style
        // tries to create it again.
        if (!f) return nullptr;
        if (s.FontName) format_set_font_name(f, s.FontName->c_str());
        if (s.FontSize) format_set_font_size(f, *s.FontSize);
        if (s.Bold.value_or(false)) format_set_bold(f);
        if (s.Italic.value_or(false)) format_set_italic(f);
        if (s.Underline.value_or(false)) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.FontColor) format_set_font_color(f, *s.FontColor);
        // The fill colour is drawn as a solid pattern so the cell shows one plain background
        // colour.
        if (s.FillColor) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, *s.FillColor);
        }
        if (s.HorizontalAlign) {
            // Any value outside the listed cases leaves the horizontal alignment unset.
            switch (*s.HorizontalAlign) {
            case xlLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
            case xlCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
            case xlRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
            case xlFill: format_set_align(f, LXW_ALIGN_FILL); break;
            case xlJustify: format_set_align(f, LXW_ALIGN_JUSTIFY); break;
            case xlCenterAcrossSelection: format_set_align(f, LXW_ALIGN_CENTER_ACROSS); break;
            case xlDistributed: format_set_align(f, LXW_ALIGN_DISTRIBUTED); break;
            default: break;
            }
        }
        // Vertical alignment goes through the same setter as horizontal alignment, so one format
        // can hold both.
        if (s.VerticalAlign) {
            switch (*s.VerticalAlign) {
            case xlTop: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
            case xlCenter: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
            case xlBottom: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
            case xlJustify: format_set_align(f, LXW_ALIGN_VERTICAL_JUSTIFY); break;
            case xlDistributed: format_set_align(f, LXW_ALIGN_VERTICAL_DISTRIBUTED); break;
            default: break;
            }
        }
        if (s.WrapText.value_or(false)) format_set_text_wrap(f);
        if (s.NumberFormat) format_set_num_format(f, s.NumberFormat->c_str());
        // Border slots 0 to 3 are left, top, right and bottom; the line kind passes through
        // unchanged because the static_assert above pins it to the library's numbers.
        if (s.Border[0]) format_set_left(f, static_cast<uint8_t>(*s.Border[0]));
        if (s.Border[1]) format_set_top(f, static_cast<uint8_t>(*s.Border[1]));
        if (s.Border[2]) format_set_right(f, static_cast<uint8_t>(*s.Border[2]));
        if (s.Border[3]) format_set_bottom(f, static_cast<uint8_t>(*s.Border[3]));
        // The format pointer belongs to the workbook; the cache only keeps it for reuse.
        formats_.emplace_back(s, f);
        return f;
    }

private:
    lxw_workbook* wb_;
    std::vector<std::pair<TXlsStyle, lxw_format*>> formats_;
};

// Uses TMPDIR when it is set and not empty, otherwise /tmp.
std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

}  // namespace

std::string WriteXlsxFile(const TXlsSheet& sheet, const std::string& fileName) {
    // The library writes a temporary workbook; its bytes then replace the
    // chosen file in one step.
    std::string temp = TempFolder() + "/ulvet-xlsx-XXXXXX";
    // mkstemp needs a writable, NUL-terminated buffer ending in XXXXXX, which it overwrites in
    // place with the unique name.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return "no temporary file";
    // Only the name is kept; the library reopens the path itself when it writes the workbook.
    close(fd);
    temp = name.data();
    // Deletes the temporary file on every return, including success, because by then its bytes
    // have already been copied to fileName.
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeTemp{temp};

    lxw_workbook_options options{};
    std::string tmpdir = TempFolder();
    // The library's own scratch files also go to the temporary folder; tmpdir stays alive until
    // workbook_close further down.
    options.tmpdir = tmpdir.data();
    lxw_workbook* wb = workbook_new_opt(temp.c_str(), &options);
    if (!wb) return "workbook not created";
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.SheetName.c_str());
    if (!ws) {
        workbook_close(wb);
        return "worksheet not created";
    }
    // Declared after the workbook so the cached formats never outlive it.
    TFormatCache formats(wb);

    // Column formats and widths: ranges that never overlap, the whole
    // sheet's format filling the gaps.
    const bool sheetStyled = !(sheet.SheetStyle == TXlsStyle{});
    int next = 0;
    // Applies the sheet style at default width to columns next through upTo-1. For styled columns
    // 2 and 5, the gaps become 0–1, 3–4 and 6 up to the last column. This relies on Columns being
    // visited in ascending order.
    auto fillGap = [&](int upTo) {
        if (sheetStyled && next < upTo)
            worksheet_set_column(ws, static_cast<lxw_col_t>(next), static_cast<lxw_col_t>(upTo - 1), LXW_DEF_COL_WIDTH,
                                 formats.Get(sheet.SheetStyle));
    };
    for (const auto& [c, line] : sheet.Columns) {
        fillGap(c);
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), line.Size.value_or(LXW_DEF_COL_WIDTH),
                             formats.Get(line.Style));
        next = c + 1;
    }
    fillGap(kXlsMaxColumns);
    // Rows get no gap filling; only listed rows get a size or format.
    for (const auto& [r, line] : sheet.Rows)
        worksheet_set_row(ws, static_cast<lxw_row_t>(r), line.Size.value_or(LXW_DEF_ROW_HEIGHT), formats.Get(line.Style));

    lxw_error error = LXW_NO_ERROR;
    for (const auto& [key, cell] : sheet.Cells) {
        const auto r = static_cast<lxw_row_t>(key.first);
        const auto c = static_cast<lxw_col_t>(key.second);
        lxw_format* f = formats.Get(cell.Style);
        switch (cell.Type) {
        // A blank cell without a format is skipped, since it would add nothing.
        case TXlsCell::BlankCell: error = f ? worksheet_write_blank(ws, r, c, f) : LXW_NO_ERROR; break;
        case TXlsCell::NumberCell: error = worksheet_write_number(ws, r, c, cell.Value, f); break;
        case TXlsCell::TextCell: error = worksheet_write_string(ws, r, c, cell.Text.c_str(), f); break;
        }
        // The first failed write stops the cell loop, and the merge loop below is then skipped
        // too.
        if (error != LXW_NO_ERROR) break;
    }
    for (const TXlsRange& m : sheet.Merges) {
        if (error != LXW_NO_ERROR) break;
        // The merged area shows its first cell; the other cells are emptied,
        // as the spreadsheet does when it merges.
        auto first = sheet.Cells.find({m.FirstRow, m.FirstColumn});
        // A merge whose first cell is absent is written as an empty, unformatted area.
        const TXlsCell empty;
        const TXlsCell& cell = first == sheet.Cells.end() ? empty : first->second;
        // The merge writes the text, or an empty string; a number is written over the first cell
        // afterwards.
        error = worksheet_merge_range(ws, static_cast<lxw_row_t>(m.FirstRow), static_cast<lxw_col_t>(m.FirstColumn),
                                      static_cast<lxw_row_t>(m.LastRow), static_cast<lxw_col_t>(m.LastColumn),
                                      cell.Type == TXlsCell::TextCell ? cell.Text.c_str() : "", formats.Get(cell.Style));
        if (error == LXW_NO_ERROR && cell.Type == TXlsCell::NumberCell)
            error = worksheet_write_number(ws, static_cast<lxw_row_t>(m.FirstRow), static_cast<lxw_col_t>(m.FirstColumn),
                                           cell.Value, formats.Get(cell.Style));
        // The other cells keep their own formats (their borders draw the
        // merged area's edges).
        for (int r = m.FirstRow; error == LXW_NO_ERROR && r <= m.LastRow; ++r)
            for (int c = m.FirstColumn; error == LXW_NO_ERROR && c <= m.LastColumn; ++c) {
                // The first cell is already written by the merge.
                if (r == m.FirstRow && c == m.FirstColumn) continue;
                auto other = sheet.Cells.find({r, c});
                if (other == sheet.Cells.end()) continue;
                // Only the other cells that have a format are rewritten, as blanks.
                if (lxw_format* f = formats.Get(other->second.Style))
                    error = worksheet_write_blank(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), f);
            }
    }
    if (sheet.FrozenAt)
        worksheet_freeze_panes(ws, static_cast<lxw_row_t>(sheet.FrozenAt->first),
                               static_cast<lxw_col_t>(sheet.FrozenAt->second));

    // The workbook is always closed, which also frees it. A cell error is reported ahead of a
    // close error.
    const lxw_error closed = workbook_close(wb);
    if (error != LXW_NO_ERROR) return std::string("cell not written: ") + lxw_strerror(error);
    if (closed != LXW_NO_ERROR) return std::string("workbook not written: ") + lxw_strerror(closed);

    std::ifstream in(temp, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read stopped by anything but end-of-file is a failure.
    if (!in.good() && !in.eof()) return "temporary workbook not read";
    if (bytes.empty()) return "temporary workbook empty";
    // A nonzero result means fileName was not replaced; the file is written owner-only.
    if (WriteFileAtomically(fileName, bytes, kXmlFileModePrivate) != 0) return "file not written: " + fileName;
    // An empty string means success.
    return {};
}
