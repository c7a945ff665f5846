// The chart window, headless: the Qt series of each curve type with and
// without stairs, the axes (range from 0, labels from the reference curve),
// legend rows ticked by clicks and the space key, the reference curve from
// the popup menu, the hints with Ctrl, zoom and pan, printing to PDF before
// and after the preview, the BMP picture and its log lines, the Graph
// command with its refresh, and titles that stay plain text.
#include <gtest/gtest.h>

#include <set>

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include "../frames/Profile_meter_page.h"
#include "Chart_test_util.h"
#include "../model/Model_test_util.h"
#include "Dialog_hints.h"
#include "Chart_output.h"
#include "Dlg_chart.h"
#include "Print_test_util.h"
#include "Qt_test_app.h"
#include "Window_test_util.h"
#include "Scale.h"
#include "TestHost.h"

using namespace profile_test;
using chart_test::Cell;
using chart_test::Plain;

namespace {

// A frame of three registers read `reads` times: curve i holds i, 10 + i,
// 20 + i, ...
struct ThreeRegisters {
    ThreeRegisters() {
        frame.Params.push_back(Plain(kImportLn, 3, 2, "0 Wh"));
        frame.Params.push_back(Plain(kExportLn, 3, 2, "1 Wh"));
        frame.Params.push_back(Plain(kVoltageLn, 3, 2, "2 V"));
    }
    void Read(TChartForm& form, int reads) {
        for (int r = 0; r < reads; ++r) {
            for (size_t i = 0; i < 3; ++i)
                frame.Params[i]->ValueText = std::to_string(read * 10 + static_cast<int>(i)) + " Wh";
            ++read;
            form.LoadFrame(&meter, &frame);
        }
    }
    TProfileElement meter;
    TFrameElement frame;
    int read = 0;
};

int PointCount(const QAbstractSeries* series) {
    if (auto* area = qobject_cast<const QAreaSeries*>(series)) return static_cast<int>(area->upperSeries()->count());
    if (auto* xy = qobject_cast<const QXYSeries*>(series)) return static_cast<int>(xy->count());
    return -1;
}

bool MarkerShown(QChart* chart, QAbstractSeries* series) {
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    return !markers.isEmpty() && markers.first()->isVisible();
}

QPoint RowCentre(QListView* list, int row) { return list->visualRect(list->model()->index(row, 0)).center(); }

// The centre of a legend row's check box.
QPoint CheckPoint(QListView* list, int row) {
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.rect = list->visualRect(list->model()->index(row, 0));
    opt.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = list->model()->index(row, 0).data().toString();
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
}

void MoveWith(QWidget* w, const QPoint& pos, Qt::KeyboardModifiers mods) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &move);
}

// The hints shown, newest last.
struct Hints {
    std::vector<std::string> shown;
    Hints() {
        SetDialogHintWindow([this](QWidget*, const QPoint&, const std::string& text) { shown.push_back(text); });
    }
    ~Hints() { SetDialogHintWindow(nullptr); }
    std::string Last() const { return shown.empty() ? std::string("<none>") : shown.back(); }
};

// The texts of the chart's visible text items (axis labels, title, legend).
std::set<std::string> ShownTexts(TChartForm& form) {
    form.Settle();
    QChart* chart = form.Chart->chart();
    std::set<std::string> texts;
    for (QGraphicsItem* item : chart->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            texts.insert(text->toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')).toStdString());
    return texts;
}

// Saves a picture of the window, laid out as it will be shown.
bool Render(TChartForm& form, const QString& file) {
    form.Settle();
    return form.grab().save(file);
}

// The page size of a PDF file's first page in points ("/MediaBox [0 0 w h]").
QSizeF PdfPageSize(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("/MediaBox [");
    if (at < 0) return {};
    const qsizetype end = bytes.indexOf(']', at);
    const QList<QByteArray> words = bytes.mid(at + 11, end - at - 11).simplified().split(' ');
    return words.size() >= 4 ? QSizeF(words[2].toDouble(), words[3].toDouble()) : QSizeF();
}

}  // namespace

class ChartFormTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    SeparatorScope point{U'.'};
    TestHost host;
    ScopedHost installed{host};
};

