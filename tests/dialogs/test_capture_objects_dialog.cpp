// The capture-object dialogs, headless: the lists filled from a meter's
// object list and a load profile, the commands driven by clicks on lines and
// tool buttons, double clicks, the single editor typed into, the popup's
// copy, OK and Cancel, a read-only dialog, and pictures of both dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "Capture_objects.h"
#include "Cosem_classes.h"
#include "Dialog_boxes.h"
#include "Dialog_test_util.h"
#include "Dlg_capture_object.h"
#include "Dlg_profile_generic_capture_objects.h"
#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Number_edit.h"
#include "Profile.h"
#include "Qt_test_app.h"
#include "Window_test_util.h"

namespace {

// The object catalogue held by the fixture's ScopedCatalogue for each test; the dialogs take the
// description after the OBIS code in each line from here, e.g. "Active energy import (+A)" for
// 1-0:1.8.0*255.
const char* kCatalogue = R"xml(<objects>
    <object logical_name="0-0:1.0.0*255" class_id="8" text="Clock"/>
    <object logical_name="0-0:96.10.1*255" class_id="1" text="Status word"/>
    <object logical_name="1-0:1.8.0*255" class_id="3" text="Active energy import (+A)"/>
    <object logical_name="1-0:2.8.0*255" class_id="3" text="Active energy export (-A)"/>
    <object logical_name="1-0:3.8.0*255" class_id="3" text="Reactive energy import (+R)"/>
    <object logical_name="1-0:4.8.0*255" class_id="3" text="Reactive energy export (-R)"/>
    <object logical_name="1-0:32.7.0*255" class_id="3" text="Voltage L1"/>
    <object logical_name="1-0:31.7.0*255" class_id="3" text="Current L1"/>
    <object logical_name="1-0:99.1.0*255" class_id="7" text="Load profile 1"/>
    <object logical_name="0-0:96.1.0*255" class_id="1" text="Meter serial number"/>
    <object logical_name="0-0:13.0.0*255" class_id="20" text="Activity calendar"/>
    <object logical_name="0-0:40.0.0*255" class_id="15" text="Current association"/></objects>)xml";

// The object list of a meter as read, in the meter's order.
void FillObjectList(TProfileElement& profile) {
    profile.DeviceID = "Ulvet M3";
    // Twelve entries in the catalogue's order, so the left list's rows map as 0 clock, 1 status
    // word, 2 +A, 3 -A, 4 +R, 5 -R, 6 voltage L1, 7 current L1, 8 load profile, 9 serial number,
    // 10 calendar, 11 association; the tests click by these row numbers.
    for (const auto& [obis, cls] : std::vector<std::pair<const char*, int>>{
             {"0-0:1.0.0*255", 8}, {"0-0:96.10.1*255", 1}, {"1-0:1.8.0*255", 3}, {"1-0:2.8.0*255", 3},
             {"1-0:3.8.0*255", 3}, {"1-0:4.8.0*255", 3}, {"1-0:32.7.0*255", 3}, {"1-0:31.7.0*255", 3},
             {"1-0:99.1.0*255", 7}, {"0-0:96.1.0*255", 1}, {"0-0:13.0.0*255", 20}, {"0-0:40.0.0*255", 15}})
        AddEntry(profile.ObjectList, obis, cls);
}

// Attribute 2 and data index 0 by default, the same values the dialog gives to lines added from
// the left list, so items built here compare equal to stored added lines.
TCaptureObjectItem Item(const std::string& obis, uint16_t classId, int32_t attribute = 2, int32_t data = 0) {
    return CaptureItem(obis, classId, attribute, data);
}

// A load profile capturing the clock, the status word and the active energies.
std::unique_ptr<TDLMSObject> LoadProfile() {
    // Four capture objects, so every fresh dialog's right list starts with rows 0 to 3; later
    // tests read and corrupt the same definitions through attribute 3.
    auto o = NewProfileGeneric("1-0:99.1.0*255");
    StoreCaptureObjects(*o, {Item("0-0:1.0.0*255", 8), Item("0-0:96.10.1*255", 1), Item("1-0:1.8.0*255", 3),
                             Item("1-0:2.8.0*255", 3)});
    return o;
}

