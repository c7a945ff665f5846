#pragma once
// The chart window: the values of a frame drawn as curves (a frame of
// parameters: one curve per parameter, one point per read; a load profile:
// one curve per shown column, one point per record). On the left the legend
// list ticks curves on and off and chooses the curve whose values label the
// horizontal axis; the tool bar hides the legend, saves the chart as a BMP
// picture, prints it (through the print dialog, to a printer or a PDF file;
// the preview prints the same way) and chooses the curve type, stairs and
// 3D. The curves, labels and hints are the chart data's (Dlg_chart_data.h);
// this view draws them with Qt Charts.
//
// Drawing: every curve is one Qt series of the chosen type (area, line or
// points; bars are one bar series holding a set per shown curve, side by
// side). Stairs are drawn as step points. 3D is kept as a setting; the
// chart is drawn flat. A curve of many points is reduced to what the plot's
// pixels can show, again after every zoom or resize. The mouse wheel zooms
// the horizontal axis, dragging with the right button pans it; the vertical
// axis covers the shown curves from 0 (lower when a value is negative).
// Titles, labels and hints are plain text: the chart's own text items read
// rich text, so every meter or file text reaches them escaped.
//
// The main window opens the window for the Graph command with
// ShowChartWindow and, while it is shown, refreshes it with
// ReloadChartWindow each time a read of the charted frame ends.
//
// The legend list and the plot view are Chart_widgets.h's; the chart as a
// picture and on paper is Chart_output.h's.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Chart_widgets.h"
#include "Dlg_chart_data.h"
#include "Scale.h"

class QAbstractSeries;
class QAction;
class QBarSet;
class QBarSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QListView;
class QMenu;
class QPainter;
class QPrinter;
class QPushButton;
class QSplitter;
class QToolButton;
class QValueAxis;
class QXYSeries;

class TChartForm : public QDialog, public TScalable {
    Q_OBJECT
public:
    // title: the frame's caption (a trailing ":" is dropped). The window
    // starts without curves.
    TChartForm(QWidget* owner, int scale, const std::string& title);
    ~TChartForm() override;

    // A scale chosen while the window is open: fonts, buttons and rows as
    // the window is built at that scale; the window grows or shrinks by the
    // ratio.
    void SetScale(int scale) override;

    // Loads the frame's values, or appends them to the curves when it needs
    // as many curves as before (nothing when either is null).
    void LoadFrame(TProfileElement* meter, const TFrameElement* frame);

    const TChartData& ChartData() const { return data_; }

    // ---- the window's commands
    void LegendBtnClick();
    // A legend row ticked or unticked: its curve is shown or hidden.
    void LegendListChecked(int row, bool checked);
    // Prepares the legend's popup menu (what opening it does).
    void LegendPopupMenuPopup();
    // The focused legend row's curve labels the horizontal axis.
    void SelectRefSerieMenuClick();
    // The curve type, stairs or 3D changed: every curve is drawn anew.
    void cbChartTypeChange();
    void SaveImageBtnClick();
    void PrintBtnClick();
    void PrintSettingsBtnClick();

    // Saves the chart at its current size as a BMP file (written whole or
    // not at all); false when it cannot be written.
    bool SaveImage(const std::string& fileName);
    // Draws the chart onto the printer's page, filling it; gives why the
    // print failed (see RunPrintJob), empty when it printed.
    std::string PrintChart(QPrinter& printer);
    // Logs "Ошибка печати" in red with the reason why.
    void ReportPrintError(const std::string& why);
    // The printer of this window; print settings chosen in the preview stay
    // with it.
    QPrinter& Printer();

    // Lays the chart out now, with the points and labels for its size
    // (otherwise the chart does it when the window next handles events).
    void Settle();

    // The horizontal axis range shown (zoom and pan change it).
    double ViewFrom() const { return viewFrom_; }
    double ViewTo() const { return viewTo_; }
    // Zooms the horizontal axis by factor (below 1: in) around axis value x.
    void ZoomAt(double x, double factor);
    // Moves the shown range by dx axis units (kept inside the curves).
    void PanBy(double dx);
    // The labels on the horizontal axis: point index and text.
    const std::vector<std::pair<long, std::string>>& AxisLabels() const { return labels_; }
    // The Qt series that draws a curve: its bar series for bars.
    QAbstractSeries* SeriesOf(int curve) const;
    // The bar set of a shown curve while bars are drawn; null otherwise.
    QBarSet* BarSetOf(int curve) const;
    QValueAxis* AxisY() const { return axisY_; }
    QCategoryAxis* AxisX() const { return axisX_; }

    // Chooses the BMP file (title, start folder); empty: cancelled. Tests
    // replace it.
    std::function<std::string(const std::string& title, const std::string& folder)> ChooseImageFile;
    // Runs the print preview modally. Tests replace it.
    std::function<int(QDialog&)> RunPreview;

    int Scale;
    TProfileElement* MeterProfile = nullptr;
    // 1 once the print preview was opened: printing follows its settings.
    int Tag = 0;

    QWidget* ToolPanel;
    QToolButton* LegendBtn;
    QToolButton* SaveImageBtn;
    QToolButton* PrintBtn;
    QToolButton* PrintSettingsBtn;
    QComboBox* cbChartType;
    QCheckBox* cbStairs;
    QCheckBox* cb3D;
    QSplitter* Splitter;
    QWidget* LeftPanel;
    QListView* LegendList;
    QChartView* Chart;
    QPushButton* EnterBtn;
    QMenu* LegendPopupMenu;
    QAction* SelectRefSerieMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ApplyTexts();
    void ApplyChartFonts();
    // Makes the Qt series of every curve for the chosen type.
    void BuildSeries();
    // Puts the curves' points, visibility and the axes in place.
    void Redraw();
    void DrawCurves();
    void DrawBars();
    void DrawAxes();
    void DrawLabels();
    void LegendMouseMove(QMouseEvent* event);
    void ChartMouseMove(QMouseEvent* event);
    // The whole horizontal range of the curves.
    std::pair<double, double> FullRange() const;

    TChartData data_;
    TLegendListModel* legendModel_ = nullptr;
    TChartPlot* plot_ = nullptr;
    QChart* chart_ = nullptr;
    QCategoryAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    std::vector<QAbstractSeries*> series_;  // one per curve; bars: none
    std::vector<QXYSeries*> drawn_;         // the series that hold each curve's points
    QBarSeries* bars_ = nullptr;
    std::vector<std::pair<int, size_t>> barSets_;  // curve and point count of each bar set
    std::unique_ptr<QPrinter> printer_;
    TScaleRules scaleRules_;
    double viewFrom_ = 0;
    double viewTo_ = 1;
    bool zoomed_ = false;
    bool drawing_ = false;
    int yPad_ = 0;  // blanks before the vertical axis' labels
    std::vector<std::pair<long, std::string>> labels_;
};

// The chart window while the Graph command shows it; null otherwise.
extern TChartForm* gChartForm;

// The Graph command for a frame node: a chart window titled with the page's
// caption, loaded from the meter and the frame unless the frame is being
// read (load false: the reload at the end of that read fills it), shown
// modally while gChartForm points to it, then freed. Returns the dialog's
// result; 0 without a meter or frame.
int ShowChartWindow(QWidget* owner, int scale, TProfileElement* meter, TFrameElement* frame,
                    const std::string& title, bool load);
// A read of the charted frame ended: the shown window takes its values.
void ReloadChartWindow(TProfileElement* meter, const TFrameElement* frame);
