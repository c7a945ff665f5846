// Reading and writing the rows of a tariff page with the meter's client, and
// the gate that keeps a write from activating a schedule that failed.

#include "Tariff_session.h"

#include "Dlms.h"
#include "Dlms_factory.h"
#include "Dlms_request.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Logical_name.h"
#include "Page_run.h"
#include "Read_write_object.h"
#include "Tariff_editor.h"

namespace {

// Class id that IsActivationRow tests rows against.
constexpr uint16_t kCalendarClass = 20;

// The object is made only once per row, so later reads and writes share the values it has decoded.
void EnsureObject(TParamElement& row) {
    if (row.Object) return;
    row.Object = CreateDLMSObject(static_cast<int16_t>(row.ClassId));
    row.Object->SetLogicalNameBytes(row.LogicalName.data());
}

TDLMSReadWriteObject ItemOf(const TParamElement& row, int index) {
    return TDLMSReadWriteObject(row.ClassId, row.LogicalName.data(), static_cast<uint8_t>(index));
}

// A row the read asks the meter for: marked for reading, with an object and
// an attribute or method.
bool RowToRead(const TParamElement& row) { return (row.Flags & kParamRead) != 0 && row.ClassId != 0 && row.Index != 0; }

void Log(const std::string& text) { Host().ReportMessage(text, clError, kLogKindNormal); }

void LogFailure(const Exception& e) {
    if (e.IsAbort())
        Host().ReportMessage(Translate("Common/BreakText"), clError, kLogKindNormal);
    else
        Log(Translate("Common/ErrorText") + ": " + e.Message());
}

}  // namespace

bool IsActivationRow(const TParamElement& row) {
    // A negative Index marks a method row, so -1 is method 1.
    return row.ClassId == kCalendarClass && (row.Index == 10 || row.Index == -1);
}

bool TTariffWriteGate::MaySend(const TParamElement& row, std::string* reason) const {
    // A schedule counts as failed when a schedule row failed earlier in this write, or when the
    // editor's BeforeWrite refused one.
    const bool failed = scheduleFailed_ || (editor_ && editor_->ScheduleRefused());
    if (!failed || !IsActivationRow(row)) return true;
    if (reason) *reason = Translate(std::string(FamilyGroup(family_)) + "/ActivationSkippedText");
    return false;
}

void TTariffWriteGate::Sent(const TParamElement& row, bool ok) {
    // The flag is never reset, so every activation row that comes after a failed schedule row in
    // list order is skipped.
    if (!ok && TariffKind::IsSchedule(row.Kind)) scheduleFailed_ = true;
}

bool RowWritable(const TParamElement& row) {
    if ((row.Flags & kParamRead) == 0 || (row.Flags & kParamWriteMarked) == 0 || (row.Flags & kParamLocked) != 0)
        return false;
    if (!row.Object || row.ClassId < 1 || row.Index == 0) return false;
    // Attribute rows need bit 0x02 of Access and method rows (negative Index) need bit 0x01.
    return row.Index > 0 ? (row.Access & 0x02) != 0 : (row.Access & 0x01) != 0;
}

std::string ReadTariffRow(TDLMS& client, TParamElement& row) {
    EnsureObject(row);
    // A method row sends no request here; its parameter text comes from the object.
    if (row.Index < 0) {
        row.ValueText = row.Object->GetMethodParameterText(-row.Index);
        return std::string();
    }
    TBytes value;
    try {
        value = ReadOne(client, ItemOf(row, row.Index));
    } catch (const TItemError& e) {
        row.Object->MarkAttributeUnread(row.Index);
        return e.Message();
    }
    try {
        size_t pos = 0;
        row.Object->DecodeAttribute(value, pos, row.Index);
    } catch (const Exception& e) {
        // A stop by the user still ends the read. Any other decode error stays on this row only.
        if (e.IsAbort()) throw;
        return e.Message();
    }
    row.ValueText = row.Object->GetAttributeText(row.Index);
    return std::string();
}