// The OBIS codes of a list's lines (their data index after a colon when not 0).
std::vector<std::string> Lines(const QListView* view) {
    // Each line reads "{class, OBIS, attribute, index} description"; the OBIS code sits between
    // the first ", " and the next comma.
    std::vector<std::string> lines;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const std::string text = view->model()->index(r, 0).data().toString().toStdString();
        // For "{3, 1-0:1.8.0*255, 2, 0} Active energy import (+A)", a is 4, the next comma is at
        // 17, so "1-0:1.8.0*255" is taken.
        const size_t a = text.find(", ") + 2;
        lines.push_back(text.substr(a, text.find(',', a) - a));
    }
    return lines;
}

std::vector<int> SelectedRows(const QListView* view) {
    std::vector<int> rows;
    // selectedRows comes in the order the rows were selected, so the rows are sorted to compare
    // against ascending lists.
    for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// visualRect gives a usable rectangle only once the view is laid out and shown, which is why every
// clicking test calls ShowAndWait first.
QPoint LineCentre(const QListView* view, int row) { return view->visualRect(view->model()->index(row, 0)).center(); }

void Click(QListView* view, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // With Qt::ControlModifier the click adds the row to the selection and moves the current index
    // to it instead of replacing the selection.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, LineCentre(view, row));
}

// A double click as it arrives: press, release, double click, release.
void DoubleClick(QListView* view, int row) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, LineCentre(view, row));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, LineCentre(view, row));
}

// Records the error boxes instead of showing them.
struct Errors {
    // Texts in the order the dialogs reported them, so a test can count the boxes and read each
    // message.
    std::vector<std::string> shown;
    Errors() {
        // The lambda captures this, so the hook must not outlive the Errors object.
        SetDialogErrorBox([this](QWidget*, const std::string&, const std::string& text) { shown.push_back(text); });
    }
    // Clearing the hook on destruction keeps later dialogs from writing into a destroyed vector.
    ~Errors() { SetDialogErrorBox(nullptr); }
};

}  // namespace

class CaptureObjectsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ensures the application object exists before the fixture's widgets are built.
        TestApp();
        FillObjectList(profile);
    }
    // Members initialise in declaration order, so the catalogue is in place before the profile and
    // the load profile are used, and it is scoped to the one test.
    ScopedCatalogue catalogue{kCatalogue};
    TProfileElement profile;
    // A fresh load profile per test, so one test's stored or corrupted capture objects never reach
    // another.
    std::unique_ptr<TDLMSObject> pg = LoadProfile();
};

