// The structure value editor, headless: elements typed in place through F2
// and Enter, a refused text, nested editors by Enter and double click, the
// array keys and menu, the list's navigation keys, bits by the space key and
// a click on the box, a read-only editor, the type hint under Ctrl, the
// popup's copy, and pictures of a structure and a bit string with names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include "Dialog_boxes.h"
#include "Dialog_hints.h"
#include "Dialog_test_util.h"
#include "Dlg_edit_struct.h"
#include "Dlmsobject.h"
#include "Profile.h"
#include "Qt_test_app.h"
#include "Window_test_util.h"

namespace {

using V = TDLMSDataType;

// Builds an unsigned 16-bit element, so its range is 0 to 65535; the refused text later on is
// 70000, just above that range.
V U16(uint64_t v) { return V::Unsigned(dtUInt16, v); }

// Reads the display text of one column for every row, top to bottom, so a test can compare a whole
// column with one vector.
std::vector<std::string> Column(const TStructDialog& d, int column) {
    std::vector<std::string> texts;
    const QAbstractItemModel* m = d.ValueList->model();
    for (int r = 0; r < m->rowCount(); ++r) texts.push_back(m->index(r, column).data().toString().toStdString());
    return texts;
}

// Gives (-1, -1) when the list has no current index, so a dropped focus can be compared like any
// other position.
std::pair<int, int> Focus(const TStructDialog& d) {
    const QModelIndex i = d.ValueList->currentIndex();
    return {i.isValid() ? i.row() : -1, i.isValid() ? i.column() : -1};
}

// Sends the key to the value list rather than the dialog, because the list handles the editing and
// navigation keys; the int key lets the navigation table store plain key codes.
void Key(TStructDialog& d, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(d.ValueList, static_cast<Qt::Key>(key), mods);
}

// Types a text into the in-place editor that is open and commits it by Enter.
void TypeInPlace(TStructDialog& d, const QString& text) {
    // The open editor is found as the focused line edit inside the value list; when none is found,
    // the ASSERT returns only from this helper and marks the test failed.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(edit && d.ValueList->isAncestorOf(edit)) << "no in-place editor";
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // The editor closes, then a refusal is shown.
    QApplication::processEvents();
    QApplication::processEvents();
}

// Whether an in-place editor is open (it has the focus).
bool Editing(const TStructDialog& d) {
    // Needs the edit to be focused inside the list and also visible, so an editor that still
    // exists but has been hidden does not count as open.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return edit && d.ValueList->isAncestorOf(edit) && edit->isVisible();
}

// Records error boxes and hints.
struct Recorder {
    std::vector<std::string> errors;
    std::vector<std::string> hints;
    Recorder() {
        // Replaces the error box with a recorder that stores "caption: text", for example "Error:
        // Invalid parameter value", so no modal box blocks a headless run.
        SetDialogErrorBox([this](QWidget*, const std::string& caption, const std::string& text) {
            errors.push_back(caption + ": " + text);
        });
        // Only the hint text is kept; an empty text is recorded like any other text, and the type
        // hint test relies on that.
        SetDialogHintWindow([this](QWidget*, const QPoint&, const std::string& text) { hints.push_back(text); });
    }
    // Resets both hooks so that later code does not call into a recorder that has been destroyed.
    ~Recorder() {
        SetDialogErrorBox(nullptr);
        SetDialogHintWindow(nullptr);
    }
};

QPoint CellCentre(const TStructDialog& d, int row, int column) {
    return d.ValueList->visualRect(d.ValueList->model()->index(row, column)).center();
}

// A double click as it arrives: press, release, double click, release.
void DoubleClick(TStructDialog& d, int row, int column) {
    // A press comes first because the view sees a double click only after a click on the same
    // spot.
    QTest::mouseClick(d.ValueList->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(d, row, column));
    QTest::mouseDClick(d.ValueList->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(d, row, column));
}

}  // namespace

// The recorder is a fixture member, so its hooks are in place before any dialog of the test
// exists, and they are removed after the test's local dialogs are destroyed.
class StructDialogTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    Recorder recorder;
};

