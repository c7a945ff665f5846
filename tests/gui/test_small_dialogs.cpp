// The small dialogs as widgets, headless: buttons, results of Enter and
// Esc, the refusal of a blank answer, the password echo, the progress window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Fake_dialogs.h"
#include "Input_one_string_dlg.h"
#include "Message_dlg.h"
#include "Progress_dlg.h"
#include "Qt_test_app.h"
#include "Widget_dialogs.h"

namespace {

// Runs a dialog modally and presses a key (or clicks) once it shows.
template <class Dialog, class Act>
int RunModal(Dialog& dlg, Act act) {
    // A zero-time timer fires only once exec has started its event loop, so the action runs while
    // the dialog is shown modally. Because the timer is parented to the dialog, it is dropped if
    // the dialog is destroyed first.
    QTimer::singleShot(0, &dlg, [&] { act(dlg); });
    return dlg.exec();
}

}  // namespace

// Return gives kMrYes; Esc and a click on No both give kMrNo.
TEST(MessageDlg, AQuestionAnswersYesToEnterAndNoToEscape) {
    TestApp();
    TMessageDlg yes(nullptr, 100, "Delete folder 'A' ?", "Warning", kMsgQuestion);
    EXPECT_TRUE(yes.NoBtn()->isVisibleTo(&yes));
    EXPECT_EQ(yes.YesBtn()->text(), "Yes");
    EXPECT_EQ(yes.NoBtn()->text(), "No");
    EXPECT_EQ(yes.ImageIndex(), 5);
    EXPECT_EQ(yes.windowTitle(), "Warning");
    EXPECT_EQ(RunModal(yes, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }), kMrYes);
    TMessageDlg no(nullptr, 100, "Delete folder 'A' ?", "Warning", kMsgQuestion);
    EXPECT_EQ(RunModal(no, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }), kMrNo);
    TMessageDlg click(nullptr, 100, "?", "Warning", kMsgQuestion);
    EXPECT_EQ(RunModal(click, [](TMessageDlg& d) { d.NoBtn()->click(); }), kMrNo);
}

// An information box hides No and labels its one button OK; Esc gives the same kMrOk as that
// button.
TEST(MessageDlg, AnInformationBoxAnswersOkToEscapeToo) {
    TestApp();
    TMessageDlg box(nullptr, 100, "You can only delete an empty folder", "Error", kMsgInformation);
    EXPECT_FALSE(box.NoBtn()->isVisibleTo(&box));
    EXPECT_EQ(box.YesBtn()->text(), "OK");
    EXPECT_EQ(box.ImageIndex(), 2);
    EXPECT_EQ(RunModal(box, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }), kMrOk);
    // The message fits: the label is as wide as its text and inside the box.
    EXPECT_GE(box.Label()->width(), box.Label()->sizeHint().width());
    EXPECT_LE(box.Label()->geometry().right(), box.width());
    EXPECT_LE(box.YesBtn()->geometry().bottom(), box.height());
}

// At scale 60 sizes grow by 100 / 60, about 1.67, so both the width and the font come out above
// 1.5 times those at 100.
TEST(MessageDlg, ScaleMakesTheBoxLarger) {
    TestApp();
    TMessageDlg normal(nullptr, 100, "Text", "Warning", kMsgQuestion);
    TMessageDlg large(nullptr, 60, "Text", "Warning", kMsgQuestion);
    EXPECT_GT(large.width(), normal.width() * 3 / 2);
    EXPECT_GT(large.font().pointSizeF(), normal.font().pointSizeF() * 1.5);
}

// A blank answer is refused with a message through the dialogs passed in (here a FakeDialogs that
// records it), and the dialog stays open; the next answer is kept with its spaces.
TEST(InputOneString, ABlankAnswerIsRefusedAndTheDialogStays) {
    TestApp();
    FakeDialogs messages;
    TInputOneString request{"Enter folder name", "Folder", 300, false, false};
    TInputOneStringDialog dlg(nullptr, 100, request, messages);
    EXPECT_EQ(dlg.Edit()->text(), "Folder");
    EXPECT_EQ(dlg.Edit()->maxLength(), 100);
    EXPECT_EQ(dlg.windowTitle(), "Enter folder name");
    const int result = RunModal(dlg, [&](TInputOneStringDialog& d) {
        d.Edit()->setText("   ");
        d.OkBtn()->click();
        // The refusal must not close the dialog, since exec is still running.
        EXPECT_TRUE(d.isVisible());
        d.Edit()->setText(" Station ");
        d.OkBtn()->click();
    });
    EXPECT_EQ(result, kMrOk);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Invalid value!");
    EXPECT_EQ(messages.messages[0].caption, "Error");
    EXPECT_EQ(dlg.Text(), " Station ");
}