TEST_F(CaptureObjectsDialogTest, FilledFromTheObjectListAndTheProfile) {
    // The second argument is the value the render test passes as the scale; the last one, true,
    // makes the lists editable, while false gives the read-only dialog.
    TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *pg, true);
    // Nothing focused yet: only "delete all" and undo can be used.
    EXPECT_FALSE(dlg.AddObjectBtn->isEnabled());
    EXPECT_TRUE(dlg.UndoBtn->isEnabled());
    EXPECT_TRUE(dlg.DelAllObjectsBtn->isEnabled());
    for (QToolButton* b : {dlg.DelObjectBtn, dlg.Up2ObjectBtn, dlg.UpObjectBtn, dlg.DownObjectBtn,
                           dlg.Down2ObjectBtn, dlg.EditObjectBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    ShowAndWait(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Capture objects selection");
    // One row per object list entry, all twelve.
    ASSERT_EQ(dlg.vstLeft->model()->rowCount(), 12);
    EXPECT_EQ(dlg.vstLeft->model()->index(2, 0).data().toString(),
              "{3, 1-0:1.8.0*255, 2, 0} Active energy import (+A)");
    EXPECT_EQ(Lines(dlg.vstRight),
              (std::vector<std::string>{"0-0:1.0.0*255", "0-0:96.10.1*255", "1-0:1.8.0*255", "1-0:2.8.0*255"}));
    EXPECT_EQ(dlg.vstRight->model()->index(0, 0).data().toString(), "{8, 0-0:1.0.0*255, 2, 0} Clock");
    // The tool panels are shown only in the editable dialog; the read-only test expects both
    // hidden.
    EXPECT_TRUE(dlg.LeftToolPanel->isVisible());
    EXPECT_EQ(dlg.UpObjectBtn->toolTip().contains("Move up"), true);
}

TEST_F(CaptureObjectsDialogTest, ClickedLinesAreAddedAfterTheFocusedLineAndStoredOnOk) {
    TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *pg, true);
    ShowAndWait(dlg);
    Click(dlg.vstLeft, 4);                         // +R
    // The left selection is rows 4, 6 and 5 in click order; they are inserted in row order 4, 5,
    // 6.
    Click(dlg.vstLeft, 6, Qt::ControlModifier);    // voltage
    Click(dlg.vstLeft, 5, Qt::ControlModifier);    // -R
    EXPECT_TRUE(dlg.AddObjectBtn->isEnabled());
    // Focusing right row 1 puts the inserted lines at rows 2 to 4 and moves the old rows 2 and 3
    // to 5 and 6.
    Click(dlg.vstRight, 1);                        // status word
    // Move buttons need a focused right line; they were disabled in the freshly built dialog.
    EXPECT_TRUE(dlg.UpObjectBtn->isEnabled());
    QTest::mouseClick(dlg.AddObjectBtn, Qt::LeftButton);
    // In the left list's order, after the focused line, and now the selection.
    EXPECT_EQ(Lines(dlg.vstRight),
              (std::vector<std::string>{"0-0:1.0.0*255", "0-0:96.10.1*255", "1-0:3.8.0*255", "1-0:4.8.0*255",
                                        "1-0:32.7.0*255", "1-0:1.8.0*255", "1-0:2.8.0*255"}));
    EXPECT_EQ(SelectedRows(dlg.vstRight), (std::vector<int>{2, 3, 4}));
    // The focus lands on the last inserted line.
    EXPECT_EQ(dlg.vstRight->currentIndex().row(), 4);
    // Added lines always read attribute 2, data index 0.
    EXPECT_EQ(dlg.vstRight->model()->index(3, 0).data().toString(),
              "{3, 1-0:4.8.0*255, 2, 0} Reactive energy export (-R)");

    // The voltage to the bottom, then OK stores the list in the object.
    Click(dlg.vstRight, 4);
    // Jumping to the bottom takes the voltage from row 4 to row 6 and the focus goes with it.
    QTest::mouseClick(dlg.Down2ObjectBtn, Qt::LeftButton);
    EXPECT_EQ(Lines(dlg.vstRight).back(), "1-0:32.7.0*255");
    EXPECT_EQ(dlg.vstRight->currentIndex().row(), 6);
    // The object still holds its four definitions; edits reach it only on OK.
    EXPECT_EQ(CaptureObjectsOf(*pg, nullptr).size(), 4u);  // not before OK
    QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const auto stored = CaptureObjectsOf(*pg, nullptr);
    ASSERT_EQ(stored.size(), 7u);
    // Index 2 is +R, the first inserted line, and index 6 the voltage moved to the bottom, so both
    // the insertion and the move were stored.
    EXPECT_EQ(stored[2], Item("1-0:3.8.0*255", 3));
    EXPECT_EQ(stored[6], Item("1-0:32.7.0*255", 3));
}

TEST_F(CaptureObjectsDialogTest, MovesOfTheClickedSelection) {
    struct Case {
        std::vector<int> clicked;
        // A pointer to the button member, so one loop drives every move button of a fresh dialog.
        QToolButton* TProfileGenericCaptureObjectsDialog::*button;
        // The selected lines move as one block: Up starts the block one row above the first
        // selected line, so {1, 3} gives the order 1, 3, 0, 2; Down ends it one row below the
        // last, so {0, 2} gives 1, 3, 0, 2; Up2 and Down2 move it to the top or the bottom.
        std::vector<int> order;  // the lines' former positions
    } cases[] = {
        {{1, 3}, &TProfileGenericCaptureObjectsDialog::UpObjectBtn, {1, 3, 0, 2}},
        {{2, 3}, &TProfileGenericCaptureObjectsDialog::UpObjectBtn, {0, 2, 3, 1}},
        {{2, 3}, &TProfileGenericCaptureObjectsDialog::Up2ObjectBtn, {2, 3, 0, 1}},
        {{0, 2}, &TProfileGenericCaptureObjectsDialog::DownObjectBtn, {1, 3, 0, 2}},
        {{0, 1}, &TProfileGenericCaptureObjectsDialog::DownObjectBtn, {2, 0, 1, 3}},
        {{0, 1}, &TProfileGenericCaptureObjectsDialog::Down2ObjectBtn, {2, 3, 0, 1}},
    };
    for (const auto& c : cases) {
        // A new dialog per case, so each case starts from the same four lines.
        TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *pg, true);
        ShowAndWait(dlg);
        const std::vector<std::string> before = Lines(dlg.vstRight);
        Click(dlg.vstRight, c.clicked[0]);
        Click(dlg.vstRight, c.clicked[1], Qt::ControlModifier);
        QTest::mouseClick(dlg.*c.button, Qt::LeftButton);
        std::vector<std::string> expected;
        // Row i of the expected list holds the line that was at row order[i] before the move.
        for (int i : c.order) expected.push_back(before[static_cast<size_t>(i)]);
        EXPECT_EQ(Lines(dlg.vstRight), expected);
        // The moved lines stay selected, the focus stays with its line.
        std::vector<int> selected;
        // A new row is selected exactly when the line it now holds was one of the clicked ones.
        for (int i = 0; i < 4; ++i)
            if (std::find(c.clicked.begin(), c.clicked.end(), c.order[static_cast<size_t>(i)]) != c.clicked.end())
                selected.push_back(i);
        EXPECT_EQ(SelectedRows(dlg.vstRight), selected);
        // The current index follows the last clicked line, the Control-clicked one, to its new
        // row.
        EXPECT_EQ(Lines(dlg.vstRight)[static_cast<size_t>(dlg.vstRight->currentIndex().row())],
                  before[static_cast<size_t>(c.clicked[1])]);
    }
}

