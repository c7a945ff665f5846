// The "Parameterize" dialog, headless, over a fake main window: its texts,
// the place count edit (clamped at once), switching places by their numbers
// and the header, the port picker (Enter keeps, Escape leaves), Start and
// Stop around a batch with the grid showing its results, closing during a
// batch, and a render of the dialog with places and results
// (ULVET_RENDER_DIR: param_dialog.png, param_dialog_scale70.png and
// param_dialog_picker.png there).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "Dlg_param.h"
#include "Host.h"
#include "Param_fake_host.h"
#include "Qt_test_app.h"

namespace {

struct Dialog {
    bool app = (TestApp(), true);
    FakeParamHost host;
    std::unique_ptr<TParamDialog> d;

    explicit Dialog(std::vector<std::string> ports, int scale = 100) {
        host.count = static_cast<int>(ports.size());
        for (size_t i = 0; i < ports.size(); ++i) host.ports[i + 1] = ports[i];
        d = std::make_unique<TParamDialog>(nullptr, host);
        d->ScaleBy(scale);
        d->show();
        QCoreApplication::processEvents();
    }
    QString Cell(int place, int column) const {
        return d->StringGrid->model()->index(place - 1, column).data().toString();
    }
    QPoint CellCentre(int place, int column) const {
        return d->StringGrid->visualRect(d->StringGrid->model()->index(place - 1, column)).center();
    }
    void Click(int place, int column) {
        QTest::mouseClick(d->StringGrid->viewport(), Qt::LeftButton, {}, CellCentre(place, column));
    }
    // As a real double click arrives: a press, then a double click.
    void DoubleClick(int place, int column) {
        QTest::mouseClick(d->StringGrid->viewport(), Qt::LeftButton, {}, CellCentre(place, column));
        QTest::mouseDClick(d->StringGrid->viewport(), Qt::LeftButton, {}, CellCentre(place, column));
    }
    void ClickHeader(int column) {
        QHeaderView* h = d->StringGrid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    void TypeCount(const QString& text) {
        // Typed over the selected count (an emptied edit shows 1 at once).
        d->PlaceEdit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(d->PlaceEdit, Qt::Key_Delete);
        else
            QTest::keyClicks(d->PlaceEdit, text);
    }
};

}  // namespace

TEST(ParamDialog, TextsAndTheGridOfPlaces) {
    Dialog t({"COM1", "", "/dev/ttyUSB0"});
    TParamDialog& d = *t.d;
    EXPECT_EQ(d.windowTitle(), "Parameterize");
    EXPECT_EQ(d.PlaceLabel->text(), "Places:");
    EXPECT_EQ(d.StartBtn->text(), "Start");
    EXPECT_EQ(d.StopBtn->text(), "Stop");
    EXPECT_TRUE(d.StartBtn->isEnabled());
    EXPECT_FALSE(d.StopBtn->isEnabled());
    EXPECT_FALSE(d.ComboBox->isVisible());
    EXPECT_EQ(d.PlaceEdit->value(), 3);
    ASSERT_EQ(d.StringGrid->model()->rowCount(), 3);
    EXPECT_EQ(d.StringGrid->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("\u2116"));
    EXPECT_EQ(d.StringGrid->model()->headerData(1, Qt::Horizontal).toString(), "Port");
    EXPECT_EQ(t.Cell(2, 0), "2");
    EXPECT_EQ(t.Cell(1, 1), "COM1");
    EXPECT_EQ(t.Cell(2, 1), "");
    EXPECT_EQ(t.Cell(3, 1), "/dev/ttyUSB0");
    EXPECT_EQ(t.Cell(1, 2), "");
    // The port column shows a device path whole.
    EXPECT_GE(d.StringGrid->columnWidth(1), d.StringGrid->fontMetrics().horizontalAdvance("/dev/ttyUSB0"));
    // The rows are as high as the port picker.
    EXPECT_EQ(d.StringGrid->rowHeight(0), d.ComboBox->sizeHint().height());
    EXPECT_GE(d.width(), 400);
    EXPECT_GE(d.height(), 310);
}

TEST(ParamDialog, ThePlaceCountIsClampedAsItIsTyped) {
    Dialog t({"COM1", "COM2"});
    TParamDialog& d = *t.d;
    const std::pair<QString, int> cases[] = {{"", 1}, {"0", 1}, {"150", 96}, {"5", 5}, {"96", 96}, {"12", 12}};
    for (const auto& [typed, count] : cases) {
        t.TypeCount(typed);
        EXPECT_EQ(t.host.count, count) << typed.toStdString();
        EXPECT_EQ(d.PlaceEdit->text(), QString::number(count)) << typed.toStdString();
        EXPECT_EQ(d.StringGrid->model()->rowCount(), count) << typed.toStdString();
    }
    // The arrows step within 1..96.
    t.TypeCount("96");
    d.PlaceEdit->stepUp();
    EXPECT_EQ(t.host.count, 96);
    EXPECT_EQ(d.PlaceEdit->value(), 96);
    t.TypeCount("1");
    d.PlaceEdit->stepDown();
    EXPECT_EQ(t.host.count, 1);
    EXPECT_EQ(d.PlaceEdit->value(), 1);
}

TEST(ParamDialog, NumbersAndTheHeaderSwitchPlaces) {
    Dialog t({"COM1", "COM2", "COM3"});
    t.Click(2, 0);
    EXPECT_EQ(t.host.states[2], kPlaceOff);
    t.Click(2, 0);
    EXPECT_EQ(t.host.states[2], kPlaceOn);
    t.Click(2, 1);  // the port and state cells switch nothing
    t.Click(2, 2);
    EXPECT_EQ(t.host.states[2], kPlaceOn);
    t.DoubleClick(3, 0);  // two presses: off and on again
    EXPECT_EQ(t.host.states[3], kPlaceOn);

    t.ClickHeader(0);  // place 1 on: every place off
    for (int p : {1, 2, 3, 96}) EXPECT_EQ(t.host.states[p], kPlaceOff) << p;
    t.ClickHeader(0);
    for (int p : {1, 2, 3, 96}) EXPECT_EQ(t.host.states[p], kPlaceOn) << p;
    t.ClickHeader(1);  // the "Port" header switches nothing
    EXPECT_EQ(t.host.states[1], kPlaceOn);
}

TEST(ParamDialog, ThePortPickerKeepsWithEnterAndLeavesWithEscape) {
    Dialog t({"COM1", "COM2"});
    TParamDialog& d = *t.d;
    t.DoubleClick(2, 1);
    ASSERT_TRUE(d.ComboBox->isVisible());
    EXPECT_EQ(d.PickerPlace, 2);
    EXPECT_EQ(d.ComboBox->currentText(), "COM2");
    // Over its cell.
    EXPECT_EQ(d.ComboBox->geometry(), d.StringGrid->visualRect(d.StringGrid->model()->index(1, 1)));

    QLineEdit* edit = d.ComboBox->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "  COM9 ");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(d.ComboBox->isVisible());
    EXPECT_TRUE(d.isVisible()) << "Escape belongs to the picker";
    EXPECT_EQ(t.host.ports[2], "COM2");