TEST(InputOneString, APasswordMayBeEmptyAndIsEchoedHidden) {
    TestApp();
    FakeDialogs messages;
    // Here the two flags are true, unlike the false ones above; they let an empty answer through
    // and hide the typed text.
    TInputOneString request{"Enter the password", "", 300, true, true};
    TInputOneStringDialog dlg(nullptr, 100, request, messages);
    EXPECT_EQ(dlg.Edit()->echoMode(), QLineEdit::Password);
    // Return in the empty edit accepts the dialog without any message.
    EXPECT_EQ(RunModal(dlg, [](TInputOneStringDialog& d) { QTest::keyClick(d.Edit(), Qt::Key_Return); }), kMrOk);
    EXPECT_TRUE(messages.messages.empty());
    // 101 characters do not fit.
    TInputOneStringDialog longer(nullptr, 100, request, messages);
    QTest::keyClicks(longer.Edit(), QString(101, 'x'));
    // The edit stops at 100 characters, so the 101st keystroke is dropped.
    EXPECT_EQ(longer.Edit()->text().size(), 100);
    TInputOneStringDialog cancel(nullptr, 100, request, messages);
    // Cancel gives QDialog::Rejected, not one of the kMr results.
    EXPECT_EQ(RunModal(cancel, [](TInputOneStringDialog& d) { d.CancelBtn()->click(); }), QDialog::Rejected);
}

// TWidgetDialogs runs the real input dialog and writes the typed text into the request only when
// OK is pressed. Closing the dialog returns false and leaves the earlier text in place.
TEST(WidgetDialogs, TheInputGivesTheTypedTextOnlyAfterOk) {
    TestApp();
    QWidget owner;
    TWidgetDialogs dialogs(&owner, [] { return 100; });
    TInputOneString request{"Enter folder name", "Folder", 300, false, false};
    QTimer::singleShot(0, [] {
        // The test holds no pointer to the dialog TWidgetDialogs opened, so it finds the dialog as
        // the active modal widget.
        auto* dlg = qobject_cast<TInputOneStringDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->Edit()->setText("Plant");
        dlg->OkBtn()->click();
    });
    EXPECT_TRUE(dialogs.InputOneString(request));
    EXPECT_EQ(request.Text, "Plant");
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(dialogs.InputOneString(request));
    EXPECT_EQ(request.Text, "Plant");
}

// The progress form stays application modal for as long as the handle from ShowProgress lives, and
// the handle passes the position and maximum on to its bar.
TEST(ProgressForm, BlocksOtherWindowsWhileItExists) {
    TestApp();
    QWidget owner;
    owner.show();
    TWidgetDialogs dialogs(&owner, [] { return 100; });
    {
        auto progress = dialogs.ShowProgress("Configuration is saving. Please wait\u2026", 10);
        auto* form = qobject_cast<TProgressForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Configuration is saving. Please wait\u2026");
        EXPECT_EQ(form->windowModality(), Qt::ApplicationModal);
        progress->SetPosition(4);
        EXPECT_EQ(form->ProgressBar()->value(), 4);
        progress->SetMaximum(3);
        EXPECT_EQ(form->ProgressBar()->maximum(), 3);
    }
    // Leaving the block destroys the handle, and after that no modal window remains.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Saves pictures of the dialogs into the folder named by ULVET_RENDER_DIR; the test is skipped
// when that variable is not set.
TEST(SmallDialogs, Render) {
    const char* dir = std::getenv("ULVET_RENDER_DIR");
    if (!dir) GTEST_SKIP() << "ULVET_RENDER_DIR not set";
    TestApp();
    const QString to = QString::fromUtf8(dir);
    TMessageDlg question(nullptr, 100, "Delete meter profile 'Test meter, management client' ?", "Warning",
                         kMsgQuestion);
    EXPECT_TRUE(question.grab().save(to + "/message_question.png"));
    TMessageDlg error(nullptr, 100, "Invalid value!", "Error", kMsgInformation);
    EXPECT_TRUE(error.grab().save(to + "/message_error.png"));
    TMessageDlg large(nullptr, 60, "You can only delete an empty folder", "Warning", kMsgInformation);
    EXPECT_TRUE(large.grab().save(to + "/message_scale60.png"));
    FakeDialogs messages;
    TInputOneStringDialog input(nullptr, 100, TInputOneString{"Enter folder name", "Folder", 300, false, false},
                                messages);
    EXPECT_TRUE(input.grab().save(to + "/input_folder.png"));
    TInputOneStringDialog password(nullptr, 100, TInputOneString{"Enter the password", "secret", 300, true, true},
                                   messages);
    EXPECT_TRUE(password.grab().save(to + "/input_password.png"));
    TProgressForm progress(nullptr, 100, "Configuration is saving. Please wait\u2026", 10);
    progress.SetPosition(4);
    EXPECT_TRUE(progress.grab().save(to + "/progress.png"));
}