TEST_F(ChartFormTest, TitlesStayPlainAndTheWindowStartsEmpty) {
    TChartForm form(nullptr, 100, "<b>Load</b> & profile:");
    EXPECT_EQ(form.windowTitle(), "Graph - <b>Load</b> & profile");
    // The chart's title item reads rich text: the title reaches it escaped.
    EXPECT_EQ(form.Chart->chart()->title(), "&lt;b&gt;Load&lt;/b&gt; &amp; profile");
    EXPECT_TRUE(form.Chart->chart()->series().isEmpty());
    EXPECT_EQ(form.LegendList->model()->rowCount(), 0);
    EXPECT_TRUE(form.LegendBtn->isChecked());
    EXPECT_EQ(form.cbChartType->currentText(), "Area");
    EXPECT_EQ(form.cbChartType->count(), 5);
    EXPECT_TRUE(form.cbStairs->isChecked());
    EXPECT_TRUE(form.cb3D->isChecked());
    EXPECT_EQ(form.cbStairs->text(), "Stairs");
    EXPECT_EQ(form.EnterBtn->text(), "OK");
    EXPECT_TRUE(form.PrintBtn->toolTip().contains(QString::fromUtf8("Print…")));
    ShowAndWait(form);
    ASSERT_FALSE(form.AxisLabels().empty());
    EXPECT_EQ(form.AxisLabels().front().second, "???");
    // A load without a meter or frame changes nothing.
    TFrameElement frame;
    form.LoadFrame(nullptr, &frame);
    EXPECT_EQ(form.MeterProfile, nullptr);
    TChartForm plain(nullptr, 100, "Frame");
    EXPECT_EQ(plain.windowTitle(), "Graph - Frame");
}

TEST_F(ChartFormTest, SeriesOfEachTypeWithAndWithoutStairs) {
    TChartForm form(nullptr, 100, "F");
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 5);
    ASSERT_EQ(form.ChartData().Series().size(), 3u);
    // Every curve starts hidden; the legend shows what is drawn.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(form.SeriesOf(i)->isVisible());
    form.LegendListChecked(0, true);
    form.LegendListChecked(2, true);

    struct Case {
        int item;
        bool stairs;
        const char* kind;
        int points;   // of a shown curve of 5 values
        int width;    // its pen width
    } cases[] = {
        {0, true, "QAreaSeries", 9, 1},     {1, true, "QBarSeries", -1, 0},   {2, true, "QLineSeries", 9, 2},
        {3, true, "QLineSeries", 9, 2},     {4, true, "QScatterSeries", 5, 0}, {0, false, "QAreaSeries", 5, 1},
        {3, false, "QLineSeries", 5, 2},
    };
    QChart* chart = form.Chart->chart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SCOPED_TRACE(c.stairs);
        if (form.cbStairs->isChecked() != c.stairs) QTest::mouseClick(form.cbStairs, Qt::LeftButton);
        form.cbChartType->setCurrentIndex(c.item);
        QApplication::processEvents();
        EXPECT_EQ(form.ChartData().Stairs, c.stairs);
        for (int i = 0; i < 3; ++i) {
            QAbstractSeries* s = form.SeriesOf(i);
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->metaObject()->className(), c.kind);
            if (c.item == 1) continue;
            EXPECT_EQ(s->isVisible(), i != 1);
            EXPECT_EQ(MarkerShown(chart, s), i != 1);
            EXPECT_EQ(s->name().toStdString(), form.ChartData().Series()[static_cast<size_t>(i)].Title);
            if (i != 1) {
                EXPECT_EQ(PointCount(s), c.points);
            }
        }
        if (c.item == 1) {
            // One bar set per shown curve, side by side, with every value.
            auto* bars = qobject_cast<QBarSeries*>(form.SeriesOf(0));
            ASSERT_EQ(bars->count(), 2);
            ASSERT_NE(form.BarSetOf(2), nullptr);
            EXPECT_EQ(form.BarSetOf(1), nullptr);
            EXPECT_EQ(form.BarSetOf(2)->count(), 5);
            EXPECT_EQ(form.BarSetOf(2)->at(4), 42);
        } else if (c.width > 0) {
            QAbstractSeries* s = form.SeriesOf(0);
            const QPen pen = c.item == 0 ? qobject_cast<QAreaSeries*>(s)->pen() : qobject_cast<QLineSeries*>(s)->pen();
            EXPECT_EQ(pen.width(), c.width);
        }
    }
    // 3D is a setting only: the chart stays flat and keeps its curves.
    QTest::mouseClick(form.cb3D, Qt::LeftButton);
    EXPECT_FALSE(form.ChartData().ThreeD);
    EXPECT_EQ(PointCount(form.SeriesOf(0)), 5);
    EXPECT_TRUE(form.SeriesOf(0)->isVisible());
}

