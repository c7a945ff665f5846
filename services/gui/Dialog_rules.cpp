/*
 * Computes, on plain structs, the message box's buttons, picture and geometry and the one-line
 * input's acceptance and layout; the widget classes then copy the results into their controls.
 */
#include "Dialog_rules.h"

#include <algorithm>

#include "Dialogs.h"
#include "Language.h"
#include "Scale.h"

TMessageDlgSetup MessageDlgSetup(int kind, const std::string& caption) {
    TMessageDlgSetup s;
    if (kind == kMsgQuestion) {
        s.ImageIndex = kMsgImageQuestion;
        s.YesText = Translate("Common/BtnYesText");
        s.NoText = Translate("Common/BtnNoText");
        s.NoVisible = true;
        s.YesResult = kMrYes;
        s.EscapeResult = kMrNo;
        return s;
    }
    // The error picture is used only when the caption equals the translated error text exactly;
    // any other caption gets the information picture.
    s.ImageIndex = caption == Translate("Common/ErrorText") ? kMsgImageError : kMsgImageInformation;
    s.YesText = Translate("Common/BtnOKText");
    s.NoVisible = false;
    s.YesResult = kMrOk;
    s.EscapeResult = kMrOk;
    return s;
}

void LayoutMessageDlg(TMessageDlgGeometry& g, int scalePercent) {
    const int labelWidth = g.LabelWidth + ScaledSize(5, scalePercent);
    g.ClientWidth = std::max(ScaledSize(200, scalePercent), labelWidth + g.ImageWidth + ScaledSize(50, scalePercent));
    g.LabelLeft = (g.ClientWidth - g.ImageWidth - g.ImageLeft - labelWidth) / 2 + g.ImageWidth + g.ImageLeft;
    g.LabelWidth = labelWidth;
    // Two buttons split the spare width into three equal gaps: ClientWidth 400 and ButtonWidth 80
    // give YesLeft 80 and NoLeft 240.
    if (g.NoVisible) {
        g.YesLeft = (g.ClientWidth - 2 * g.ButtonWidth) / 3;
        g.NoLeft = 2 * g.YesLeft + g.ButtonWidth;
    } else {
        g.YesLeft = (g.ClientWidth - g.ButtonWidth) / 2;
        g.NoLeft = g.YesLeft;
    }
    const int h = std::max(g.LabelTop + g.LabelHeight, g.ImageTop + g.ImageHeight) + g.ButtonHeight;
    g.ClientHeight = h + ScaledSize(32, scalePercent);
    g.ButtonTop = g.ClientHeight - g.ButtonHeight - ScaledSize(16, scalePercent);
}

bool InputOneStringAccepts(const std::string& text, bool acceptEmpty) {
    if (acceptEmpty) return true;
    // Accepts when any byte is above a space, so empty or all-blank text is refused; the UTF-8
    // bytes of non-ASCII letters count as visible.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

void LayoutInputOneString(TInputOneStringGeometry& g, int scalePercent) {
    // Equal gaps: FormWidth 300 and buttons of 80 give a gap of 46, OK at 46 and Cancel at 172;
    // rounding leaves the right gap at 48.
    const int gap = (g.FormWidth - g.OkWidth - g.CancelWidth) / 3;
    g.OkLeft = gap;
    g.CancelLeft = g.OkWidth + 2 * gap;
    g.EditWidth = g.FormWidth - ScaledSize(21, scalePercent);
}