    t.DoubleClick(2, 1);
    edit->selectAll();
    QTest::keyClicks(edit, "  COM9 ");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(d.ComboBox->isVisible());
    EXPECT_EQ(t.host.ports[2], "  COM9 ") << "the main window trims and stores it";
    EXPECT_FALSE(d.Runner().Running()) << "Enter belongs to the picker, not to Start";

    // A click in the grid commits too, and so does Start.
    t.DoubleClick(1, 1);
    edit->selectAll();
    QTest::keyClicks(edit, "/dev/ttyUSB3");
    t.Click(2, 2);
    EXPECT_FALSE(d.ComboBox->isVisible());
    EXPECT_EQ(t.host.ports[1], "/dev/ttyUSB3");
    t.DoubleClick(1, 1);
    EXPECT_EQ(d.ComboBox->currentText(), "/dev/ttyUSB3");
    edit->selectAll();
    QTest::keyClicks(edit, "COM4");
    d.StartBtn->click();
    EXPECT_FALSE(d.ComboBox->isVisible());
    EXPECT_EQ(t.host.ports[1], "COM4");
    EXPECT_EQ(t.host.ops.front(), "write COM4");
    t.host.Pump(1);
    d.StopBtn->click();
    t.host.Pump();
}

TEST(ParamDialog, StartRunsTheBatchAndTheGridShowsItsResults) {
    Dialog t({"COM1", "COM2", "", "COM4"});
    TParamDialog& d = *t.d;
    t.host.outcome["COM2"] = "Access denied";
    t.host.states[4] = kPlaceOff;
    d.StartBtn->click();
    EXPECT_FALSE(d.StartBtn->isEnabled());
    EXPECT_FALSE(d.PlaceEdit->isEnabled());
    EXPECT_TRUE(d.StopBtn->isEnabled());
    EXPECT_EQ(t.host.states[1], kPlaceWriting);
    // The grid takes no clicks while the batch runs.
    t.Click(1, 0);
    t.DoubleClick(1, 1);
    EXPECT_EQ(t.host.states[1], kPlaceWriting);
    EXPECT_FALSE(d.ComboBox->isVisible());

    t.host.Pump(3);
    EXPECT_EQ(t.host.states[1], kPlaceSuccess);
    // Place 2 failed and its second turn has begun; its error stays shown
    // until its new write starts.
    EXPECT_EQ(t.host.states[2], kPlacePreparing);
    EXPECT_EQ(t.Cell(2, 2), "Access denied");
    EXPECT_EQ(t.host.states[3], kPlaceNoPort);
    EXPECT_EQ(t.host.states[4], kPlaceOff);

    d.StopBtn->click();
    t.host.Pump();
    EXPECT_TRUE(d.StartBtn->isEnabled());
    EXPECT_TRUE(d.PlaceEdit->isEnabled());
    EXPECT_FALSE(d.StopBtn->isEnabled());
    EXPECT_TRUE(t.host.Logged("Ready", clWarningPanel));

    // Without a meter Start leaves the dialog idle.
    t.host.hasMeter = false;
    d.StartBtn->click();
    EXPECT_TRUE(d.StartBtn->isEnabled());
    EXPECT_FALSE(d.StopBtn->isEnabled());
}

