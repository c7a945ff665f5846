// The value list's model with many rows: rows added in one step whatever
// their number, each reached through the model as a row of its own, a long
// list refreshed by its view's repaint, and the view scrolled through.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "Frame_base.h"
#include "Qt_test_app.h"
#include "Value_list.h"

TEST(ValueList, ManyRowsAddedInOneStep) {
    TestApp();
    TValueListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetColumns({"Parameter", "Value"});
    m.Text = [](const TValueRow& r, int c) { return std::to_string(r.Kind) + ":" + std::to_string(r.Id) + "/" + std::to_string(c); };
    m.Editable = [](const TValueRow& r, int c) { return c == 1 && r.Kind == 5; };
    TValueRow* own = m.AddRow(nullptr, 1, 100);
    m.AddRow(own, 1, 101);  // a row below it
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    m.AddRows(50000, 5, 1);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(m.rowCount(), 50001);
    EXPECT_EQ(m.TopLevelCount(), 50001);

    // Row 40000: the 40000th of the run (ids from 1).
    const QModelIndex i = m.index(40000, 1);
    EXPECT_EQ(i.data().toString().toStdString(), "5:40000/1");
    TValueRow* row = m.RowOf(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Id, 40000);
    EXPECT_EQ(row->Index(), 40000);
    EXPECT_EQ(m.TopLevel(40000), row);  // the same record whenever it is reached
    EXPECT_EQ(m.RowOf(m.index(40000, 0)), row);
    EXPECT_EQ(m.IndexOf(row, 1), i);
    EXPECT_FALSE(m.parent(i).isValid());
    EXPECT_EQ(m.rowCount(m.index(40000, 0)), 0);
    EXPECT_TRUE(m.flags(i) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(40000, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.index(50001, 0).isValid());
    // The rows added one by one are what they were.
    EXPECT_EQ(m.TopLevel(0), own);
    EXPECT_EQ(m.rowCount(m.IndexOf(own, 0)), 1);
    EXPECT_TRUE(m.HasChildRows());

    // A long list is refreshed by its view's repaint, a short one by its rows.
    QSignalSpy refreshed(&m, &TValueListModel::Refreshed);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.Refresh();
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(changed.count(), 0);

    // A row after them: they become rows of their own, in order.
    m.AddRow(nullptr, 2, 7);
    ASSERT_EQ(m.rowCount(), 50002);
    EXPECT_EQ(m.TopLevel(50001)->Id, 7);
    EXPECT_EQ(m.TopLevel(5)->Id, 5);
    EXPECT_EQ(m.index(5, 1).data().toString().toStdString(), "5:5/1");

    m.Clear();
    EXPECT_EQ(m.rowCount(), 0);
    m.AddRows(3, 5, 1);
    m.Refresh();
    EXPECT_EQ(changed.count(), 1);
}

// A column of a long list is as wide as the widest text among its first
// rows and the rows in view: scrolled to a row far down with a long text,
// the column fits that text too; a fill that puts the view back at the top
// measures the top again.
TEST(ValueList, ALongListsColumnFitsTheRowsInView) {
    TestApp();
    constexpr int kLong = 150000;
    struct Page : TBaseFrame {
        Page() : TBaseFrame(nullptr, 100) {
            ValueList->Model().SetColumns({"Parameter", "Value"});
            ValueList->show();
        }
        std::string ValueListGetText(const TValueRow& row, int column) const override {
            if (column == 1 && row.Id == kLong) return std::string(120, 'W');
            return column == 0 ? std::to_string(row.Id) : "v";
        }
    } page;
    page.resize(400, 300);
    page.show();
    TValueListModel& m = page.ValueList->Model();
    m.BeginRebuild();
    m.AddRows(200000, 5, 0);
    m.EndRebuild();
    const int top = page.ValueList->ContentWidth(1);
    page.ValueList->scrollTo(m.index(kLong, 0), QAbstractItemView::PositionAtTop);
    QTest::qWait(20);
    const QFontMetrics metrics(page.ValueList->font());
    const int wide = page.ValueList->ContentWidth(1);
    EXPECT_GT(wide, metrics.horizontalAdvance(QString(120, 'W')));
    EXPECT_LT(top, wide / 4);
    m.BeginRebuild();
    m.Clear();
    m.AddRows(100, 5, 0);
    m.EndRebuild();
    EXPECT_EQ(page.ValueList->ContentWidth(1), top);
}

TEST(ValueList, AViewOfAMillionRowsScrollsToItsEnd) {
    TestApp();
    struct Page : TBaseFrame {
        Page() : TBaseFrame(nullptr, 100) {
            ValueList->Model().SetColumns({"Parameter", "Value"});
            ValueList->show();
        }
        std::string ValueListGetText(const TValueRow& row, int column) const override {
            return column == 0 ? std::to_string(row.Id) : "value " + std::to_string(row.Id);
        }
    } page;
    page.resize(400, 300);
    page.show();
    TValueListModel& m = page.ValueList->Model();
    m.BeginRebuild();
    m.AddRows(1000000, 5, 1);
    m.EndRebuild();
    page.ValueList->FitColumns();
    page.ValueList->scrollToBottom();
    QTest::qWait(20);
    const QModelIndex last = page.ValueList->indexAt(QPoint(5, page.ValueList->viewport()->height() - 20));
    ASSERT_TRUE(last.isValid()) << page.ValueList->viewport()->height();
    EXPECT_GE(last.row(), 1000000 - 30);
    EXPECT_EQ(last.sibling(last.row(), 1).data().toString().toStdString(), "value " + std::to_string(last.row() + 1));
}
