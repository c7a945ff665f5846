#pragma once
// What a double click or Enter on a cell of a frame of parameters opens, and
// what the page does with the editor's answer, without a window. The page
// (TUserFrame::EditCell) asks PrepareUserFrameEdit, runs the editor the
// request names (TBaseFrame::EditValue or TBaseFrame::EditMethodParam) and
// hands its result to FinishUserFrameEdit, which stores an accepted value in
// the row or tells the page to open the in-place editor.
//
//   - a row of a family page (kind not 0) is only shown: the value dialog
//     opens read-only on the row's value (the value the row points at, its
//     object's value, or else a scratch object parsed from the row's text);
//     the row's object and text stay as they are;
//   - a method row of a frame the user defined with a parameter text opens
//     the method-parameter editor when the row is writable;
//   - any other attribute opens the value dialog on the object's own value
//     (the register family's scaler_unit as a structure of scaler and unit,
//     the logical name with no value, so that it is edited in place).
// Window thread only; nothing happens while a worker runs on the frame.

#include <cstdint>
#include <memory>
#include <string>

#include "User_frame_logic.h"

class TDLMSObject;

struct TUserEditRequest {
    enum TAction {
        NoEdit,           // nothing to open
        ValueEditor,      // TBaseFrame::EditValue with the fields below
        ParameterEditor,  // TBaseFrame::EditMethodParam (Object, -Index)
    };
    TAction Action = NoEdit;
    TParamElement* Param = nullptr;
    TDLMSObject* Object = nullptr;       // the object the editor works on
    TDLMSDataType* Value = nullptr;      // the value handed to EditValue (may be null)
    int32_t DataType = 255;              // the value's type tag
    int Index = 0;                       // attribute index, or the method index for the parameter editor
    bool Writable = false;
    std::string Description;             // the row's caption
    // Kept alive for the editor: a family row's scratch object, the register
    // family's scaler_unit structure.
    std::shared_ptr<TDLMSObject> Scratch;
    // The row's object the copy was made from: an answer is stored only
    // while the row still holds it.
    const TDLMSObject* Original = nullptr;
    std::shared_ptr<TDLMSDataType> ScalerUnit;
};

// What the page does after the editor answered.
enum class TUserEditOutcome {
    Nothing,  // cancelled, only shown, or not writable
    InPlace,  // open the in-place editor on the cell
    Stored,   // the row holds the new value: repaint
};

TUserEditRequest PrepareUserFrameEdit(TUserFrameLogic& page, const TUserRowData& row, int32_t column,
                                      bool workerRunning);
// result: what EditValue or EditMethodParam returned (>0 a new value was
// stored in the object, 0 edit in place, <0 cancelled).
TUserEditOutcome FinishUserFrameEdit(TUserFrameLogic& page, const TUserEditRequest& request, int result);
