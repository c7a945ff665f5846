// The family pages: rows from the family table for the node's meter, and the
// Morvask model name.

#include "Frame_family.h"

#include "Meter_tree.h"

TFamilyFrame::TFamilyFrame(QWidget* owner, int scale, TFamily family) : TUserFrame(owner, scale), family_(family) {
    const std::span<const TConstParamDescr> table = FamilyParamTable(family);
    ParamTable = table.data();
    ParamCount = static_cast<int>(table.size());
}

void TFamilyFrame::SetNode(TMeterNode* node) {
    if (!node || node == Node) return;
    TBaseFrame::SetNode(node);
    TProfileElement* profile = Node->Data.Profile;
    TFrameElement* frame = Node->Data.FrameElement();
    // Rows bound to the old parameters let go before the list is rebuilt.
    ResetData();
    if (!profile || !frame) {
        // Nothing to build: the page lets go of the old meter and frame.
        SetNodeData(nullptr, nullptr);
        return;
    }
    AccessMask = FamilyAccessMask(family_, profile->ClientAddress);
    SetNodeData(profile, frame);
    BuildRows(ParamTable, ParamCount, AccessMask);
}

int TMorvaskFrame::ShowValue(TParamElement* param, std::string& text) {
    if (!param) return 0;
    if (MorvaskMeterTypeText(param->Kind, text)) return 1;
    return TUserFrame::ShowValue(param, text);
}
