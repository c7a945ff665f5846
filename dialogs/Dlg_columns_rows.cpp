// The rows of the column selection dialog (see Dlg_columns_rows.h).

#include "Dlg_columns_rows.h"

#include <algorithm>

#include "Device.h"
#include "Dlmsobjectlist.h"
#include "Dlmsprofilegeneric.h"
#include "Logical_name.h"

void TColumnRows::SetColumns(std::vector<TDLMSDataType>& captureObjects, const TColumnBits& choice,
                             const TProfileElement* meter) {
    if (choice.Empty() || choice.Size() != captureObjects.size()) return;
    std::vector<Row> rows;
    rows.reserve(captureObjects.size());
    for (size_t i = 0; i < captureObjects.size(); ++i) {
        TDLMSDataType& definition = captureObjects[i];
        Row row;
        row.Data.ClassId = static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetClassId(definition).AsUInt64());
        const TBytes& name = TCaptureObjectDefinitionStruct::GetLogicalName(definition).Bytes;
        std::copy(name.begin(), name.begin() + 6, row.Data.LogicalName.begin());
        row.Data.AttributeIndex =
            static_cast<int32_t>(TCaptureObjectDefinitionStruct::GetAttributeIndex(definition).AsInt64());
        row.Data.DataIndex = static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetDataIndex(definition).AsUInt64());
        if (meter && gDevice) {
            TDLMSObjectElement entry;
            entry.SetClassId(row.Data.ClassId);
            entry.SetLogicalNameBytes(row.Data.LogicalName.data());
            row.Data.Title = gDevice->GetObjectName(meter, &entry, 6);
        }
        row.Checked = choice.Test(i);
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
}

void TColumnRows::GetColumns(TColumnBits& choice) const {
    for (size_t i = 0; i < rows_.size(); ++i) choice.Set(i, rows_[i].Checked);
}

void TColumnRows::CheckAll(bool checked) {
    for (Row& r : rows_) r.Checked = checked;
}

void TColumnRows::SetChecked(size_t row, bool checked) {
    if (row < rows_.size()) rows_[row].Checked = checked;
}

std::string TColumnRows::Text(size_t row) const {
    if (row >= rows_.size()) return std::string();
    const TColumnNodeData& d = rows_[row].Data;
    return "{" + std::to_string(d.ClassId) + ", " + LogicalNameToStr(d.LogicalName.data()) + ", " +
           std::to_string(d.AttributeIndex) + ", " + std::to_string(d.DataIndex) + "} " + d.Title;
}
