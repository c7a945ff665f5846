#pragma once
// Reads back what a test wrote as .xlsx: the parts of the zip (through
// `unzip -p`) and the first sheet's cells with shared strings resolved.

#include <map>
#include <string>
#include <utility>

namespace xlsx_test {

// The bytes of one part of the zip file ("" when missing).
std::string Part(const std::string& file, const std::string& part);

struct Cell {
    std::string type;   // "s" shared string, "n" number (or ""), "str" ...
    std::string text;   // the string, or the number as written
    int style = 0;      // the "s" attribute: index into cellXfs
};

// Cells of xl/worksheets/sheet1.xml by address ("A1").
std::map<std::string, Cell> SheetCells(const std::string& file);

// What a cell format (an entry of cellXfs in xl/styles.xml) says.
struct Style {
    bool bold = false;
    bool underline = false;
    double size = 0;
    std::string numberFormat;   // "@", "General" ...
    std::string horizontal;     // "left", "" ...
    std::string left, top, right, bottom;  // border styles ("thin", "")
};
Style StyleOf(const std::string& file, int index);

}  // namespace xlsx_test
