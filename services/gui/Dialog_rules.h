#pragma once
// The rules of the small dialogs, apart from their widgets: which picture and
// buttons a message box shows, how it sizes itself around the message, when
// the one-line input accepts its text, and how it lays out its buttons.
// Sizes are in pixels of the built (scaled) dialog. No Qt header here.

#include <string>

// Pictures of the message box.
constexpr int kMsgImageNone = -1;
constexpr int kMsgImageError = 2;
constexpr int kMsgImageInformation = 3;
constexpr int kMsgImageQuestion = 5;

struct TMessageDlgSetup {
    int ImageIndex = kMsgImageNone;
    std::string YesText;     // the first button's caption
    std::string NoText;      // the second button's caption
    bool NoVisible = false;
    int YesResult = 0;       // modal result of the first button
    int EscapeResult = 0;    // modal result of Esc
};

// Kind 4: a question with Yes (default) and No (also Esc). Any other kind:
// one OK button answering Enter and Esc; the error picture when the caption
// is the translated error text, else the information picture.
TMessageDlgSetup MessageDlgSetup(int kind, const std::string& caption);

struct TMessageDlgGeometry {
    // In: the controls as built.
    int LabelWidth = 0, LabelHeight = 0, LabelTop = 8;
    int ImageLeft = 12, ImageTop = 8, ImageWidth = 32, ImageHeight = 32;
    int ButtonWidth = 80, ButtonHeight = 25;
    bool NoVisible = false;
    // Out.
    int ClientWidth = 0, ClientHeight = 0;
    int LabelLeft = 0;
    int YesLeft = 0, NoLeft = 0, ButtonTop = 0;
};

// Sizes the box around its message: at least 200 pixels wide (scaled),
// the message centred right of the picture, the buttons spread evenly along
// the bottom.
void LayoutMessageDlg(TMessageDlgGeometry& g, int scalePercent);

// Whether OK may close the one-line input with this text.
bool InputOneStringAccepts(const std::string& text, bool acceptEmpty);

struct TInputOneStringGeometry {
    int FormWidth = 0, OkWidth = 80, CancelWidth = 80;
    int OkLeft = 0, CancelLeft = 0, EditWidth = 0;
};

// Spreads the two buttons with equal gaps and makes the edit span the form.
void LayoutInputOneString(TInputOneStringGeometry& g, int scalePercent);

// The longest text the one-line input takes.
constexpr int kInputOneStringMaxLength = 100;
