#pragma once
// TExcelReport: the spreadsheet writer behind every spreadsheet report of the
// workbench (pages, load profiles, tariff schedules). Callers drive it with
// the spreadsheet's own vocabulary, as they would drive a spreadsheet program:
// a range address ("A1", "A3:C10", "A:C", "3:3"), then an object, property or
// method name ("Font" "Bold", "Borders"(8) "LineStyle", "EntireColumn"
// "AutoFit", "Merge"). The operations change an in-memory sheet (cell values,
// cell formats, merged ranges, column widths, the frozen panes; Excel_sheet.h)
// and SaveAs writes it as an .xlsx workbook (Xlsx_file.h) to the file the
// user chose.
//
// Every operation returns 0, or -1 when the report is not open or the address,
// object, property or value is not understood (nothing changes then).
//
// Values are stored as text or as numbers, never as formulas: a text is kept
// as text in cells whose number format is "@" and whenever it is not a plain
// decimal number; a leading "=" is just a character. SetNumber stores a
// number as a number in any cell. Columns past Z are
// addressed like the spreadsheet does ("AA", "AB", ...): build addresses with
// XlsColumnName / XlsCellAddress from column numbers. AutoFit computes column
// widths from the texts (the library cannot measure them).
//
// Lifecycle of a report: construct, check IsOpen, set values and formats,
// SaveAs, Quit, delete. Window thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Excel_sheet.h"

// One argument value of an automation-style call. A Number is a real number
// (with the text its number format shows, when known, in TextValue).
struct TXlsArg {
    enum Kind { Text, Int, Bool, Number };
    Kind Type = Text;
    std::string TextValue;
    int64_t IntValue = 0;
    bool BoolValue = false;
    double NumberValue = 0;
    static TXlsArg FromText(std::string t) { TXlsArg a; a.Type = Text; a.TextValue = std::move(t); return a; }
    static TXlsArg FromInt(int64_t v) { TXlsArg a; a.Type = Int; a.IntValue = v; return a; }
    static TXlsArg FromBool(bool v) { TXlsArg a; a.Type = Bool; a.BoolValue = v; return a; }
    static TXlsArg FromNumber(double v, std::string shown) {
        TXlsArg a;
        a.Type = Number;
        a.NumberValue = v;
        a.TextValue = std::move(shown);
        return a;
    }
};

class TExcelReport : public TXlsSheet {
public:
    // An empty template name makes a new workbook with one sheet ("Sheet1").
    // Templates cannot be opened (there is no spreadsheet program to read
    // them): the report then stays closed.
    explicit TExcelReport(const std::string& templateFileName = std::string());
    ~TExcelReport();
    TExcelReport(const TExcelReport&) = delete;
    TExcelReport& operator=(const TExcelReport&) = delete;

    bool IsOpen() const { return Opened; }

    int SetValue(const std::string& address, const std::string& text);
    // Puts a number into the range: number cells whatever their number
    // format says. shown is the text their number format makes of it (what
    // AutoFit measures); empty: the number's shortest text. -1 for a value
    // that is not finite.
    int SetNumber(const std::string& address, double value, const std::string& shown = std::string());
    int SetProperty(const std::string& address, const std::string& property, const std::string& text);
    int SetPropertyInt(const std::string& address, const std::string& property, int value);
    int SetSubProperty(const std::string& address, const std::string& object, const std::string& property,
                       const std::string& text);
    int SetSubPropertyBool(const std::string& address, const std::string& object, const std::string& property,
                           bool value);
    int SetSubPropertyInt(const std::string& address, const std::string& object, const std::string& property,
                          int value);
    int SetIndexedSubPropertyInt(const std::string& address, const std::string& object, int index,
                                 const std::string& property, int value);
    int CallMethod(const std::string& address, const std::string& method);
    int CallSubMethod(const std::string& address, const std::string& object, const std::string& method);
    int CallSubSubMethod(const std::string& address, const std::string& object, const std::string& subObject,
                         const std::string& method);
    // Names the sheet: an empty sheet argument or the sheet's current name
    // or "1" selects the one sheet. Names of 1 to 31 characters without
    // []:*?/\ are accepted.
    int SetSheetName(const std::string& sheet, const std::string& name);
    // Selects A1 and writes the workbook to fileName (.xlsx content; an
    // existing file is replaced, atomically; owner-only, as a report may hold
    // a meter's secret). -1 when not open or the file cannot be written.
    int SaveAs(const std::string& fileName);
    // Ends the report: the sheet is dropped and the report closed. Always 0.
    int Quit();

    // ---- the sheet as the operations left it (TXlsSheet, for tests and
    // callers that want to look)
    bool Opened = false;
    std::string LastError;  // why the last call gave -1

    // The width (in characters of the standard font) that AutoFit gives a
    // column holding this text in this style.
    static double FitWidth(const std::string& text, const TXlsStyle& style);

private:
    // What an address and a chain of object names lead to.
    struct TTarget;
    bool Resolve(const std::string& address, const std::vector<std::string>& objects, int index, TTarget& target);
    int Set(const std::string& address, const std::vector<std::string>& objects, int index,
            const std::string& property, const TXlsArg& value);
    int Call(const std::string& address, const std::vector<std::string>& objects, const std::string& method);
    int Fail(const std::string& why);

    bool SetRangeProperty(const TXlsRange& range, const std::string& property, const TXlsArg& value);
    bool SetFontProperty(const TXlsRange& range, const std::string& property, const TXlsArg& value);
    bool SetBorderProperty(const TXlsRange& range, int index, const std::string& property, const TXlsArg& value);
    bool SetValues(const TXlsRange& range, const TXlsArg& value);
    // Applies a change to the format of every cell of the range that exists
    // and, for whole columns, rows or the sheet, to their own formats.
    template <class Change>
    void ChangeStyle(const TXlsRange& range, Change change);
    TXlsCell& CellAt(int row, int column);
    void AutoFitColumns(const TXlsRange& range);
    bool IsMergedAcross(int row, int column) const;
};