TEST_F(ChartFormTest, AxesFromZeroAndLabelsFromTheReferenceCurve) {
    TChartForm form(nullptr, 100, "F");
    form.resize(900, 600);
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 12);
    form.LegendListChecked(2, true);
    // 2, 12, ..., 112: from 0 up to at least the highest value.
    EXPECT_EQ(form.AxisY()->min(), 0);
    EXPECT_GE(form.AxisY()->max(), 112);
    EXPECT_LE(form.AxisY()->max(), 200);
    EXPECT_EQ(form.ViewFrom(), 0);
    EXPECT_EQ(form.ViewTo(), 11);
    // The labels are curve 0's texts, every point or every second one.
    const auto& labels = form.AxisLabels();
    ASSERT_GE(labels.size(), 6u);
    EXPECT_EQ(labels[0], (std::pair<long, std::string>{0, "0 Wh"}));
    const long step = labels[1].first;
    EXPECT_TRUE(step == 1 || step == 2) << step;
    for (size_t k = 0; k < labels.size(); ++k)
        EXPECT_EQ(labels[k].second, std::to_string(labels[k].first * 10) + " Wh");
    EXPECT_EQ(labels.back().first, 12 - step);
    EXPECT_EQ(form.AxisX()->count(), static_cast<int>(labels.size()));

    // A negative value takes the axis below 0.
    f.frame.Params[2]->ValueText = "-35.5 V";
    form.LoadFrame(&f.meter, &f.frame);
    EXPECT_LE(form.AxisY()->min(), -35.5);
    EXPECT_LT(form.AxisY()->min(), 0);

    // Date-time labels stand as the date over the time; equal texts are
    // kept apart on the axis, and each label's text is escaped.
    TChartForm dates(nullptr, 100, "P");
    dates.resize(900, 600);
    ShowAndWait(dates);
    TProfileElement meter;
    TFrameElement profile;
    for (int k = 0; k < 6; ++k) {
        profile.Params.push_back(Cell(kClockLn, 0, k, "02.01.2024 Tu 10:" + std::to_string(10 + k) + ":00:00 [W]"));
        profile.Params.push_back(Cell(kImportLn, 1, k, "<7>"));
    }
    dates.LoadFrame(&meter, &profile);
    ASSERT_FALSE(dates.AxisLabels().empty());
    EXPECT_EQ(dates.AxisLabels()[0].second, "02.01.2024\n10:10:00:00");
    EXPECT_EQ(dates.AxisX()->categoriesLabels()[0], "<span id=\"0\">02.01.2024<br>10:10:00:00</span>");
    dates.LegendList->setCurrentIndex(dates.LegendList->model()->index(1, 0));
    dates.SelectRefSerieMenuClick();
    EXPECT_EQ(dates.AxisLabels()[0].second, "<7>");
    EXPECT_EQ(dates.AxisX()->count(), static_cast<int>(dates.AxisLabels().size()));
    EXPECT_TRUE(dates.AxisX()->categoriesLabels()[1].endsWith("\">&lt;7&gt;</span>"));
}

