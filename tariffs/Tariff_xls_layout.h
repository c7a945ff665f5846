#pragma once
// The layout of the tariff editor's spreadsheet report as data: the list of
// worksheet operations (cell texts, numbers of the parameter table in their
// number formats, bold and underlined fonts, font size,
// borders, merged cells, alignment, number format, column fit) that a
// spreadsheet writer replays in order, in the vocabulary of TExcelReport.
// The workbook holds what the text report holds: the page caption, the
// parameter table, each schedule's name, seasons, weeks and day profiles,
// and the special days, with cell borders and bold captions.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Excel_report.h"
#include "Tariff_report.h"

enum class TXlsOpKind : uint8_t {
    SetValue,                  // Range(Address).Value = Text
    SetNumber,                 // Range(Address).NumberFormat = Name, then .Value = Real (Text: as shown)
    SetSubProperty,            // Range(Address).Object.Name = Text ("" address: the application's object)
    SetSubPropertyBool,        // ... = Flag
    SetSubPropertyInt,         // ... = Number
    SetIndexedSubPropertyInt,  // Range(Address).Object(Index).Name = Number
    CallMethod,                // Range(Address).Name()
    CallSubMethod,             // Range(Address).Object.Name() ("" address: the application's)
    CallSubSubMethod,          // Range(Address).Object.SubObject.Name()
};

struct TXlsOp {
    TXlsOpKind Kind = TXlsOpKind::SetValue;
    std::string Address;    // "A1", "A3:B9", "3:3"; empty: the application
    std::string Object;     // "Font", "Borders", "Selection", "Cells"
    std::string SubObject;  // "EntireColumn"
    std::string Name;       // property or method
    std::string Text;
    int Index = 0;
    int Number = 0;
    double Real = 0;
    bool Flag = false;

    // One readable line: "A1 := Page", "B7 := 2 [0]" (a number and its
    // number format), "A1.Font.Bold := true",
    // "A3:B5.Borders(8).LineStyle := 1", "Cells.Select()".
    std::string ToString() const;
};


// The operations of the report, in order. Shows each schedule and day
// profile in turn and leaves the editor on the active schedule. progress,
// when given, gets the number of parameter rows written before each one.
std::vector<TXlsOp> BuildTariffXlsLayout(TTariffEditor& editor, const std::string& pageCaption,
                                         const TValueListSnapshot& values,
                                         const std::function<void(int)>& progress = {});

// Replays the operations on a writer with TExcelReport's operations.
template <class Writer>
void ReplayXlsOps(const std::vector<TXlsOp>& ops, Writer& writer) {
    for (const TXlsOp& op : ops) {
        switch (op.Kind) {
        case TXlsOpKind::SetValue: writer.SetValue(op.Address, op.Text); break;
        case TXlsOpKind::SetNumber:
            writer.SetProperty(op.Address, "NumberFormat", op.Name);
            writer.SetNumber(op.Address, op.Real, op.Text);
            break;
        case TXlsOpKind::SetSubProperty: writer.SetSubProperty(op.Address, op.Object, op.Name, op.Text); break;
        case TXlsOpKind::SetSubPropertyBool: writer.SetSubPropertyBool(op.Address, op.Object, op.Name, op.Flag); break;
        case TXlsOpKind::SetSubPropertyInt: writer.SetSubPropertyInt(op.Address, op.Object, op.Name, op.Number); break;
        case TXlsOpKind::SetIndexedSubPropertyInt:
            writer.SetIndexedSubPropertyInt(op.Address, op.Object, op.Index, op.Name, op.Number);
            break;
        case TXlsOpKind::CallMethod: writer.CallMethod(op.Address, op.Name); break;
        case TXlsOpKind::CallSubMethod: writer.CallSubMethod(op.Address, op.Object, op.Name); break;
        case TXlsOpKind::CallSubSubMethod: writer.CallSubSubMethod(op.Address, op.Object, op.SubObject, op.Name); break;
        }
    }
}

// Builds the report (BuildTariffXlsLayout) and saves it as a workbook. A
// failure ("Open error", "Save error" with the reason) is logged in red and
// gives false; the file is then left as it was (it is replaced in one step
// or not at all).
bool SaveTariffXlsReport(TTariffEditor& editor, const std::string& pageCaption, const TValueListSnapshot& values,
                         const std::string& fileName, const std::function<void(int)>& progress = {});
