// The gate that keeps a write of a tariff page from activating a schedule
// that failed.

#include "Tariff_write_gate.h"

#include "Cosem_classes.h"
#include "Language.h"
#include "Tariff_editor.h"

bool IsActivationRow(const TParamElement& row) {
    return row.ClassId == kClassActivityCalendar && (row.Index == 10 || row.Index == -1);
}

bool TTariffWriteGate::MaySend(const TParamElement& row, std::string* reason) const {
    const bool failed = scheduleFailed_ || (editor_ && editor_->ScheduleRefused());
    if (!failed || !IsActivationRow(row)) return true;
    if (reason) *reason = Translate(std::string(FamilyGroup(family_)) + "/ActivationSkippedText");
    return false;
}

void TTariffWriteGate::Sent(const TParamElement& row, bool ok) {
    if (!ok && TariffKind::IsSchedule(row.Kind)) scheduleFailed_ = true;
}