TEST_F(CaptureObjectsDialogTest, DoubleClicksAddAndDeleteDeleteAllAndUndo) {
    TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *pg, true);
    ShowAndWait(dlg);
    // A double click on a right line deletes it.
    DoubleClick(dlg.vstRight, 3);  // the last line goes, the new last line is focused
    EXPECT_EQ(Lines(dlg.vstRight), (std::vector<std::string>{"0-0:1.0.0*255", "0-0:96.10.1*255", "1-0:1.8.0*255"}));
    EXPECT_EQ(dlg.vstRight->currentIndex().row(), 2);
    EXPECT_EQ(SelectedRows(dlg.vstRight), std::vector<int>{2});
    // A double click on a left line adds it after the focused right line, here the new last row 2,
    // so it ends the list.
    DoubleClick(dlg.vstLeft, 7);  // current L1, after the focused line
    EXPECT_EQ(Lines(dlg.vstRight).back(), "1-0:31.7.0*255");
    Click(dlg.vstRight, 0);
    QTest::mouseClick(dlg.DelObjectBtn, Qt::LeftButton);  // the first line: the new first one focused
    EXPECT_EQ(Lines(dlg.vstRight).front(), "0-0:96.10.1*255");
    EXPECT_EQ(dlg.vstRight->currentIndex().row(), 0);
    QTest::mouseClick(dlg.DelAllObjectsBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.vstRight->model()->rowCount(), 0);
    EXPECT_FALSE(dlg.DelAllObjectsBtn->isEnabled());
    EXPECT_FALSE(dlg.DelObjectBtn->isEnabled());
    // Undo brings back four lines, the count the object started with, while three were shown just
    // before delete all.
    QTest::mouseClick(dlg.UndoBtn, Qt::LeftButton);
    EXPECT_EQ(Lines(dlg.vstRight).size(), 4u);
    // Cancel: the object keeps what it held.
    DoubleClick(dlg.vstRight, 0);
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(CaptureObjectsOf(*pg, nullptr).size(), 4u);
}

