// The column selection dialog, headless: rows ticked from the page's
// choice, ticks turned by clicks and the space key, the select-all box, OK
// and Cancel, names from the node's meter, a choice that does not fit, the
// popup's copy, the page's Columns button with a list that changes under
// the open dialog, and pictures of the dialog filled from the test meter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "../frames/Profile_meter_page.h"
#include "../frames/Profile_test_util.h"
#include "Dlg_columns.h"
#include "Meter_tree.h"
#include "Profile_page.h"
#include "Qt_test_app.h"
#include "Window_test_util.h"

using namespace profile_test;

namespace {

std::vector<Def> FourColumns() { return {{8, kClockLn}, {1, kStatusLn}, {3, kImportLn}, {3, kExportLn, 2, 5}}; }

TColumnBits Bits(std::initializer_list<int> bits) {
    TColumnBits b;
    for (int x : bits) b.Append(x != 0);
    return b;
}

TColumnBits Ticks(const TColumnsDialog& d, size_t count) {
    TColumnBits b(count);
    d.GetColumns(b);
    return b;
}

QPoint CellCentre(QTableView* list, int row, int column) {
    return list->visualRect(list->model()->index(row, column)).center();
}

// The centre of a row's check box in column 0.
QPoint CheckPoint(QTableView* list, int row) {
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.rect = list->visualRect(list->model()->index(row, 0));
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
}

// The names the test meter's device description gives its profile's objects.
const std::vector<DeviceScope::Name> kNames = {
    {"0-0:1.0.0*255", 8, "Clock"},
    {"0-0:96.10.1*255", 1, "Status word"},
    {"1-0:1.8.0*255", 3, "Active energy import (+A)"},
    {"1-0:2.8.0*255", 3, "Active energy export (-A)"},
    {"1-0:3.8.0*255", 3, "Reactive energy import (+R)"},
    {"1-0:4.8.0*255", 3, "Reactive energy export (-R)"},
};

}  // namespace

class ColumnsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    std::vector<TDLMSDataType> columns = CaptureObjectValues(FourColumns());
};

TEST_F(ColumnsDialogTest, TicksFollowTheChoiceAndOkHandsThemBack) {
    TColumnsDialog dlg(nullptr, 100, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Columns selection");
    EXPECT_EQ(dlg.EnterBtn->text(), "OK");
    EXPECT_EQ(dlg.CancelBtn->text(), "Cancel");
    EXPECT_TRUE(dlg.CheckBox->isChecked());
    EXPECT_GE(dlg.minimumWidth(), 400);
    EXPECT_GE(dlg.minimumHeight(), 300);
    dlg.SetColumns(columns, Bits({1, 0, 1, 1}));
    ShowAndWait(dlg);
    QTableView* list = dlg.ValueList;
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_FALSE(list->horizontalHeader()->isVisible());
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), "{8, 0-0:1.0.0*255, 2, 0} ");
    EXPECT_EQ(list->model()->index(3, 1).data().toString(), "{3, 1-0:2.8.0*255, 2, 5} ");
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(Ticks(dlg, 4), Bits({1, 0, 1, 1}));

    // A click on a check box turns it; a click on the text only focuses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, CheckPoint(list, 1));
    EXPECT_EQ(Ticks(dlg, 4), Bits({1, 1, 1, 1}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(list, 0, 1));
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(Ticks(dlg, 4), Bits({1, 1, 1, 1}));
    // Space turns the focused row from either column.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(Ticks(dlg, 4), Bits({0, 1, 1, 1}));

    dlg.open();
    QTest::mouseClick(dlg.EnterBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), 1);  // the page reads the ticks on modal result 1
}

