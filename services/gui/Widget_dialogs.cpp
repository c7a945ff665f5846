/*
 * Puts the program's dialog requests on Qt dialogs owned by owner_, each built at the scale the
 * scale_ callback gives at that moment, or 100 without a callback.
 */
#include "Widget_dialogs.h"

#include <QLineEdit>

#include "Input_one_string_dlg.h"
#include "Message_dlg.h"
#include "Progress_dlg.h"

namespace {

// Owns the progress window; QPointer turns null if the window is destroyed elsewhere, such as with
// its parent widget, so each call is then skipped and the delete does nothing.
class TProgressHandle : public IProgress {
public:
    TProgressHandle(QWidget* owner, int scale, const std::string& caption, int maximum)
        : form_(new TProgressForm(owner, scale, QString::fromStdString(caption), maximum)) {}
    ~TProgressHandle() override { delete form_.data(); }
    void SetMaximum(int maximum) override {
        if (form_) form_->SetMaximum(maximum);
    }
    void SetPosition(int position) override {
        if (form_) form_->SetPosition(position);
    }
    void Step(int position) override {
        if (form_) form_->Step(position);
    }

private:
    QPointer<TProgressForm> form_;
};

}  // namespace

TWidgetDialogs::TWidgetDialogs(QWidget* owner, std::function<int()> scale) : owner_(owner), scale_(std::move(scale)) {}

int TWidgetDialogs::ShowMessageDlg(const std::string& text, const std::string& caption, int kind) {
    TMessageDlg dlg(owner_, scale_ ? scale_() : 100, QString::fromStdString(text), QString::fromStdString(caption),
                    kind);
    return dlg.exec();
}

bool TWidgetDialogs::InputOneString(TInputOneString& request) {
    TInputOneStringDialog dlg(owner_, scale_ ? scale_() : 100, request, *this);
    // Only an OK result copies the typed text into request; otherwise request is left as it was.
    if (dlg.exec() != kMrOk) return false;
    request.Text = dlg.Text().toStdString();
    return true;
}

std::unique_ptr<IProgress> TWidgetDialogs::ShowProgress(const std::string& caption, int maximum) {
    return std::make_unique<TProgressHandle>(owner_, scale_ ? scale_() : 100, caption, maximum);
}
