// The rows of the column selection dialog (see Dlg_columns_rows.h).

#include "Dlg_columns_rows.h"

#include "Device.h"
#include "Dlmsobjectlist.h"

// When the choice is empty or its bit count differs from the number of capture objects, this
// returns before rows_ is touched, so a 4-bit choice against 5 objects leaves whatever rows were
// there before.
void TColumnRows::SetColumns(const std::vector<TDLMSDataType>& captureObjects, const TColumnBits& choice,
                             const TProfileElement* meter) {
    if (choice.Empty() || choice.Size() != captureObjects.size()) return;
    // The rows are built in a local vector and moved in only at the end, so a definition getter
    // raising mid-loop leaves rows_ unchanged.
    std::vector<Row> rows;
    rows.reserve(captureObjects.size());
    for (size_t i = 0; i < captureObjects.size(); ++i) {
        Row row;
        row.Item = CaptureObjectItemOf(captureObjects[i]);
        // Names are looked up only when both a meter and gDevice exist; otherwise Description
        // keeps what CaptureObjectItemOf gave it.
        if (meter && gDevice) {
            TDLMSObjectElement entry;
            entry.SetClassId(row.Item.ClassId);
            entry.SetLogicalNameBytes(row.Item.LogicalName.data());
            row.Item.Description = gDevice->GetObjectName(meter, &entry, 6);
        }
        row.Checked = choice.Test(i);
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
}

void TColumnRows::GetColumns(TColumnBits& choice) const {
    // Only bits 0 to Count()-1 are written: 3 rows into a 5-bit choice set bits 0 to 2 and leave
    // bits 3 and 4 as they were.
    for (size_t i = 0; i < rows_.size(); ++i) choice.Set(i, rows_[i].Checked);
}

void TColumnRows::CheckAll(bool checked) {
    for (Row& r : rows_) r.Checked = checked;
}

void TColumnRows::SetChecked(size_t row, bool checked) {
    // A row index past the end is ignored rather than raising.
    if (row < rows_.size()) rows_[row].Checked = checked;
}

// A row index past the end gives an empty string.
std::string TColumnRows::Text(size_t row) const { return row < rows_.size() ? CaptureObjectText(rows_[row].Item) : std::string(); }