TEST_F(StructDialogTest, AScalarIsTypedInPlaceAndABadTextRefused) {
    // As the render test shows, the arguments are the scale percentage, the profile and object
    // (null here, so no element names), the attribute number, the value, and true for an editable
    // editor.
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, V::Structure({U16(5), V::VisibleString("ab")}), {}, true);
    ShowAndWait(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Structure");
    EXPECT_EQ(dlg.ValueList->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("\u2116"));
    dlg.FocusCell(0, 1);
    Key(dlg, Qt::Key_F2);
    ASSERT_TRUE(Editing(dlg));
    // F2 opened the editor on the value of element 0; Enter commits "300", which fits the 16-bit
    // range, so it replaces 5.
    TypeInPlace(dlg, "300");
    EXPECT_FALSE(Editing(dlg));
    EXPECT_TRUE(dlg.isVisible());  // Enter closed the editor, not the dialog
    EXPECT_EQ(Column(dlg, 1)[0], "300");

    Key(dlg, Qt::Key_Return);  // Enter opens the editor as well
    ASSERT_TRUE(Editing(dlg));
    // 70000 does not fit 16 bits: one error is recorded, the cell keeps "300" and the dialog stays
    // open.
    TypeInPlace(dlg, "70000");
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"Error: Invalid parameter value"});
    EXPECT_EQ(Column(dlg, 1)[0], "300");
    EXPECT_TRUE(dlg.isVisible());

    // The name column is never typed into.
    dlg.FocusCell(1, 0);
    // Column 0 holds the element numbers and names, so F2 there opens no editor.
    Key(dlg, Qt::Key_F2);
    EXPECT_FALSE(Editing(dlg));
    QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetValue(), V::Structure({U16(300), V::VisibleString("ab")}));
}

TEST_F(StructDialogTest, CompositeElementsOpenANestedEditor) {
    const V inner = V::Structure({U16(1), U16(2)});
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, V::Array({inner, inner}), {}, true);
    ShowAndWait(dlg);
    int runs = 0;
    bool accept = true;
    int element = 2;  // the element number the nested editor opens on
    // Replaces the modal run of the nested editor, so the test can drive it and hand back its
    // result as if it had been executed.
    dlg.RunEditor = [&](QDialog& d) {
        ++runs;
        auto& nested = dynamic_cast<TStructDialog&>(d);
        // element is the one-based path entry, and the title shows the zero-based row: row 1 gives
        // path {2} and the title "Structure (1)".
        EXPECT_EQ(nested.windowTitle(), QString("Structure (%1)").arg(element - 1));
        EXPECT_EQ(nested.Editor().Path(), std::vector<int>{element});
        ShowAndWait(nested);
        nested.FocusCell(0, 1);
        Key(nested, Qt::Key_F2);
        TypeInPlace(nested, "9");
        QTest::mouseClick(accept ? nested.EnterBtn : nested.CancelBtn, Qt::LeftButton);
        return nested.result();
    };
    dlg.FocusCell(1, 1);
    // Enter on a composite value opens the nested editor instead of an in-place edit; accepting it
    // writes 9 into element 2.
    Key(dlg, Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dlg.GetValue(), V::Array({inner, V::Structure({U16(9), U16(2)})}));
    // A double click on the value opens it too; Cancel there keeps the element.
    accept = false;
    element = 1;
    DoubleClick(dlg, 0, 1);
    EXPECT_EQ(runs, 2);
    // The nested editor typed 9 but was cancelled, so element 1 keeps its old value.
    EXPECT_EQ(dlg.GetValue(), V::Array({inner, V::Structure({U16(9), U16(2)})}));
    // A double click on the name does not.
    DoubleClick(dlg, 0, 0);
    EXPECT_EQ(runs, 2);
}