TEST_F(ChartFormTest, LegendClicksAndTheSpaceKeyTickCurves) {
    TChartForm form(nullptr, 100, "F");
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 4);
    QListView* list = form.LegendList;
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "1-0:2.8.0*255, 3, 2");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, CheckPoint(list, 1));
    EXPECT_TRUE(form.ChartData().Series()[1].Visible);
    EXPECT_TRUE(form.ChartData().Legend()[1].Visible);
    EXPECT_TRUE(form.SeriesOf(1)->isVisible());
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_GE(form.AxisY()->max(), 31);
    // A click on the row's text only focuses it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(list, 2));
    EXPECT_EQ(list->currentIndex().row(), 2);
    EXPECT_FALSE(form.SeriesOf(2)->isVisible());
    // Space ticks the focused row.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(form.SeriesOf(2)->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, CheckPoint(list, 1));
    EXPECT_FALSE(form.SeriesOf(1)->isVisible());
    EXPECT_FALSE(MarkerShown(form.Chart->chart(), form.SeriesOf(1)));
}

TEST_F(ChartFormTest, ReferenceCurveFromThePopupMenu) {
    TChartForm form(nullptr, 100, "F");
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 3);
    EXPECT_EQ(form.ChartData().RefSeries(), 0);
    form.LegendPopupMenuPopup();
    EXPECT_FALSE(form.SelectRefSerieMenu->isEnabled());  // no row focused yet
    EXPECT_EQ(form.SelectRefSerieMenu->text(), "Select X axes data");
    // A right press focuses the row the menu is for.
    QTest::mousePress(form.LegendList->viewport(), Qt::RightButton, Qt::NoModifier, RowCentre(form.LegendList, 2));
    QTest::mouseRelease(form.LegendList->viewport(), Qt::RightButton, Qt::NoModifier, RowCentre(form.LegendList, 2));
    QApplication::processEvents();
    form.LegendPopupMenu->hide();
    EXPECT_EQ(form.LegendList->currentIndex().row(), 2);
    form.LegendPopupMenuPopup();
    ASSERT_TRUE(form.SelectRefSerieMenu->isEnabled());
    form.SelectRefSerieMenu->trigger();
    EXPECT_EQ(form.ChartData().RefSeries(), 2);
    EXPECT_EQ(form.AxisLabels()[1].second, "12 Wh");
    // A later read of as many curves keeps it.
    f.Read(form, 1);
    EXPECT_EQ(form.ChartData().RefSeries(), 2);
    EXPECT_EQ(form.AxisLabels().back().second, "32 Wh");
}

TEST_F(ChartFormTest, HintsWhileCtrlIsHeld) {
    Hints hints;
    TChartForm form(nullptr, 100, "F");
    form.resize(900, 600);
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 4);
    form.LegendListChecked(0, true);
    QWidget* legend = form.LegendList->viewport();
    MoveWith(legend, RowCentre(form.LegendList, 1), Qt::ControlModifier);
    EXPECT_EQ(hints.Last(), form.ChartData().LegendHint(1));
    EXPECT_NE(hints.Last().find("OBIS: 1-0:2.8.0*255"), std::string::npos);
    MoveWith(legend, RowCentre(form.LegendList, 1), Qt::NoModifier);
    EXPECT_EQ(hints.Last(), "");

    // Over the chart: the point under the pointer of every shown curve.
    QWidget* plot = form.Chart->viewport();
    const QRectF area = form.Chart->chart()->plotArea();
    const QPoint at = form.Chart->mapFromScene(form.Chart->chart()->mapToScene(
        QPointF(area.left() + area.width() * 0.7, area.center().y())));  // x = 2.1
    MoveWith(plot, at, Qt::ControlModifier);
    EXPECT_EQ(hints.Last(), "OBIS: 1-0:1.8.0*255, 3, 2\rX: 20 Wh\rY: 20 Wh");
    MoveWith(plot, at, Qt::NoModifier);
    EXPECT_EQ(hints.Last(), "");
    // Shown as a tool tip (before the main window puts up its hint window):
    // a line per carriage return, no rich text.
    const QString tip = PlainToolTip(QString::fromStdString(form.ChartData().ChartHint(2.1) + "\r<b>"));
    EXPECT_EQ(tip.count("<br"), 3);
    EXPECT_TRUE(tip.contains("&lt;b&gt;"));
}

