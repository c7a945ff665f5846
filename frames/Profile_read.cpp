// A load-profile frame read through the client (see Profile_read.h).

#include "Profile_read.h"

#include <vector>

#include "Dlms.h"
#include "Dlms_factory.h"
#include "Exception.h"
#include "Language.h"
#include "Read_write_object.h"

namespace {

// Reads one row into its object; its display text, or the failure.
void ReadRow(TDLMS& client, TProfilePage& page, TParamElement& row) {
    TBytes access;
    page.GetAccessSelection(&row, access);
    if (!row.Object) row.Object = CreateDLMSObject(static_cast<int16_t>(row.ClassId));
    row.Object->SetLogicalNameBytes(row.LogicalName.data());
    std::vector<TDLMSReadWriteObject> items{
        TDLMSReadWriteObject(row.ClassId, row.LogicalName.data(), static_cast<uint8_t>(row.Index), std::move(access))};
    TBytes reply;
    client.Get(items, reply);
    size_t pos = 0;
    if (DecodeLength(reply, pos) != items.size())
        throw Exception(Translate("Interface/WrongAnswerText") + ": " + Translate("Common/CountText"));
    std::string text;
    try {
        row.Object->DecodeAttribute(reply, pos, row.Index);
        row.DataType = row.Object->GetAttributeType(row.Index);
        // The display text of a whole buffer is never shown (the page keeps
        // the value aside): it is not built.
        if (!(row.ClassId == 7 && row.Index == 2))
            text = row.Object->ScaleText(row.Object->GetAttributeText(row.Index), row.Index);
    } catch (const Exception& e) {
        if (e.IsAbort()) throw;
        row.ErrorText = e.Message();
        page.ShowValue(&row, text);
        return;
    }
    page.ShowValue(&row, text);
    row.ValueText = text;
    row.ErrorText.clear();
}

}  // namespace

void ReadProfileFrame(TDLMS& client, TProfilePage& page, const TProfileSelection& controls) {
    page.ResetData(controls);
    TFrameElement* frame = page.Frame();
    if (!frame) return;
    for (size_t i = 0; i < frame->Params.size(); ++i) {
        TParamElement* row = frame->Params[i].get();
        if (!row) continue;
        row->Flags &= static_cast<uint16_t>(~kParamWriteMarked);
        if (!(row->Flags & kParamRead) || row->ClassId == 0 || row->Index <= 0) continue;
        try {
            ReadRow(client, page, *row);
        } catch (const Exception& e) {
            if (e.IsAbort()) throw;
            row->ErrorText = e.Message();
        }
    }
    page.ProcessData();
}