TEST(ParamDialog, ClosingDuringABatchStopsItAndClosesAtItsEnd) {
    Dialog t({"COM1", "COM2"});
    TParamDialog& d = *t.d;
    d.StartBtn->click();
    EXPECT_FALSE(d.close());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(t.host.Count("stop"), 1);
    QTest::keyClick(&d, Qt::Key_Escape);  // the same as the close box
    EXPECT_TRUE(d.isVisible());
    t.host.Pump();
    EXPECT_FALSE(d.Runner().Running());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(t.host.meterPort, "COM7");
}

TEST(ParamDialog, Render) {
    const char* dir = std::getenv("ULVET_RENDER_DIR");
    if (!dir) GTEST_SKIP() << "ULVET_RENDER_DIR not set";
    for (int scale : {100, 70}) {
        Dialog t({"COM1", "COM2", "COM3", "", "COM5", "/dev/ttyUSB0", "COM7", "COM8"}, scale);
        TParamDialog& d = *t.d;
        t.host.outcome["COM2"] = "Response error: Access denied (read-write denied)";
        t.host.states[7] = kPlaceOff;
        d.StartBtn->click();
        t.host.Pump(9);  // places 1 to 6 done, place 8 writing
        t.DoubleClick(1, 1);  // no effect while running
        QCoreApplication::processEvents();
        const QString name = scale == 100 ? "/param_dialog.png" : "/param_dialog_scale70.png";
        EXPECT_TRUE(d.grab().save(QString::fromUtf8(dir) + name));
        d.StopBtn->click();
        t.host.Pump();
        // Idle again, the port picker open over a port cell.
        if (scale == 100) {
            t.DoubleClick(3, 1);
            QCoreApplication::processEvents();
            EXPECT_TRUE(d.ComboBox->isVisible());
            EXPECT_TRUE(d.grab().save(QString::fromUtf8(dir) + "/param_dialog_picker.png"));
        }
    }
}