TEST_F(ChartFormTest, RenderedAfterAFewReadsOfAFrame) {
    const QString dir = QString::fromLatin1(ULVET_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    TChartForm form(nullptr, 100, "Registers:");
    form.resize(700, 460);
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 1);
    for (int row : {0, 1, 2}) form.LegendListChecked(row, true);
    QApplication::processEvents();
    // One read: each curve a band across the one place, labelled.
    EXPECT_EQ(PointCount(form.SeriesOf(0)), 2);
    EXPECT_EQ(form.AxisLabels(), (std::vector<std::pair<long, std::string>>{{0, "0 Wh"}}));
    EXPECT_TRUE(Render(form, dir + "/chart_frame_1.png"));
    f.Read(form, 11);
    f.frame.Params[1]->ValueText = "-35.5 V";
    form.LoadFrame(&f.meter, &f.frame);
    form.cbChartType->setCurrentIndex(3);
    EXPECT_TRUE(Render(form, dir + "/chart_frame_13_line.png"));
    form.cbChartType->setCurrentIndex(4);
    EXPECT_TRUE(Render(form, dir + "/chart_frame_13_points.png"));
    for (const auto& [position, text] : form.AxisLabels())
        EXPECT_TRUE(ShownTexts(form).count(text)) << position << ": " << text;
}

TEST_F(ChartFormTest, WheelZoomsAndTheRightButtonPans) {
    TChartForm form(nullptr, 100, "F");
    form.resize(900, 600);
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 101);
    form.LegendListChecked(0, true);
    EXPECT_EQ(form.ViewTo() - form.ViewFrom(), 100);
    const QRectF area = form.Chart->chart()->plotArea();
    const QPoint centre = form.Chart->mapFromScene(form.Chart->chart()->mapToScene(area.center()));
    QWheelEvent wheel(QPointF(centre), QPointF(form.Chart->mapToGlobal(centre)), QPoint(), QPoint(0, 3 * 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.Chart->viewport(), &wheel);
    EXPECT_NEAR(form.ViewTo() - form.ViewFrom(), 51.2, 1e-9);  // 0.8 cubed
    EXPECT_NEAR((form.ViewTo() + form.ViewFrom()) / 2, 50, 1.0);
    EXPECT_NEAR(form.AxisX()->min(), form.ViewFrom(), 1e-6);
    EXPECT_GE(form.AxisLabels().front().first, static_cast<long>(std::ceil(form.ViewFrom())));
    // The drawn curve holds only the shown part and its neighbours.
    EXPECT_LE(PointCount(form.SeriesOf(0)), 2 * 53 + 2);

    const double before = form.ViewFrom();
    QTest::mousePress(form.Chart->viewport(), Qt::RightButton, Qt::NoModifier, centre);
    QMouseEvent drag(QEvent::MouseMove, QPointF(centre + QPoint(100, 0)),
                     QPointF(form.Chart->mapToGlobal(centre + QPoint(100, 0))), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.Chart->viewport(), &drag);
    QTest::mouseRelease(form.Chart->viewport(), Qt::RightButton, Qt::NoModifier, centre + QPoint(100, 0));
    EXPECT_LT(form.ViewFrom(), before);  // dragged right: earlier points come in
    EXPECT_NEAR(form.ViewTo() - form.ViewFrom(), 51.2, 1e-9);
    // Panning stops at the first point; zooming out ends at the whole range.
    form.PanBy(-1000);
    EXPECT_EQ(form.ViewFrom(), 0);
    form.ZoomAt(50, 100);
    EXPECT_EQ(form.ViewFrom(), 0);
    EXPECT_EQ(form.ViewTo(), 100);
    // Unzoomed, a new read shows the longer curve whole.
    f.Read(form, 1);
    EXPECT_EQ(form.ViewTo(), 101);
}

