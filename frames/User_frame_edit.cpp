// The editors of a frame-of-parameters cell: which one opens, and storing
// what it returned. The editors work on a copy of the row's object, so that a
// worker that replaces the row's object while a dialog is open leaves the
// dialog nothing dangling; an accepted value is copied back when the row
// still holds the object the copy was made from.

#include "User_frame_edit.h"

#include "Cosem_classes.h"
#include "Dlms_factory.h"
#include "Dlmsobject.h"

namespace {

std::shared_ptr<TDLMSDataType> ScalerUnitValue(const TDLMSObject& o) {
    TSTRUCTURE su;
    su.Format = fmtScalerUnit;
    TINT8 scaler;
    scaler.Scalar = static_cast<uint8_t>(static_cast<int8_t>(o.GetScaler()));
    TENUM unit;
    unit.Scalar = static_cast<uint8_t>(o.GetUnit());
    su.Items = {scaler, unit};
    return std::make_shared<TDLMSDataType>(su);
}

// Whether param is still one of the page's rows.
bool StillInFrame(const TUserFrameLogic& page, const TParamElement* param) {
    if (!page.Frame() || !param) return false;
    for (const auto& p : page.Frame()->Params)
        if (p.get() == param) return true;
    return false;
}

// A scratch object of the row's class showing its value: a copy of the row's
// object, or one parsed from the row's text (errors leave it as it is).
std::shared_ptr<TDLMSObject> FamilyRowObject(const TParamElement& p) {
    if (p.Object) return std::shared_ptr<TDLMSObject>(p.Object->Clone());
    std::shared_ptr<TDLMSObject> o(CreateDLMSObject(static_cast<int16_t>(p.ClassId)));
    if (!o) return o;
    try {
        o->SetLogicalNameBytes(p.LogicalName.data());
        o->SetAttributeText(p.ValueText, p.Index, p.DataType);
    } catch (const std::exception&) {
    }
    return o;
}

}  // namespace

TUserEditRequest PrepareUserFrameEdit(TUserFrameLogic& page, const TUserRowData& row, int32_t column,
                                      bool workerRunning) {
    TUserEditRequest r;
    if (workerRunning || !page.Frame() || !page.Profile()) return r;
    TParamElement* p = page.CellParam(row, column);
    if (!p || p->ClassId == 0) return r;
    r.Param = p;
    r.Description = row.Caption;

    if (p->Kind != kParamKindUser) {
        // A family row is only shown.
        if (p->Index <= 0 || (p->ClassId == kClassAssociationLN && p->Index == 2)) return r;
        r.Scratch = FamilyRowObject(*p);
        if (!r.Scratch) return r;
        r.Action = TUserEditRequest::ValueEditor;
        r.Object = r.Scratch.get();
        r.Index = p->Index;
        r.DataType = r.Object->GetAttributeType(p->Index);
        r.Writable = false;
        if (p->Value) {
            r.ScalerUnit = std::make_shared<TDLMSDataType>(*p->Value);
            r.Value = r.ScalerUnit.get();
        } else {
            r.Value = AttributeAs<TDLMSDataType>(r.Object->GetAttributeValue(p->Index));
        }
        return r;
    }

    if (!p->Object || p->Index == 0) return r;
    r.Writable = TUserFrameLogic::MayToggleWriteMark(*p);
    r.Scratch = std::shared_ptr<TDLMSObject>(p->Object->Clone());
    r.Object = r.Scratch.get();
    r.Original = p->Object.get();
    if (p->Index < 0) {
        const int method = -p->Index;
        if (!r.Writable || p->Object->GetMethodParameterText(method).empty()) return r;
        r.Action = TUserEditRequest::ParameterEditor;
        r.Index = method;
        r.DataType = r.Object->GetMethodParameterType(method);
        return r;
    }
    if (p->ClassId == kClassAssociationLN && p->Index == 2) return r;
    r.Action = TUserEditRequest::ValueEditor;
    r.Index = p->Index;
    r.DataType = r.Object->GetAttributeType(p->Index);
    if (ScalerUnitAttribute(p->ClassId) == p->Index) {
        r.ScalerUnit = ScalerUnitValue(*r.Object);
        r.Value = r.ScalerUnit.get();
    } else if (p->Index != 1) {
        // The logical name has no data value: it is edited in place.
        r.Value = AttributeAs<TDLMSDataType>(r.Object->GetAttributeValue(p->Index));
    }
    return r;
}

TUserEditOutcome FinishUserFrameEdit(TUserFrameLogic& page, const TUserEditRequest& r, int result) {
    if (r.Action == TUserEditRequest::NoEdit || !r.Param || r.Param->Kind != kParamKindUser) return TUserEditOutcome::Nothing;
    if (r.Action == TUserEditRequest::ValueEditor && !r.Writable) return TUserEditOutcome::Nothing;
    if (result == 0) return TUserEditOutcome::InPlace;
    if (result < 0 || !r.Scratch) return TUserEditOutcome::Nothing;
    // The row must still be there with the object the copy was made from.
    TParamElement* p = r.Param;
    if (!StillInFrame(page, p) || !p->Object || p->Object.get() != r.Original)
        return TUserEditOutcome::Nothing;
    TDLMSObject& o = *p->Object;
    if (r.Action == TUserEditRequest::ParameterEditor) {
        o.AssignMethodParameter(*r.Scratch, r.Index);
        p->ValueText = o.GetMethodParameterText(r.Index);
        return TUserEditOutcome::Stored;
    }
    if (r.ScalerUnit) {
        const auto& items = r.ScalerUnit->Items;
        if (items.size() < 2) return TUserEditOutcome::Nothing;
        o.SetScalerUnit(static_cast<int8_t>(items[0].AsInt64()), static_cast<uint8_t>(items[1].AsUInt64()));
    } else {
        o.AssignAttribute(*r.Scratch, r.Index);
        o.MarkAttributeSet(r.Index);
    }
    p->ValueText = TUserFrameLogic::FormatValue(&o, p);
    page.ShowValue(p, p->ValueText);
    return TUserEditOutcome::Stored;
}