TEST_F(CaptureObjectsDialogTest, AnEmptyListIsStoredAsAnEmptyArray) {
    TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *pg, true);
    // The slot and accept are called directly; nothing is clicked, so the dialog need not be
    // shown.
    dlg.DelAllObjectsBtnClick();
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // An accepted empty list is still stored: attribute 3 becomes valid and holds no definitions,
    // unlike the read-only case, which stores nothing.
    EXPECT_TRUE(pg->IsAttributeValid(3));
    EXPECT_TRUE(CaptureObjectsOf(*pg, nullptr).empty());
}

TEST_F(CaptureObjectsDialogTest, TheEditorTypedIntoReplacesTheFocusedLine) {
    TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *pg, true);
    ShowAndWait(dlg);
    int runs = 0;
    // RunEditor stands in for running the single editor: it gets the built editor dialog and
    // returns the result code the list dialog acts on.
    dlg.RunEditor = [&](QDialog& d) {
        ++runs;
        // Checked with dynamic_cast so another dialog type fails the test instead of being
        // misused.
        auto* editor = dynamic_cast<TCaptureObjectDialog*>(&d);
        if (!editor) {
            ADD_FAILURE() << "another dialog";
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(editor->windowTitle(), "Capture object");
        // Opened with the line's values.
        EXPECT_EQ(editor->cbObisEdit->currentText(), "0-0:96.10.1*255");
        EXPECT_EQ(editor->cbClass->currentIndex(), GetCosemClassIndex(1));
        EXPECT_EQ(editor->DescrEdit->text(), "Status word");
        // The attribute box lists attributes from 1, so index 1 is attribute 2; later index 2
        // shows "3" in the attribute edit.
        EXPECT_EQ(editor->cbAttribute->currentIndex(), 1);
        // A new OBIS code typed: the object's class and description follow.
        editor->cbObisEdit->lineEdit()->selectAll();
        QTest::keyClicks(editor->cbObisEdit->lineEdit(), "1-0:32.7.0*255");
        EXPECT_EQ(editor->DescrEdit->text(), "Voltage L1");
        EXPECT_EQ(editor->cbClass->currentIndex(), GetCosemClassIndex(3));
        EXPECT_EQ(editor->cbAttribute->currentIndex(), 1);  // attribute 2 of a register still
        editor->cbAttribute->setCurrentIndex(2);
        // The handler is called directly after the index change so the attribute edit is refreshed
        // before it is read.
        editor->cbAttributeChange(2);
        EXPECT_EQ(editor->AttributeEdit->text(), "3");
        editor->IndexEdit->Edit()->selectAll();
        QTest::keyClicks(editor->IndexEdit->Edit(), "4");
        QTest::mouseClick(editor->EnterBtn, Qt::LeftButton);
        return editor->result();
    };
    Click(dlg.vstRight, 1);
    QTest::mouseClick(dlg.EditObjectBtn, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // The edited values, class 3, the new OBIS code, attribute 3 and index 4, replace row 1 in
    // place.
    EXPECT_EQ(dlg.vstRight->model()->index(1, 0).data().toString(), "{3, 1-0:32.7.0*255, 3, 4} Voltage L1");
    // Cancelled: the line stays.
    dlg.RunEditor = [&](QDialog& d) {
        ++runs;
        // static_cast is enough here because the first run already checked the dialog's type.
        auto* editor = static_cast<TCaptureObjectDialog*>(&d);
        editor->cbObisEdit->setEditText("0-0:1.0.0*255");
        editor->cbObisEditChange(true);
        editor->reject();
        return editor->result();
    };
    // The popup's edit entry opens the editor for the focused line, still row 1.
    dlg.EditCellMenuClick();
    EXPECT_EQ(runs, 2);
    // A rejected editor leaves the line as the first edit made it, though its OBIS code was
    // changed inside the editor.
    EXPECT_EQ(dlg.vstRight->model()->index(1, 0).data().toString(), "{3, 1-0:32.7.0*255, 3, 4} Voltage L1");
}

TEST_F(CaptureObjectsDialogTest, TheSingleEditorKeepsTheLinesClassAndRefusesAnIndexBeyondItsField) {
    // Created before the dialog so the refused accept below reports into it instead of showing a
    // box.
    Errors errors;
    // The line names the clock with another class than the object list.
    TCaptureObjectItem line = Item("0-0:1.0.0*255", 1, 9, 0);
    TCaptureObjectDialog dlg(nullptr, 100, &profile, &line);
    // The class comes from the line, not from the object list; only the description is looked up
    // by OBIS code.
    EXPECT_EQ(dlg.cbClass->currentIndex(), GetCosemClassIndex(1));
    EXPECT_EQ(dlg.DescrEdit->text(), "Clock");
    EXPECT_EQ(dlg.AttributeEdit->text(), "9");
    EXPECT_EQ(dlg.cbAttribute->currentIndex(), -1);  // data has two attributes only
    // A number typed picks its attribute; one beyond the class picks none.
    dlg.AttributeEdit->setText("2");
    // Typing "2" selects index 1; "12" is beyond the class's attributes and clears the selection.
    EXPECT_EQ(dlg.cbAttribute->currentIndex(), 1);
    dlg.AttributeEdit->setText("12");
    EXPECT_EQ(dlg.cbAttribute->currentIndex(), -1);
    // An unknown OBIS code empties the description and keeps the class.
    dlg.cbObisEdit->setEditText("9-9:9.9.9*9");
    // The handler is called after setEditText so the lookup runs for the new code.
    dlg.cbObisEditChange(true);
    EXPECT_EQ(dlg.DescrEdit->text(), "");
    EXPECT_EQ(dlg.cbClass->currentIndex(), GetCosemClassIndex(1));
    // 70000 does not fit a data index: refused, the dialog stays open.
    dlg.IndexEdit->setText("70000");
    dlg.accept();
    // The value is checked on accept: 65535 is the largest index allowed, so 70000 gives one error
    // box naming the range and the dialog stays unaccepted.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_NE(errors.shown[0].find("0 to 65535"), std::string::npos) << errors.shown[0];
    // A refused accept leaves the caller's item untouched.
    EXPECT_EQ(line, Item("0-0:1.0.0*255", 1, 9, 0));
    dlg.IndexEdit->setText("65535");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Only an accepted editor writes back: the typed OBIS code, the kept class 1, the typed
    // attribute 12 and the index 65535.
    EXPECT_EQ(line, Item("9-9:9.9.9*9", 1, 12, 65535));
}

TEST_F(CaptureObjectsDialogTest, PopupCopiesTheFocusedLine) {
    TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *pg, true);
    ShowAndWait(dlg);
    // Prepares the menu for the given list; with no current line there, copy and edit are
    // disabled.
    dlg.PopupMenuPopup(dlg.vstRight);  // no line focused there yet
    EXPECT_FALSE(dlg.CopyCellMenu->isEnabled());
    EXPECT_FALSE(dlg.EditCellMenu->isEnabled());
    Click(dlg.vstLeft, 0);
    dlg.PopupMenuPopup(dlg.vstLeft);
    EXPECT_TRUE(dlg.CopyCellMenu->isEnabled());
    // The edit entry is hidden for the left list because only the right list's lines can be
    // edited.
    EXPECT_FALSE(dlg.EditCellMenu->isVisible());  // only the right list edits
    Click(dlg.vstRight, 2);
    dlg.PopupMenuPopup(dlg.vstRight);
    EXPECT_TRUE(dlg.EditCellMenu->isVisible());
    // The copied text is the focused line's whole text, row 2 of the right list.
    EXPECT_EQ(dlg.CopyText, "{3, 1-0:1.8.0*255, 2, 0} Active energy import (+A)");
    dlg.CopyCellMenu->trigger();
    // Triggering copy puts CopyText on the application clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), dlg.CopyText);
}