std::string WriteTariffRow(TDLMS& client, TParamElement& row) {
    EnsureObject(row);
    const bool method = row.Index < 0;
    TDLMSReadWriteObject item = ItemOf(row, method ? -row.Index : row.Index);
    try {
        // The value is encoded before anything is sent, so a row that cannot be encoded returns
        // its error without a request.
        if (method)
            row.Object->EncodeMethodParameters(item.Data, -row.Index);
        else
            row.Object->EncodeAttribute(item.Data, row.Index);
    } catch (const Exception& e) {
        if (e.IsAbort()) throw;
        return e.Message();
    }
    try {
        if (method)
            RunOne(client, std::move(item));
        else
            WriteOne(client, std::move(item));
    } catch (const TItemError& e) {
        return e.Message();
    }
    return std::string();
}

bool ReadTariffPage(TDLMS& client, TParamList& rows, TTariffEditor& editor) {
    editor.ResetData();
    // Write marks are cleared first, so no row is left marked for writing after a read.
    for (auto& row : rows) row->Flags &= static_cast<uint16_t>(~kParamWriteMarked);
    size_t k = 0;
    try {
        // k lives outside the loop, so the catch continues from the row that was being read when
        // the error came.
        for (; k < rows.size(); ++k) {
            TParamElement& row = *rows[k];
            if (!RowToRead(row)) continue;
            row.ErrorText = ReadTariffRow(client, row);
            if (!row.ErrorText.empty()) {
                // A refused row says so, naming the row (or its object and attribute).
                const std::string name = !row.Title.empty() ? row.Title
                                                            : TLogicalName(row.LogicalName.data()).ToText() + " (" +
                                                                  std::to_string(row.Index) + ")";
                Log(WorkerErrorLine(name + ": " + row.ErrorText));
            }
            if (row.ErrorText.empty() && editor.Family() == TFamily::Morvask) MorvaskMeterTypeText(row.Kind, row.ValueText);
        }
    } catch (const Exception& e) {
        // After a stop the rows keep their texts and the stop is only logged.
        for (; k < rows.size(); ++k) {
            TParamElement& row = *rows[k];
            if (RowToRead(row) && !e.IsAbort())
                row.ErrorText = e.Message();
        }
        LogFailure(e);
        return false;
    }
    editor.ProcessData(rows);
    return true;
}

bool WriteTariffPage(TDLMS& client, TParamList& rows, TTariffEditor& editor) {
    // BeforeWrite runs before the gate is made, so the editor's refusals already count when
    // MaySend asks ScheduleRefused.
    editor.BeforeWrite(rows);
    TTariffWriteGate gate(editor.Family(), &editor);
    TParamElement* current = nullptr;
    try {
        for (auto& p : rows) {
            TParamElement& row = *p;
            // current is null unless a request for this row is under way, so the catch only blames
            // a row whose sending failed.
            current = nullptr;
            const bool send = RowWritable(row);
            // Marks are cleared under the same flag test as RowWritable, even for rows that are
            // then not sent for lack of an object or access.
            if ((row.Flags & kParamRead) != 0 && (row.Flags & kParamWriteMarked) != 0 && (row.Flags & kParamLocked) == 0)
                row.Flags &= static_cast<uint16_t>(~kParamWriteMarked);
            if (!send) continue;
            std::string reason;
            if (!gate.MaySend(row, &reason)) {
                row.ErrorText = reason;
                Log(row.Title.empty() ? reason : row.Title + ": " + reason);
                continue;
            }
            current = &row;
            row.ErrorText = WriteTariffRow(client, row);
            // The gate learns each outcome before the next row is checked.
            gate.Sent(row, row.ErrorText.empty());
        }
    } catch (const Exception& e) {
        if (!e.IsAbort()) {
            if (current) current->ErrorText = e.Message();
            // Rows already passed had their marks cleared, so only the rows not yet reached get
            // the message here.
            for (auto& p : rows)
                if ((p->Flags & kParamWriteMarked) != 0) p->ErrorText = e.Message();
        }
        LogFailure(e);
        return false;
    }
    editor.AfterWrite();
    return true;
}