TEST_F(ChartFormTest, PrintsLandscapeUntilThePreviewChoseOtherwise) {
    TempDir dir;
    // OK in the print dialog: the printer as the window set it up.
    print_test::PrintDialogScope ok([](QPrintDialog&) { return int(QDialog::Accepted); });
    TChartForm form(nullptr, 100, "F");
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 6);
    form.LegendListChecked(0, true);
    const QSize shown = form.Chart->chart()->size().toSize();
    QPrinter& printer = form.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Portrait);
    const QString first = QString::fromStdString(dir.file("first.pdf"));
    printer.setOutputFileName(first);
    form.PrintBtnClick();
    const QSizeF page = PdfPageSize(first);
    EXPECT_GT(page.width(), page.height());  // landscape
    EXPECT_EQ(form.Chart->chart()->size().toSize(), shown);  // laid out again as shown
    EXPECT_TRUE(host.Lines().empty());

    // The preview: its title, and the orientation chosen there is kept.
    bool previewed = false;
    form.RunPreview = [&](QDialog& dialog) {
        previewed = true;
        EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Print Preview");
        EXPECT_EQ(form.Tag, 1);
        dialog.show();  // draws the pages through the window
        QApplication::processEvents();
        dialog.close();
        form.Printer().setPageOrientation(QPageLayout::Portrait);
        return 0;
    };
    form.PrintSettingsBtnClick();
    ASSERT_TRUE(previewed);
    const QString second = QString::fromStdString(dir.file("second.pdf"));
    printer.setOutputFileName(second);
    form.PrintBtnClick();
    const QSizeF portrait = PdfPageSize(second);
    EXPECT_LT(portrait.width(), portrait.height());
    QFile pdf(second);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 2000);
}

TEST_F(ChartFormTest, SavesTheChartAsABmpWhereTheUserChooses) {
    TempDir dir;
    TempHome home;
    TChartForm form(nullptr, 100, "F");
    ShowAndWait(form);
    ThreeRegisters f;
    f.Read(form, 6);
    form.LegendListChecked(1, true);
    std::string askedTitle, askedFolder;
    std::string answer = dir.file("chart.bmp");
    form.ChooseImageFile = [&](const std::string& title, const std::string& folder) {
        askedTitle = title;
        askedFolder = folder;
        return answer;
    };
    QTest::mouseClick(form.SaveImageBtn, Qt::LeftButton);
    EXPECT_EQ(askedTitle, "Save to file");
    EXPECT_EQ(askedFolder, home.path());  // the program folder, writable here
    QFile file(QString::fromStdString(answer));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(2) == "BM");
    file.close();
    const QImage image(QString::fromStdString(answer), "BMP");
    EXPECT_EQ(image.size(), form.Chart->size());
    const auto lines = host.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Save to file: " + answer);
    EXPECT_EQ(lines[0].colour, clWindow);
    EXPECT_EQ(lines[1].text, "Ready");
    EXPECT_EQ(lines[1].colour, clWarningPanel);
    EXPECT_EQ(lines[2].text, "");

    // Cancelled: nothing written, nothing logged.
    host.Clear();
    answer.clear();
    form.SaveImageBtnClick();
    EXPECT_TRUE(host.Lines().empty());

    // A file that cannot be written is an error, not "Ready".
    answer = dir.file("missing/chart.bmp");
    form.SaveImageBtnClick();
    ASSERT_EQ(host.Lines().size(), 2u);
    EXPECT_EQ(host.Lines()[1].text, "Error: " + answer);
    EXPECT_EQ(host.Lines()[1].colour, clError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(answer)));
}