TEST_F(ColumnsDialogTest, TheSelectAllBoxTicksOrUnticksEveryRow) {
    TColumnsDialog dlg(nullptr, 100, nullptr);
    dlg.SetColumns(columns, Bits({1, 0, 1, 1}));
    ShowAndWait(dlg);
    QTest::mouseClick(dlg.CheckBox, Qt::LeftButton);
    EXPECT_FALSE(dlg.CheckBox->isChecked());
    EXPECT_EQ(Ticks(dlg, 4), Bits({0, 0, 0, 0}));
    // The box does not follow single rows.
    dlg.ToggleRow(2);
    EXPECT_FALSE(dlg.CheckBox->isChecked());
    QTest::mouseClick(dlg.CheckBox, Qt::LeftButton);
    EXPECT_EQ(Ticks(dlg, 4), Bits({1, 1, 1, 1}));
    EXPECT_EQ(dlg.ValueList->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(ColumnsDialogTest, NamesFromTheNodesMeter) {
    DeviceScope device(kNames);
    TProfileElement meter;
    meter.DeviceID = DeviceScope::kDevice;
    TMeterNode node;
    node.Data.Kind = kFrameLoadProfile;
    node.Data.Profile = &meter;
    TColumnsDialog named(nullptr, 100, &node);
    named.SetColumns(columns, TColumnBits(4, true));
    EXPECT_EQ(named.ValueList->model()->index(2, 1).data().toString(),
              "{3, 1-0:1.8.0*255, 2, 0} Active energy import (+A)");
    // A node without a meter, or no node: the numbers alone.
    TMeterNode bare;
    TColumnsDialog plain(nullptr, 100, &bare);
    plain.SetColumns(columns, TColumnBits(4, true));
    EXPECT_EQ(plain.ValueList->model()->index(2, 1).data().toString(), "{3, 1-0:1.8.0*255, 2, 0} ");
}

TEST_F(ColumnsDialogTest, AChoiceThatDoesNotFitShowsNothing) {
    TColumnsDialog dlg(nullptr, 100, nullptr);
    dlg.SetColumns(columns, Bits({1, 1, 1}));
    EXPECT_EQ(dlg.ValueList->model()->rowCount(), 0);
    TColumnBits choice = Bits({1, 0, 1});
    dlg.GetColumns(choice);
    EXPECT_EQ(choice, Bits({1, 0, 1}));
}

TEST_F(ColumnsDialogTest, CopyTakesTheFocusedCell) {
    TColumnsDialog dlg(nullptr, 100, nullptr);
    dlg.SetColumns(columns, TColumnBits(4, true));
    ShowAndWait(dlg);
    dlg.PopupMenuPopup();
    EXPECT_FALSE(dlg.CopyCellMenu->isEnabled());
    EXPECT_EQ(dlg.CopyCellMenu->text(), "Copy");
    // A right press focuses the cell the menu is for.
    QTest::mousePress(dlg.ValueList->viewport(), Qt::RightButton, Qt::NoModifier, CellCentre(dlg.ValueList, 2, 1));
    QTest::mouseRelease(dlg.ValueList->viewport(), Qt::RightButton, Qt::NoModifier, CellCentre(dlg.ValueList, 2, 1));
    QApplication::processEvents();
    dlg.PopupMenu->hide();
    dlg.PopupMenuPopup();
    ASSERT_TRUE(dlg.CopyCellMenu->isEnabled());
    EXPECT_EQ(dlg.CopyText, "{3, 1-0:1.8.0*255, 2, 0} ");
    dlg.CopyCellMenu->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "{3, 1-0:1.8.0*255, 2, 0} ");
}

TEST_F(ColumnsDialogTest, ThePagesColumnsButton) {
    MeterPage p(20);
    TProfilePage empty;
    TPageDialogs dialogs(nullptr, [] { return 100; });
    bool ran = false;
    dialogs.Run = [&](QDialog&) { ran = true; return 1; };
    EXPECT_EQ(empty.ChooseColumns(dialogs), 0);
    EXPECT_FALSE(ran);  // nothing to choose before a read

    p.Read(TProfileSelection{});
    ASSERT_EQ(p.page.ColumnSelection, TColumnBits(6, true));
    // OK: the ticks become the page's choice for its next read.
    dialogs.Run = [](QDialog& d) {
        auto& dlg = static_cast<TColumnsDialog&>(d);
        EXPECT_EQ(dlg.ValueList->model()->rowCount(), 6);
        dlg.ToggleRow(1);
        dlg.ToggleRow(5);
        return static_cast<int>(QDialog::Accepted);
    };
    EXPECT_EQ(p.page.ChooseColumns(dialogs), QDialog::Accepted);
    EXPECT_EQ(p.page.ColumnSelection, Bits({1, 0, 1, 1, 1, 0}));
    // Cancel leaves it.
    dialogs.Run = [](QDialog& d) {
        static_cast<TColumnsDialog&>(d).CheckBoxClick();
        return static_cast<int>(QDialog::Rejected);
    };
    p.page.ChooseColumns(dialogs);
    EXPECT_EQ(p.page.ColumnSelection, Bits({1, 0, 1, 1, 1, 0}));
    // A read that brings another column list while the dialog is open: the
    // ticks made for the old list are dropped.
    dialogs.Run = [&](QDialog& d) {
        static_cast<TColumnsDialog&>(d).ToggleRow(0);
        p.page.Columns.pop_back();
        p.page.ColumnSelection = TColumnBits(5, true);
        return static_cast<int>(QDialog::Accepted);
    };
    p.page.ChooseColumns(dialogs);
    EXPECT_EQ(p.page.ColumnSelection, TColumnBits(5, true));
}

TEST_F(ColumnsDialogTest, RenderedWithTheTestMetersProfile) {
    DeviceScope device(kNames);
    MeterPage p(20);
    p.session.profile.DeviceID = DeviceScope::kDevice;
    p.Read(TProfileSelection{});
    TMeterNode node;
    node.Data.Profile = &p.session.profile;
    const QString dir = QString::fromLatin1(ULVET_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    for (int scale : {100, 60}) {
        TColumnsDialog dlg(nullptr, scale, &node);
        dlg.SetColumns(p.page.Columns, Bits({1, 0, 1, 1, 0, 1}));
        ShowAndWait(dlg);
        QTest::mouseClick(dlg.ValueList->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(dlg.ValueList, 2, 1));
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(dir + QString("/columns_%1.png").arg(scale)));
        // Every row's text fits the list's width.
        QTableView* list = dlg.ValueList;
        for (int r = 0; r < 6; ++r)
            EXPECT_LT(list->fontMetrics().horizontalAdvance(list->model()->index(r, 1).data().toString()),
                      list->columnWidth(1))
                << scale << " row " << r;
        EXPECT_GE(list->columnWidth(0), list->style()->pixelMetric(QStyle::PM_IndicatorWidth));
    }
}
