#pragma once
// The small dialogs every window part borrows: the message box, the one-line
// input and the progress window. The window's code reaches them only through
// IDialogs, so that tests replace them (TWidgetDialogs, Widget_dialogs.h, is
// the real one). No Qt header here.

#include <memory>
#include <string>

// Modal results.
constexpr int kMrNone = 0;
constexpr int kMrOk = 1;
constexpr int kMrCancel = 2;
constexpr int kMrYes = 6;
constexpr int kMrNo = 7;

// Message box kinds: a question (Yes and No) or anything else (OK only).
constexpr int kMsgInformation = 0;
constexpr int kMsgQuestion = 4;

// What the one-line input asks.
struct TInputOneString {
    std::string Caption;
    std::string Text;          // the initial text; the typed text after OK
    int Width = 300;           // design width of the dialog
    bool AcceptEmpty = false;  // an empty or blank answer is accepted
    bool Password = false;     // the text is echoed as '*'
};

// A progress window while it exists: the main window takes no input.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    // Moves the bar and lets the messages waiting for the window run once
    // (no user input reaches the window): a long job of the window thread,
    // stepped once per item, keeps the window painted.
    virtual void Step(int position) { SetPosition(position); }
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // The message box: kind kMsgQuestion shows Yes and No (kMrYes, kMrNo;
    // Esc gives kMrNo), any other kind one OK button (kMrOk, also for Esc).
    virtual int ShowMessageDlg(const std::string& text, const std::string& caption, int kind) = 0;
    // The one-line input: true after OK with request.Text the typed text (as
    // typed, not trimmed); false after Cancel.
    virtual bool InputOneString(TInputOneString& request) = 0;
    // Shows a progress window with a caption; it goes when the result dies.
    virtual std::unique_ptr<IProgress> ShowProgress(const std::string& caption, int maximum) = 0;
};
