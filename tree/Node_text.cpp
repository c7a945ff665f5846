/*
 * Maps a tree node's record to the text and picture index the item model shows, switching on the
 * record's kind. A null record, or one missing the profile or element its kind needs, yields a
 * bracketed fallback text instead of failing. Frame kinds fall to the default branch and are
 * recognised there by IsFrameKind.
 */
#include "Node_text.h"

#include "Dlms_names.h"
#include "Dlmsobjectlist.h"
#include "Language.h"
#include "Meter_tree.h"

std::string NodeText(const TMeterNodeData* data) {
    if (!data) return "?TNO?";
    switch (data->Kind) {
    case kNodeFolder:
        return data->Title;
    case kNodeMeter:
        if (data->Profile) return data->Profile->ProfileName;
        // A meter file that did not load: its name tells the user which.
        return data->Title.empty() ? "?PFL?" : "?PFL? " + data->Title;
    case kNodeObjectList:
        return Translate("MainForm/ObjectsText");
    case kNodeObject: {
        const TDLMSObjectElement* e = data->ObjectElement();
        return e ? e->GetLogicalName().ToText() : "?OBJ?";
    }
    case kNodeAttribute: {
        const TDLMSObjectElement* e = data->ObjectElement();
        if (!e) return "?ATR?";
        if (data->Number == 0) return Translate("MainForm/AttributesText");
        const int n = data->Number;
        // Number 0 is the group node. Otherwise, for attribute 2 that can be read but not written,
        // the text is "2 ", the class's attribute name, then " [r-]".
        return std::to_string(n) + " " + GetAttributeName(static_cast<int16_t>(e->GetClassId()), static_cast<int16_t>(n)) +
               " [" + (e->CanReadAttribute(n) ? "r" : "-") + (e->CanWriteAttribute(n) ? "w" : "-") + "]";
    }
    case kNodeMethod: {
        const TDLMSObjectElement* e = data->ObjectElement();
        if (!e) return "?MET?";
        if (data->Number == 0) return Translate("MainForm/MethodsText");
        const int n = data->Number;
        return std::to_string(n) + " " + GetMethodName(static_cast<int16_t>(e->GetClassId()), static_cast<int16_t>(n)) +
               " [" + (e->CanExecuteMethod(n) ? "x" : "-") + "]";
    }
    default:
        if (IsFrameKind(data->Kind)) {
            const TFrameElement* f = data->FrameElement();
            // A frame node without its element shows an empty text, not a fallback marker.
            return f ? f->Title : std::string();
        }
        return "???";
    }
}

int NodeImageIndex(const TMeterNodeData* data) {
    if (!data) return -1;
    switch (data->Kind) {
    case kNodeFolder:
        return 0;
    case kNodeMeter:
        return 1;
    case kNodeObjectList:
        return 2;
    case kNodeObject:
        return 3;
    case kNodeAttribute:
        return data->Number == 0 ? 6 : 7;
    case kNodeMethod:
        return data->Number == 0 ? 8 : 9;
    default:
        // Every frame type shares index 4. Any other kind gives -1, for which the model returns no
        // decoration.
        return IsFrameKind(data->Kind) ? 4 : -1;
    }
}