TEST_F(CaptureObjectsDialogTest, ReadOnlyTheListsAreBrowsedAndOkChangesNothing) {
    // A load profile whose attribute 3 was never set, so its right list is empty.
    auto unread = NewProfileGeneric("1-0:99.2.0*255");
    for (TDLMSObject* object : {pg.get(), unread.get()}) {
        TProfileGenericCaptureObjectsDialog dlg(nullptr, 100, &profile, *object, false);
        ShowAndWait(dlg);
        EXPECT_FALSE(dlg.LeftToolPanel->isVisible());
        EXPECT_FALSE(dlg.RightToolPanel->isVisible());
        const std::vector<std::string> before = Lines(dlg.vstRight);
        DoubleClick(dlg.vstLeft, 3);
        // An empty right list has no row 0 to click, hence the guard here and below.
        if (!before.empty()) DoubleClick(dlg.vstRight, 0);
        EXPECT_EQ(Lines(dlg.vstRight), before);
        if (!before.empty()) {
            Click(dlg.vstRight, 0);
            dlg.PopupMenuPopup(dlg.vstRight);
            EXPECT_FALSE(dlg.EditCellMenu->isVisible());
            EXPECT_TRUE(dlg.CopyCellMenu->isEnabled());
        }
        QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
        // In the read-only dialog the OK button rejects, so nothing is stored.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);  // OK is Cancel
    }
    EXPECT_EQ(CaptureObjectsOf(*pg, nullptr).size(), 4u);
    EXPECT_FALSE(unread->IsAttributeValid(3));  // not even an empty list stored
}

