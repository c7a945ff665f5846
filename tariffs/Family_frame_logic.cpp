// The family pages' Morvask model name and the tariff pages' hooks.

#include "Family_frame_logic.h"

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
