// The family pages' Morvask model name and the tariff pages' hooks and CFG
// load.

#include "Family_frame_logic.h"

#include "Frame_cfg.h"
#include "Host.h"
#include "Language.h"

int TFamilyFrameLogic::ShowValue(TParamElement* param, std::string& text) {
    if (!param) return 0;
    if (family_ == TFamily::Morvask && MorvaskMeterTypeText(param->Kind, text)) return 1;
    return TUserFrameLogic::ShowValue(param, text);
}

void TTariffPageLogic::ResetData() {
    Notify(TFrameChange::TakeInput);
    Editor.ResetData();
    Notify(TFrameChange::Values);
}

void TTariffPageLogic::ProcessData() {
    Notify(TFrameChange::TakeInput);
    if (TFrameElement* frame = Frame()) Editor.ProcessData(frame->Params);
    Notify(TFrameChange::Values);
}

void TTariffPageLogic::BeforeWrite() {
    Notify(TFrameChange::TakeInput);
    if (TFrameElement* frame = Frame()) Editor.BeforeWrite(frame->Params);
}

void TTariffPageLogic::AfterWrite() {
    Editor.AfterWrite();
    Notify(TFrameChange::Values);
}

bool TTariffPageLogic::LoadCfg(const std::string& fileName, const TCfgProgress& progress) {
    TFrameElement* frame = Frame();
    if (!Profile() || !frame) {
        Host().ReportMessage(Translate("Frame/LoadConfigErrorText") + ": ERR00", clError, kLogKindNormal);
        return false;
    }
    // The stand-in: the frame's rows as the family table made them, without
    // their values. The file is loaded and checked there.
    TFrameElement trial;
    SetCfgStandIn(trial, *frame);
    for (const std::unique_ptr<TParamElement>& p : frame->Params) {
        if (!p) {
            trial.Params.push_back(nullptr);
            continue;
        }
        TParamElement* q = trial.Params.Add(std::make_unique<TParamElement>());
        q->Kind = p->Kind;
        q->Flags = p->Flags;
        q->ClassId = p->ClassId;
        q->LogicalName = p->LogicalName;
        q->Index = p->Index;
        q->DataType = p->DataType;
        q->Access = p->Access;
        q->Title = p->Title;
        q->Column = p->Column;
    }
    TFamilyFrameLogic standIn(Family());
    standIn.SetNodeData(Profile(), &trial);
    if (!LoadFrameCfg(standIn, fileName, progress)) return false;  // logged; the page as it was

    // All of it loaded: the rows let go of the editor, take the values, and
    // are bound again.
    ResetData();
    for (size_t i = 0; i < frame->Params.size(); ++i) {
        TParamElement* p = frame->Params[i].get();
        TParamElement* loaded = trial.Params[i].get();
        if (!p || !loaded) continue;
        p->Flags = loaded->Flags;
        p->DataType = loaded->DataType;
        p->Access = loaded->Access;
        p->Object = std::move(loaded->Object);
        p->ValueText = loaded->ValueText;
        p->ErrorText.clear();
    }
    BuildRows(nullptr, 0, 0);
    Notify(TFrameChange::Rows);
    ProcessData();
    return true;
}