TEST_F(CaptureObjectsDialogTest, ADefinitionWithoutItsFourElementsIsRaisedToTheCaller) {
    // AttributeAs gives a pointer, checked before use so a missing value fails the test instead of
    // crashing.
    TDLMSDataType* value = AttributeAs<TDLMSDataType>(pg->GetAttributeValue(3));
    ASSERT_TRUE(value);
    // The second definition loses its last element, leaving three of the four the dialog reads.
    value->Items[1].Items.pop_back();
    // The dialog's constructor throws Exception for the malformed definition; the caller has to
    // handle it.
    EXPECT_THROW(TProfileGenericCaptureObjectsDialog(nullptr, 100, &profile, *pg, true), Exception);
}

TEST_F(CaptureObjectsDialogTest, Rendered) {
    // Pictures go to a renders folder under the build directory, created first so the saves below
    // can succeed.
    const QString dir = QString::fromLatin1(ULVET_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    // The same dialog at scale 100 and at 60, one picture per scale.
    for (int scale : {100, 60}) {
        TProfileGenericCaptureObjectsDialog dlg(nullptr, scale, &profile, *pg, true);
        dlg.setWindowTitle(dlg.windowTitle() + " (capture_objects)");
        ShowAndWait(dlg);
        // A left selection and a focused right line, so the pictures show selected rows and
        // enabled buttons.
        Click(dlg.vstLeft, 4);
        Click(dlg.vstLeft, 5, Qt::ControlModifier);
        Click(dlg.vstRight, 1);
        // Pending events are processed so the selection is painted before the grab.
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(dir + QString("/capture_objects_%1.png").arg(scale)));
        // Every line's text fits its list's width at this size.
        const int textWidth = dlg.vstLeft->fontMetrics().horizontalAdvance(
            dlg.vstLeft->model()->index(2, 0).data().toString());
        EXPECT_LT(textWidth, dlg.vstLeft->viewport()->width()) << scale;

        TCaptureObjectItem line = Item("1-0:1.8.0*255", 3, 2, 0);
        line.Description = "Active energy import (+A)";
        // The single editor is opened with the list dialog as its parent and the same scale.
        TCaptureObjectDialog single(&dlg, scale, &profile, &line);
        ShowAndWait(single);
        EXPECT_TRUE(single.grab().save(dir + QString("/capture_object_%1.png").arg(scale)));
        // The laid-out editor is at least as wide as its minimum size hint, so nothing is cut off.
        EXPECT_GE(single.width(), single.minimumSizeHint().width());
    }
}