TEST_F(StructDialogTest, ArrayElementsInsertedAddedAndDeleted) {
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, V::Array({U16(1), U16(2), U16(3)}), {}, true);
    ShowAndWait(dlg);
    dlg.FocusCell(2, 1);
    dlg.PopupMenuPopup();
    ASSERT_TRUE(dlg.AddAfterMenu->isEnabled());
    // "Add after" on row 2 appends a copy of that element after it and moves the focus to the copy
    // at row 3.
    dlg.AddAfterMenu->trigger();
    EXPECT_EQ(Column(dlg, 1), (std::vector<std::string>{"1", "2", "3", "3"}));
    EXPECT_EQ(Focus(dlg), std::make_pair(3, 1));
    // Delete removes the focused row 3; the focus goes to row 2, the new last row.
    Key(dlg, Qt::Key_Delete);
    EXPECT_EQ(Column(dlg, 1), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Focus(dlg), std::make_pair(2, 1));
    dlg.FocusCell(0, 1);
    // Insert puts a copy of row 0 before it; the focus stays at row 0, and the number column is
    // renumbered from 0 to 3.
    Key(dlg, Qt::Key_Insert);
    EXPECT_EQ(Column(dlg, 1), (std::vector<std::string>{"1", "1", "2", "3"}));
    EXPECT_EQ(Focus(dlg), std::make_pair(0, 1));
    EXPECT_EQ(Column(dlg, 0), (std::vector<std::string>{"0", "1", "2", "3"}));
    // Not from the name column.
    dlg.FocusCell(0, 0);
    // Neither Insert nor the menu works from the name column; the row count stays 4.
    Key(dlg, Qt::Key_Insert);
    dlg.PopupMenuPopup();
    EXPECT_FALSE(dlg.AddBeforeMenu->isEnabled());
    EXPECT_EQ(dlg.ValueList->model()->rowCount(), 4);

    // The only element deleted: an empty array, nothing focused, nothing offered.
    TStructDialog one(nullptr, 100, nullptr, nullptr, 2, V::Array({U16(7)}), {}, true);
    ShowAndWait(one);
    one.FocusCell(0, 1);
    // Deleting the only element leaves an empty array with no current cell, so the copy and add
    // commands are disabled.
    Key(one, Qt::Key_Delete);
    EXPECT_EQ(one.ValueList->model()->rowCount(), 0);
    EXPECT_EQ(Focus(one), std::make_pair(-1, -1));
    one.PopupMenuPopup();
    EXPECT_FALSE(one.CopyCellMenu->isEnabled());
    EXPECT_FALSE(one.AddAfterMenu->isEnabled());
    EXPECT_EQ(one.GetValue(), V::Array({}));

    // A structure has no array commands at all.
    TStructDialog structure(nullptr, 100, nullptr, nullptr, 2, V::Structure({U16(7)}), {}, true);
    EXPECT_FALSE(structure.AddBeforeMenu->isVisible());
    structure.FocusCell(0, 1);
    // Delete on a structure element removes nothing, since a structure's element count is fixed.
    Key(structure, Qt::Key_Delete);
    EXPECT_EQ(structure.ValueList->model()->rowCount(), 1);
}