TEST_F(ChartFormTest, ImageFolderIsOneThatCanBeWritten) {
    TempHome home;
    EXPECT_EQ(ImageStartFolder(), home.path());
    qputenv("ULVET_DLMS_HOME", QByteArray::fromStdString(home.path() + "/not-there"));
    const QFileInfo fallback(QString::fromStdString(ImageStartFolder()));
    EXPECT_TRUE(fallback.isDir());
    EXPECT_TRUE(fallback.isWritable());
    EXPECT_NE(fallback.filePath().toStdString(), home.path() + "/not-there");
}

TEST_F(ChartFormTest, LegendButtonAndSplitter) {
    TChartForm form(nullptr, 100, "F");
    form.resize(900, 600);
    ShowAndWait(form);
    EXPECT_EQ(form.Splitter->sizes()[0], 200);
    QTest::mouseClick(form.LegendBtn, Qt::LeftButton);
    EXPECT_FALSE(form.LegendBtn->isChecked());
    EXPECT_LE(form.Splitter->sizes()[0], 1);
    QTest::mouseClick(form.LegendBtn, Qt::LeftButton);
    EXPECT_EQ(form.Splitter->sizes()[0], 200);
    // Dragging the splitter to the edge releases the button.
    QWidget* handle = form.Splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip - QPoint(400, 0)), QPointF(handle->mapToGlobal(grip - QPoint(400, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drag);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip - QPoint(400, 0));
    EXPECT_LE(form.Splitter->sizes()[0], 1);
    EXPECT_FALSE(form.LegendBtn->isChecked());
}

TEST_F(ChartFormTest, TheGraphCommandShowsAndRefreshesTheWindow) {
    ThreeRegisters f;
    f.frame.Params[0]->ValueText = "7 Wh";
    EXPECT_EQ(ShowChartWindow(nullptr, 100, &f.meter, nullptr, "F", true), 0);
    EXPECT_EQ(gChartForm, nullptr);

    size_t pointsWhileShown = 0, pointsAfterReload = 0;
    std::string title;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(gChartForm, nullptr);
        title = gChartForm->windowTitle().toStdString();
        pointsWhileShown = gChartForm->ChartData().Series()[0].Y.size();
        // The read of the charted frame ended.
        f.frame.Params[0]->ValueText = "8 Wh";
        ReloadChartWindow(&f.meter, &f.frame);
        pointsAfterReload = gChartForm->ChartData().Series()[0].Y.size();
        gChartForm->EnterBtn->click();
    });
    EXPECT_EQ(ShowChartWindow(nullptr, 100, &f.meter, &f.frame, "Frame 1:", true), QDialog::Accepted);
    EXPECT_EQ(gChartForm, nullptr);
    EXPECT_EQ(title, "Graph - Frame 1");
    EXPECT_EQ(pointsWhileShown, 1u);
    EXPECT_EQ(pointsAfterReload, 2u);

    // Opened while its frame is read: empty until the read ends.
    bool empty = false;
    QTimer::singleShot(0, [&] {
        empty = gChartForm->ChartData().Series().empty() && gChartForm->MeterProfile == nullptr;
        ReloadChartWindow(&f.meter, &f.frame);
        pointsAfterReload = gChartForm->ChartData().Series().size();
        gChartForm->reject();
    });
    EXPECT_EQ(ShowChartWindow(nullptr, 100, &f.meter, &f.frame, "F", false), QDialog::Rejected);
    EXPECT_TRUE(empty);
    EXPECT_EQ(pointsAfterReload, 3u);
    // No window: a reload does nothing.
    ReloadChartWindow(&f.meter, &f.frame);
}

// ---------------------------------------------------------------- a load profile from the test meter

