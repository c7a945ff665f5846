// The family pages: rows from the family table for the node's meter.

#include "Frame_family.h"

#include "Meter_tree.h"

TFamilyFrame::TFamilyFrame(QWidget* owner, int scale, TFamily family, std::unique_ptr<TFamilyFrameLogic> logic)
    : TUserFrame(owner, scale, logic ? std::move(logic) : std::make_unique<TFamilyFrameLogic>(family)),
      family_(family) {
    const std::span<const TConstParamDescr> table = FamilyParamTable(family);
    ParamTable = table.data();
    ParamCount = static_cast<int>(table.size());
}

void TFamilyFrame::SetNode(TMeterNode* node) {
    if (!node) return;
    if (node == Node) {
        FollowClientAddress();
        return;
    }
    TBaseFrame::SetNode(node);
    TProfileElement* profile = Node->Data.Profile;
    TFrameElement* frame = Node->Data.FrameElement();
    if (!profile || !frame) {
        // Nothing to build: the page lets go of the old meter and frame.
        Logic().ResetData();
        Logic().SetNodeData(nullptr, nullptr);
        return;
    }
    Build(profile, frame);
}

void TFamilyFrame::Build(TProfileElement* profile, TFrameElement* frame) {
    // Rows bound to the old parameters let go before the list is rebuilt.
    Logic().ResetData();
    AccessMask = FamilyAccessMask(family_, profile->ClientAddress);
    Logic().SetNodeData(profile, frame);
    BuildRows(ParamTable, ParamCount, AccessMask);
}

bool TFamilyFrame::FollowClientAddress() {
    if (!Node || Running()) return false;
    TProfileElement* profile = Node->Data.Profile;
    TFrameElement* frame = Node->Data.FrameElement();
    if (!profile || !frame || Logic().Frame() != frame || Logic().Profile() != profile) return false;
    if (FamilyAccessMask(family_, profile->ClientAddress) == AccessMask) return false;
    Build(profile, frame);
    return true;
}

int TFamilyFrame::Read() {
    FollowClientAddress();
    return TUserFrame::Read();
}