TEST_F(StructDialogTest, NavigationKeys) {
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, V::Array({U16(1), U16(2), U16(3), U16(4), U16(5)}), {},
                      true);
    ShowAndWait(dlg);
    // Each step is applied in order from cell (2, 1) and gives the focus expected after its key.
    // Ctrl+End and Ctrl+PageDown go to the last row and Ctrl+Home and Ctrl+PageUp to the first.
    // Left, Right and Home stay in the value column, and Down moves one row.
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        std::pair<int, int> focus;
    } steps[] = {
        {Qt::Key_End, Qt::ControlModifier, {4, 1}}, {Qt::Key_Home, Qt::ControlModifier, {0, 1}},
        {Qt::Key_PageDown, Qt::ControlModifier, {4, 1}}, {Qt::Key_PageUp, Qt::ControlModifier, {0, 1}},
        {Qt::Key_Left, Qt::NoModifier, {0, 1}},         {Qt::Key_Right, Qt::NoModifier, {0, 1}},
        {Qt::Key_Home, Qt::NoModifier, {0, 1}},         {Qt::Key_Down, Qt::NoModifier, {1, 1}},
    };
    dlg.FocusCell(2, 1);
    for (const auto& s : steps) {
        Key(dlg, s.key, s.mods);
        EXPECT_EQ(Focus(dlg), s.focus) << s.key;
    }
    // A click on the header drops the focus.
    QTest::mouseClick(dlg.ValueList->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, dlg.ValueList->horizontalHeader()->height() / 2));
    EXPECT_EQ(Focus(dlg), std::make_pair(-1, -1));
    EXPECT_TRUE(dlg.ValueList->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(StructDialogTest, BitsBySpaceClickAndTypedText) {
    // Row n is bit n, counted from the most significant bit of the first byte: 0xA0 sets rows 0
    // and 2, and 0x01 sets row 15, as the checks below expect.
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, V::BitString(16, {0xA0, 0x01}), {}, true);
    ShowAndWait(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Bit String");
    ASSERT_EQ(dlg.ValueList->model()->rowCount(), 16);
    auto checked = [&](int row) {
        return dlg.ValueList->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    };
    EXPECT_TRUE(checked(0));
    EXPECT_FALSE(checked(1));
    EXPECT_TRUE(checked(15));
    dlg.FocusCell(1, 1);
    // Space on the value cell of row 1 sets that bit, and its value column then shows "1".
    Key(dlg, Qt::Key_Space);
    EXPECT_TRUE(checked(1));
    EXPECT_EQ(Column(dlg, 1)[1], "1");
    // A click on the box of bit 3.
    QStyleOptionViewItem opt;
    opt.initFrom(dlg.ValueList->viewport());
    opt.rect = dlg.ValueList->visualRect(dlg.ValueList->model()->index(3, 0));
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box = dlg.ValueList->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt,
                                                            dlg.ValueList);
    QTest::mouseClick(dlg.ValueList->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_TRUE(checked(3));
    // Typed: "1 " sets bit 8, "2" is refused and leaves the bit.
    dlg.FocusCell(8, 1);
    Key(dlg, Qt::Key_F2);
    // "1 " with a trailing space is accepted and sets bit 8, while the following "2" is refused
    // with the single recorded error.
    TypeInPlace(dlg, "1 ");
    EXPECT_TRUE(checked(8));
    Key(dlg, Qt::Key_F2);
    TypeInPlace(dlg, "2");
    EXPECT_TRUE(checked(8));
    EXPECT_EQ(recorder.errors.size(), 1u);
    dlg.accept();
    // Rows 0 to 3 are now set, which gives 0xF0, and rows 8 and 15 give 0x81.
    EXPECT_EQ(dlg.GetValue(), V::BitString(16, {0xF0, 0x81}));
}

TEST_F(StructDialogTest, ReadOnlyNothingChanges) {
    const V value = V::Array({U16(1), V::BitString(8, {0x80}), V::Structure({U16(2)})});
    // false makes the editor read-only, so no key, menu or nested editor below may change the
    // value.
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, value, {}, false);
    ShowAndWait(dlg);
    dlg.FocusCell(0, 1);
    Key(dlg, Qt::Key_F2);
    EXPECT_FALSE(Editing(dlg));
    Key(dlg, Qt::Key_Return);
    EXPECT_FALSE(Editing(dlg));
    Key(dlg, Qt::Key_Insert);
    Key(dlg, Qt::Key_Delete);
    EXPECT_EQ(dlg.ValueList->model()->rowCount(), 3);
    dlg.PopupMenuPopup();
    // Copying still works when read-only, while Delete is disabled.
    EXPECT_TRUE(dlg.CopyCellMenu->isEnabled());
    EXPECT_FALSE(dlg.DeleteMenu->isEnabled());
    int runs = 0;
    // The nested bit editor is read-only too: bit 0 starts set, since 0x80 sets row 0, it is still
    // set after Space, and its box is not user-checkable.
    dlg.RunEditor = [&](QDialog& d) {
        ++runs;
        auto& bits = dynamic_cast<TStructDialog&>(d);
        ShowAndWait(bits);
        bits.FocusCell(0, 1);
        Key(bits, Qt::Key_Space);
        EXPECT_EQ(bits.ValueList->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_FALSE(bits.ValueList->model()->flags(bits.ValueList->model()->index(0, 0)) & Qt::ItemIsUserCheckable);
        QTest::mouseClick(bits.EnterBtn, Qt::LeftButton);
        return bits.result();
    };
    dlg.FocusCell(1, 1);
    Key(dlg, Qt::Key_Return);  // a nested editor opens read-only
    EXPECT_EQ(runs, 1);
    QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
    // A read-only editor gives Rejected even from OK, and GetValue returns the value it was given.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);  // OK is Cancel
    EXPECT_EQ(dlg.GetValue(), value);
}

TEST_F(StructDialogTest, CtrlOverAValueShowsItsType) {
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, V::Structure({U16(5), V::BitString(8, {0})}), {}, true);
    ShowAndWait(dlg);
    auto move = [&](int row, int column, Qt::KeyboardModifiers mods) {
        const QPoint at = CellCentre(dlg, row, column);
        QMouseEvent e(QEvent::MouseMove, at, dlg.ValueList->viewport()->mapToGlobal(at), Qt::NoButton,
                      Qt::NoButton, mods);
        QApplication::sendEvent(dlg.ValueList->viewport(), &e);
        return recorder.hints.empty() ? std::string("<none>") : recorder.hints.back();
    };
    // Only Ctrl over a value cell gives the type text; the name column, no modifier and Shift each
    // record an empty text.
    EXPECT_EQ(move(0, 1, Qt::ControlModifier), " TYPE: 18 (UINT16) ");
    EXPECT_EQ(move(0, 0, Qt::ControlModifier), "");
    EXPECT_EQ(move(0, 1, Qt::NoModifier), "");
    EXPECT_EQ(move(0, 1, Qt::ShiftModifier), "");
    EXPECT_EQ(move(1, 1, Qt::ControlModifier), " TYPE: 4 (BITSTRING) ");
}