TEST_F(ChartFormTest, RenderedFromATenThousandRowProfile) {
    DeviceScope device({{"0-0:1.0.0*255", 8, "Clock"},
                        {"1-0:1.8.0*255", 3, "Active energy import (+A)"},
                        {"1-0:2.8.0*255", 3, "Active energy export (-A)"},
                        {"1-0:3.8.0*255", 3, "Reactive energy import (+R)"}});
    MeterPage p(10000);
    p.session.profile.DeviceID = DeviceScope::kDevice;
    p.Read(TProfileSelection{});
    const QString dir = QString::fromLatin1(ULVET_BINARY_DIR) + "/renders";
    QDir().mkpath(dir);
    for (int scale : {100, 60}) {
        SCOPED_TRACE(scale);
        TChartForm form(nullptr, scale, "Load profile 1:");
        form.resize(ScaledSize(1000, scale), ScaledSize(620, scale));
        form.LoadFrame(&p.session.profile, p.frame.get());
        ASSERT_EQ(form.ChartData().Series().size(), 6u);
        ASSERT_EQ(form.ChartData().Series()[2].Y.size(), 10000u);
        EXPECT_EQ(form.LegendList->model()->index(2, 0).data().toString(),
                  "1-0:1.8.0*255, 3, 2 - Active energy import (+A)");
        ShowAndWait(form);
        // As it opens: every curve unticked; every label shown, none hidden
        // by the chart for want of room.
        if (scale == 100) {
            EXPECT_TRUE(Render(form, dir + "/chart_profile_opened.png"));
        }
        for (const auto& [position, text] : form.AxisLabels())
            EXPECT_TRUE(ShownTexts(form).count(text)) << position << ": " << text;
        for (int row : {2, 3, 4}) form.LegendListChecked(row, true);
        QApplication::processEvents();
        const QRectF plot = form.Chart->chart()->plotArea();
        // Every shown curve is drawn with at most four points per pixel column.
        for (int curve : {2, 3, 4})
            EXPECT_LE(PointCount(form.SeriesOf(curve)), 4 * static_cast<int>(plot.width()) + 2);
        // The clock labels the axis: date over time, apart from each other.
        const auto& labels = form.AxisLabels();
        ASSERT_GE(labels.size(), 4u);
        EXPECT_EQ(labels[0].first, 0);
        EXPECT_EQ(labels[0].second.substr(0, 11), "01.01.2024\n");
        const QFontMetricsF metrics(form.AxisX()->labelsFont());
        const double pixelsApart = (labels[1].first - labels[0].first) * plot.width() / (form.ViewTo() - form.ViewFrom());
        EXPECT_GT(pixelsApart, metrics.horizontalAdvance(QString::fromStdString(labels[0].second.substr(0, 10))));
        // The vertical axis: from 0 over the highest shown value.
        double highest = 0;
        for (int curve : {2, 3, 4})
            for (double y : form.ChartData().Series()[static_cast<size_t>(curve)].Y) highest = std::max(highest, y);
        EXPECT_EQ(form.AxisY()->min(), 0);
        EXPECT_GE(form.AxisY()->max(), highest);
        EXPECT_TRUE(Render(form, dir + QString("/chart_profile_%1.png").arg(scale)));
        for (const auto& [position, text] : form.AxisLabels())
            EXPECT_TRUE(ShownTexts(form).count(text)) << position << ": " << text;
        if (scale != 100) continue;
        // The printed page (a PDF to look at).
        form.Printer().setOutputFormat(QPrinter::PdfFormat);
        form.Printer().setOutputFileName(dir + "/chart_profile.pdf");
        EXPECT_EQ(form.PrintChart(form.Printer()), "");
        // Zoomed in to a day (96 records), and as lines and as bars.
        form.ZoomAt(5000, 96.0 / 9999);
        form.cbChartType->setCurrentIndex(3);
        EXPECT_TRUE(Render(form, dir + "/chart_profile_day_line.png"));
        // The chart's own legend names the shown curves, and only those.
        EXPECT_TRUE(ShownTexts(form).count("1-0:1.8.0*255, 3, 2"));
        EXPECT_FALSE(ShownTexts(form).count("1-0:4.8.0*255, 3, 2"));
        form.cbChartType->setCurrentIndex(1);
        EXPECT_TRUE(Render(form, dir + "/chart_profile_bar.png"));
    }
}
