#pragma once
// The real small dialogs behind IDialogs: TMessageDlg, TInputOneStringDialog
// and TProgressForm, owned by a window and built at its current scale.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "Dialogs.h"

class TWidgetDialogs : public IDialogs {
public:
    // scale gives the owner's scale value at the time a dialog is built.
    TWidgetDialogs(QWidget* owner, std::function<int()> scale);

    int ShowMessageDlg(const std::string& text, const std::string& caption, int kind) override;
    bool InputOneString(TInputOneString& request) override;
    std::unique_ptr<IProgress> ShowProgress(const std::string& caption, int maximum) override;

private:
    QPointer<QWidget> owner_;
    std::function<int()> scale_;
};