TEST_F(StructDialogTest, PopupCopiesTheFocusedCell) {
    TStructDialog dlg(nullptr, 100, nullptr, nullptr, 2, V::Structure({U16(5), V::VisibleString("meter 7")}), {},
                      true);
    ShowAndWait(dlg);
    // Row -1 leaves no cell focused, so there is nothing to copy.
    dlg.FocusCell(-1, 0);
    dlg.PopupMenuPopup();
    EXPECT_FALSE(dlg.CopyCellMenu->isEnabled());
    // A right click moves the focus to the clicked cell before the menu is built.
    QTest::mouseClick(dlg.ValueList->viewport(), Qt::RightButton, Qt::NoModifier, CellCentre(dlg, 1, 1));
    EXPECT_EQ(Focus(dlg), std::make_pair(1, 1));  // the right click focuses
    dlg.PopupMenuPopup();
    // Building the menu takes the text of the focused cell, and triggering Copy puts that text on
    // the clipboard.
    EXPECT_EQ(dlg.CopyText, "meter 7");
    dlg.CopyCellMenu->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "meter 7");
}

TEST_F(StructDialogTest, RenderedWithElementNames) {
    // The catalogue maps a logical name, class and attribute to one-based element names; the
    // objects below use the same logical names and attributes 8 and 2, so their rows get those
    // names.
    ScopedCatalogue catalogue(R"(
        <arrays><object logical_name="0-0:17.0.0*255" class_id="71" attribute="8"/>
          <element index="1" text="Emergency profile id"/><element index="2" text="Activation time"/>
          <element index="3" text="Duration, s"/></arrays>
        <arrays><object logical_name="0-0:96.5.0*255" class_id="1" attribute="2"/>
          <element index="1" text="Cover opened"/><element index="2" text="Terminal cover opened"/>
          <element index="3" text="Magnetic field"/><element index="4" text="Clock invalid"/>
          <element index="5" text="Battery low"/><element index="6" text="Power failure"/>
          <element index="7" text="Reverse energy"/><element index="8" text="Overcurrent"/>
          <element index="9" text="Memory error"/><element index="10" text="Parameters changed"/>
          <element index="11" text="Time adjusted"/><element index="12" text="Relay open"/></arrays>)");
    TProfileElement profile;
    profile.DeviceID = "Ulvet M3";
    TDLMSObject limiter(71);
    limiter.SetLogicalNameText("0-0:17.0.0*255");
    TDLMSObject status(1);
    status.SetLogicalNameText("0-0:96.5.0*255");
    V when = V::Make(dtDateTime);
    when.FromText("28.04.2026 12:00:00");
    const V emergency = V::Structure({U16(3), when, V::Unsigned(dtUInt32, 3600)});
    const V bits = V::BitString(16, {0x91, 0x04});
    // Pictures go to a renders folder under the build directory, which is created first when it is
    // missing.
    const QString dir = QString::fromLatin1(ULVET_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    for (int scale : {100, 60}) {
        TStructDialog s(nullptr, scale, &profile, &limiter, 8, emergency, {}, true);
        s.setWindowTitle(s.windowTitle() + " (emergency_profile)");
        ShowAndWait(s);
        s.FocusCell(1, 1);
        QApplication::processEvents();
        // The name column joins the zero-based row number with the catalogue text of element row +
        // 1: row 1 is element 2, "Activation time".
        EXPECT_EQ(Column(s, 0)[1], "1 Activation time");
        EXPECT_TRUE(s.grab().save(dir + QString("/struct_%1.png").arg(scale)));
        // The name and the value of every row fit their columns.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_LT(s.ValueList->fontMetrics().horizontalAdvance(
                              QString::fromStdString(Column(s, c)[static_cast<size_t>(r)])),
                          s.ValueList->columnWidth(c))
                    << r << "," << c << " at " << scale;

        TStructDialog b(nullptr, scale, &profile, &status, 2, bits, {}, true);
        ShowAndWait(b);
        b.FocusCell(3, 1);
        QApplication::processEvents();
        // Row 0 of the bit string takes element 1 of its catalogue entry, "Cover opened".
        EXPECT_EQ(Column(b, 0)[0], "0 Cover opened");
        EXPECT_TRUE(b.grab().save(dir + QString("/bitstring_%1.png").arg(scale)));
    }
}
