// The chart window (see Dlg_chart.h).
#include "Dlg_chart.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Chart_output.h"
#include "Chart_points.h"
#include "Dialog_hints.h"
#include "Dialog_icons.h"
#include "Dialog_layout.h"
#include "Dialog_texts.h"
#include "Host.h"
#include "Printing.h"
#include "Scale.h"
#include "Shell_icons.h"

// The chart window that ShowChartWindow has open, or null when none is open. ReloadChartWindow
// reaches the window through it, and the destructor clears it only if it still points at that
// form.
TChartForm* gChartForm = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A text for the chart's own text items, which read rich text: escaped, its
// line breaks kept.
QString ChartText(const std::string& plain) {
    // PlainTextAsRichText escapes the text, and each '\n' in the escaped result then becomes
    // "<br>". "A\nB" thus shows on two lines in a title, a legend entry or an axis label.
    return Q(PlainTextAsRichText(plain)).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// The curve colours, chosen by curve index in both line and bar charts.
const QColor kCurveColours[] = {
    QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),   QColor(255, 127, 14),
    QColor(148, 103, 189), QColor(23, 190, 207), QColor(140, 86, 75),  QColor(227, 119, 194),
    QColor(127, 127, 127), QColor(188, 189, 34), QColor(0, 0, 128),    QColor(128, 0, 0),
};

// The index wraps around the twelve colours: curve 12 takes the first colour again and curve 13
// the second.
QColor CurveColour(int curve) { return kCurveColours[static_cast<size_t>(curve) % std::size(kCurveColours)]; }

// Area fills let the curves behind them show through.
constexpr int kAreaAlpha = 150;

}  // namespace

// ---------------------------------------------------------------- window

TChartForm::TChartForm(QWidget* owner, int scale, const std::string& title)
    : QDialog(owner), Scale(NormalizeScale(scale)), data_(title) {
    // Scale is normalized and data_ is built from the title before Build runs, because Build's
    // ScaledSize calls, the legend model, the delegate and the chart title all read them.
    Build();
}

TChartForm::~TChartForm() {
    // A form destroyed while another form is registered leaves that other registration alone.
    if (gChartForm == this) gChartForm = nullptr;
}

void TChartForm::Build() {
    setObjectName(QStringLiteral("ChartForm"));
    // The save and preview dialogs are reached through these member callables, so another callable
    // can take their place. An empty string means that nothing was chosen, either by Cancel or
    // because no file was selected, and SaveImageBtnClick then does nothing.
    ChooseImageFile = [this](const std::string& title, const std::string& folder) {
        QFileDialog dialog(this, Q(title), Q(folder), QStringLiteral("*.BMP (*.bmp)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("bmp"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
        return dialog.selectedFiles().first().toStdString();
    };
    // The preview's exec result is not used; PrintSettingsBtnClick only notes whether a page
    // failed to print.
    RunPreview = [](QDialog& preview) { return preview.exec(); };

    // Tool bar.
    ToolPanel = new QWidget(this);
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    auto* tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(0, 0, 0, 0);
    LegendBtn = MakeToolButton(ToolPanel, "LegendBtn", TToolIcon::ChartLegend, Scale);
    LegendBtn->setCheckable(true);
    LegendBtn->setChecked(true);
    // The save and print buttons take the tool button's sizing from MakeToolButton, then get a
    // shell icon in place of the one it set.
    SaveImageBtn = MakeToolButton(ToolPanel, "SaveImageBtn", TToolIcon::EditObject, Scale);
    SaveImageBtn->setIcon(ShellIcon(QStringLiteral("save-cfg")));
    PrintBtn = MakeToolButton(ToolPanel, "PrintBtn", TToolIcon::EditObject, Scale);
    PrintBtn->setIcon(ShellIcon(QStringLiteral("print")));
    PrintSettingsBtn = MakeToolButton(ToolPanel, "PrintSettingsBtn", TToolIcon::PrintPreview, Scale);
    cbChartType = new QComboBox(ToolPanel);
    cbChartType->setObjectName(QStringLiteral("cbChartType"));
    // cbChartTypeChange casts the current index straight to TChartType, so this item order must
    // follow that enum's order.
    for (const char* item : {"Area", "Bar", "FastLine", "Line", "Point"}) cbChartType->addItem(QString::fromLatin1(item));
    cbChartType->setCurrentIndex(0);
    cbStairs = new QCheckBox(ToolPanel);
    cbStairs->setObjectName(QStringLiteral("cbStairs"));
    // Both boxes start checked, but data_ takes their states only in cbChartTypeChange, so it
    // keeps its own values until the user changes a control.
    cbStairs->setChecked(true);
    cb3D = new QCheckBox(QStringLiteral("3D"), ToolPanel);
    cb3D->setObjectName(QStringLiteral("cb3D"));
    cb3D->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{LegendBtn, SaveImageBtn, PrintBtn, PrintSettingsBtn}) tools->addWidget(w);
    tools->addSpacing(8);
    tools->addWidget(cbChartType);
    tools->addSpacing(8);
    tools->addWidget(cbStairs);
    tools->addWidget(cb3D);
    tools->addStretch(1);

    // Legend list and chart.
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    LeftPanel = new QWidget(Splitter);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto* left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    LegendList = new QListView(LeftPanel);
    LegendList->setObjectName(QStringLiteral("LegendList"));
    // The model reports a ticked or cleared row through this callable to LegendListChecked, which
    // stores the visibility and redraws.
    legendModel_ = new TLegendListModel(
        data_, [this](int row, bool checked) { LegendListChecked(row, checked); }, this);
    LegendList->setModel(legendModel_);
    auto* delegate = new TLegendDelegate(LegendList, data_, Scale);
    LegendList->setItemDelegate(delegate);
    // Rows are never selected. The current index, which the popup menu reads, is set by the event
    // filter on a mouse press instead.
    LegendList->setSelectionMode(QAbstractItemView::NoSelection);
    LegendList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LegendList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse tracking lets the viewport's filter see moves with no button held, for the Ctrl hints.
    LegendList->setMouseTracking(true);
    LegendList->setUniformItemSizes(true);
    LegendList->viewport()->installEventFilter(this);
    left->addWidget(LegendList);

    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->setBackgroundRoundness(0);
    chart_->setDropShadowEnabled(false);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->legend()->setVisible(true);
    chart_->setTitle(ChartText(data_.Title()));
    // Labels stand at their values, not between category bounds; DrawLabels refills this axis on
    // every redraw.
    axisX_ = new QCategoryAxis(chart_);
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX_->setMinorTickCount(0);
    axisY_ = new QValueAxis(chart_);
    // DrawLabels may later put a run of "&nbsp;" in front of this format to pad the vertical
    // labels.
    axisY_->setLabelFormat(QStringLiteral("%.10g"));
    axisY_->setMinorTickCount(0);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // The plot widget reads the shown range and reports wheel zoom, drag pan and pointer moves
    // back through these callables. Chart and plot_ are the same object: Chart is used as the
    // view, and plot_ is used for ValueAt.
    TChartPlot::TCalls calls;
    calls.ShownRange = [this] { return std::pair<double, double>(viewFrom_, viewTo_); };
    calls.WheelZoom = [this](double x, double factor) { ZoomAt(x, factor); };
    calls.DragPan = [this](double dx) { PanBy(dx); };
    calls.PointerMove = [this](QMouseEvent* event) { ChartMouseMove(event); };
    Chart = plot_ = new TChartPlot(chart_, this, std::move(calls));
    Chart->setParent(Splitter);
    Chart->setBackgroundBrush(Qt::white);
    Chart->setRenderHint(QPainter::Antialiasing);
    Splitter->addWidget(LeftPanel);
    Splitter->addWidget(Chart);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    // Only the legend pane can collapse. The splitterMoved handler below treats a legend pane of 1
    // px or less as hidden.
    Splitter->setCollapsible(1, false);

    LegendPopupMenu = new QMenu(this);
    LegendPopupMenu->setObjectName(QStringLiteral("LegendPopupMenu"));
    // The action's text is set in ApplyTexts.
    SelectRefSerieMenu = LegendPopupMenu->addAction(QString());
    SelectRefSerieMenu->setObjectName(QStringLiteral("SelectRefSerieMenu"));

    auto* bottom = new QHBoxLayout;
    EnterBtn = new QPushButton(this);
    EnterBtn->setObjectName(QStringLiteral("EnterBtn"));
    EnterBtn->setDefault(true);
    bottom->addStretch(1);
    bottom->addWidget(EnterBtn);
    bottom->addStretch(1);

    auto* main = new QVBoxLayout(this);
    main->addWidget(ToolPanel);
    main->addWidget(Splitter, 1);
    main->addLayout(bottom);

    connect(LegendBtn, &QToolButton::clicked, this, [this] { LegendBtnClick(); });
    // Keeps the legend button's state in step with a dragged splitter.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { LegendBtn->setChecked(Splitter->sizes().value(0) > 1); });
    connect(SaveImageBtn, &QToolButton::clicked, this, [this] { SaveImageBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(PrintSettingsBtn, &QToolButton::clicked, this, [this] { PrintSettingsBtnClick(); });
    // All three controls lead to cbChartTypeChange, which rebuilds every series.
    connect(cbChartType, &QComboBox::currentIndexChanged, this, [this] { cbChartTypeChange(); });
    connect(cbStairs, &QCheckBox::clicked, this, [this] { cbChartTypeChange(); });
    connect(cb3D, &QCheckBox::clicked, this, [this] { cbChartTypeChange(); });
    connect(EnterBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(SelectRefSerieMenu, &QAction::triggered, this, [this] { SelectRefSerieMenuClick(); });
    // The right button's press has already made the row under the pointer current through the
    // event filter, so the menu item is enabled for that row.
    connect(LegendList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        LegendPopupMenuPopup();
        LegendPopupMenu->popup(LegendList->viewport()->mapToGlobal(pos));
    });
    // A new plot size (resize, labels of another height) needs the points,
    // ticks and labels made for it.
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        // A redraw changes ticks, labels and margins, and those can resize the plot and emit this
        // signal while drawing is under way. The guard stops that from starting a nested redraw.
        // Outside drawing, for example on a resize, the signal does a full redraw.
        if (!drawing_) Redraw();
    });

    ApplyTexts();
    resize(ScaledSize(800, Scale), ScaledSize(560, Scale));
    // What the scale sets, again for a scale chosen while the window is open.
    scaleRules_.Add(Scale, [this, delegate](int s) {
        setFont(ScaledAppFont(this, s));
        setMinimumSize(ScaledSize(300, s), ScaledSize(200, s));
        for (QToolButton* b : {LegendBtn, SaveImageBtn, PrintBtn, PrintSettingsBtn}) ScaleToolButton(b, s);
        delegate->SetScale(s);
        LegendList->doItemsLayout();
        ApplyChartFonts();
    });
    // The legend pane starts 200 scaled pixels wide, and the chart pane takes the rest.
    Splitter->setSizes({ScaledSize(200, Scale), width()});
    // The first draw, before any frame is loaded.
    Redraw();
}

void TChartForm::SetScale(int scale) {
    scale = NormalizeScale(scale);
    // A scale equal to the current one changes nothing.
    if (scale == Scale) return;
    const int old = Scale;
    Scale = scale;
    scaleRules_.Apply(Scale);
    // The window keeps its look: it grows or shrinks by the ratio.
    if (!isMaximized()) resize(width() * old / Scale, height() * old / Scale);
    // Puts the legend pane back to its scaled width, or to zero, for the button's current state.
    LegendBtnClick();
    Redraw();
}

void TChartForm::ApplyTexts() {
    // The window title comes from the chart data; the other texts come from the dialog text table.
    setWindowTitle(Q(data_.Caption()));
    LegendBtn->setToolTip(PlainToolTip(Q(DlgText("Chart/LegendBtnHint"))));
    SaveImageBtn->setToolTip(PlainToolTip(Q(DlgText("Chart/SaveImageBtnHint"))));
    PrintBtn->setToolTip(PlainToolTip(Q(DlgText("Chart/PrintBtnHint"))));
    PrintSettingsBtn->setToolTip(PlainToolTip(Q(DlgText("Chart/PrintSettingsBtnHint"))));
    cbChartType->setToolTip(PlainToolTip(Q(DlgText("Chart/ChartTypeHint"))));
    cbStairs->setText(Q(DlgText("Chart/StairsCaption")));
    cbStairs->setToolTip(PlainToolTip(Q(DlgText("Chart/StairsHint"))));
    EnterBtn->setText(Q(DlgText("Common/BtnOKText")));
    SelectRefSerieMenu->setText(Q(DlgText("Chart/SelectRefSerieMenuCaption")));
}

// The chart's text items do not follow the widget fonts: they get the
// window's scaled font.
void TChartForm::ApplyChartFonts() {
    // Runs from the scale rule after setFont, so this is already the scaled font.
    const QFont f = font();
    QFont title = f;
    title.setBold(true);
    chart_->setTitleFont(title);
    chart_->legend()->setFont(f);
    axisX_->setLabelsFont(f);
    axisY_->setLabelsFont(f);
    LegendPopupMenu->setFont(f);
}

// ---------------------------------------------------------------- loading

void TChartForm::LoadFrame(TProfileElement* meter, const TFrameElement* frame) {
    // A null meter or frame leaves the window as it was.
    if (!meter || !frame) return;
    MeterProfile = meter;
    // When LoadFrame returns true, the zoom is dropped, the legend model is reset and the series
    // are built anew. Otherwise the existing series are kept and only redrawn from the data.
    if (data_.LoadFrame(meter, frame)) {
        zoomed_ = false;
        legendModel_->Reset();
        BuildSeries();
    } else {
        Redraw();
    }
}

void TChartForm::BuildSeries() {
    // removeAllSeries deletes the series, so the pointers in series_, drawn_ and bars_ are reset
    // right after it. Clearing barSets_ makes the next DrawBars rebuild its sets.
    chart_->removeAllSeries();
    const size_t count = data_.Series().size();
    series_.assign(count, nullptr);
    drawn_.assign(count, nullptr);
    bars_ = nullptr;
    barSets_.clear();
    // In a bar chart a single QBarSeries holds every curve as a bar set. series_ and drawn_ then
    // stay null, DrawCurves hands over to DrawBars, and SeriesOf returns bars_ for every curve.
    if (data_.Type == TChartType::Bar) {
        bars_ = new QBarSeries;
        bars_->setBarWidth(0.8);
        chart_->addSeries(bars_);
        bars_->attachAxis(axisX_);
        bars_->attachAxis(axisY_);
    } else {
        const int width = data_.LineWidth();
        for (size_t i = 0; i < count; ++i) {
            const QColor colour = CurveColour(static_cast<int>(i));
            QAbstractSeries* series = nullptr;
            QXYSeries* points = nullptr;
            switch (data_.Type) {
            case TChartType::Area: {
                auto* upper = new QLineSeries;
                auto* area = new QAreaSeries(upper);
                // The upper line holds the points and is parented to the area so that it is
                // deleted with it; drawn_ points at the line, not at the area.
                upper->setParent(area);
                QColor fill = colour;
                // 150 of 255, so the fill is partly transparent.
                fill.setAlpha(kAreaAlpha);
                area->setBrush(fill);
                area->setPen(QPen(colour, width));
                series = area;
                points = upper;
                break;
            }
            case TChartType::Point: {
                auto* scatter = new QScatterSeries;
                scatter->setColor(colour);
                scatter->setBorderColor(colour.darker(130));
                scatter->setMarkerSize(ScaledSize(7, Scale));
                series = points = scatter;
                break;
            }
            // Line, FastLine and any type other than Area, Point and Bar are drawn as a plain line
            // series.
            default: {
                auto* line = new QLineSeries;
                line->setPen(QPen(colour, width));
                series = points = line;
                break;
            }
            }
            series->setName(ChartText(data_.Series()[i].Title));
            // The series is added to the chart before attachAxis, which needs the series and the
            // axes in the same chart.
            chart_->addSeries(series);
            series->attachAxis(axisX_);
            series->attachAxis(axisY_);
            series_[i] = series;
            drawn_[i] = points;
        }
    }
    Redraw();
}

// ---------------------------------------------------------------- drawing

std::pair<double, double> TChartForm::FullRange() const {
    // Example: with 10 points as the longest curve, lines span 0..9, while bars span -0.5..9.5.
    // With one point or none the range is -0.5..0.5.
    size_t points = 0;
    for (const TChartSeries& s : data_.Series()) points = std::max(points, s.Y.size());
    // Bars stand around their point; a single point stands in the middle.
    if (bars_ || points <= 1) return {-0.5, static_cast<double>(std::max<size_t>(points, 1)) - 0.5};
    return {0.0, static_cast<double>(points) - 1.0};
}

void TChartForm::Redraw() {
    // The outer flag is saved and restored, so a nested Redraw does not clear drawing_ while an
    // outer one is still running.
    const bool nested = drawing_;
    drawing_ = true;
    DrawAxes();
    DrawCurves();
    DrawLabels();
    drawing_ = nested;
}

void TChartForm::DrawAxes() {
    // When not zoomed the view follows the full range. When zoomed, the view keeps its width (at
    // most the full width) and is shifted back inside the range. Example: full range 0..49 and
    // view 40..60 give a width of 20, then 29..49.
    const auto [from, to] = FullRange();
    if (!zoomed_) {
        viewFrom_ = from;
        viewTo_ = to;
    } else {
        const double width = std::min(viewTo_ - viewFrom_, to - from);
        viewFrom_ = std::clamp(viewFrom_, from, to - width);
        viewTo_ = viewFrom_ + width;
    }
    // A hair wider, so that a label at either end is not taken to lie
    // outside by a rounding error (the chart hides those).
    const double hair = (viewTo_ - viewFrom_) * 1e-9;
    axisX_->setRange(viewFrom_ - hair, viewTo_ + hair);
    const TChartRange y = data_.YRange();
    // Room above the highest value, so that it does not run along the frame;
    // a tick every two and a half lines of text at most.
    const double lines = chart_->plotArea().height() / (2.5 * QFontMetricsF(axisY_->labelsFont()).height());
    const TAxisSteps steps = NiceAxis(y.Min, y.Max + (y.Max - y.Min) * 0.02, std::clamp(static_cast<int>(lines), 2, 11));
    axisY_->setRange(steps.Min, steps.Max);
    axisY_->setTickCount(steps.Ticks);
}

void TChartForm::DrawCurves() {
    if (bars_) {
        DrawBars();
        return;
    }
    const QRectF plot = chart_->plotArea();
    // Plot size in whole pixels, at least 1. The Reduce functions thin the points to about what
    // those columns and rows can show.
    const int columns = std::max(1, static_cast<int>(plot.width()));
    const int rows = std::max(1, static_cast<int>(plot.height()));
    const bool stairs = data_.DrawsStairs();
    for (size_t i = 0; i < series_.size() && i < data_.Series().size(); ++i) {
        const TChartSeries& curve = data_.Series()[i];
        // A hidden curve also hides its legend marker and drops its points, so it costs nothing to
        // draw.
        series_[i]->setVisible(curve.Visible);
        for (QLegendMarker* marker : chart_->legend()->markers(series_[i])) marker->setVisible(curve.Visible);
        if (!curve.Visible) {
            drawn_[i]->clear();
            continue;
        }
        TPlotPoints all;
        // A single value spans -0.5..0.5, matching FullRange for one point; a point chart still
        // shows it as one dot.
        if (curve.Y.size() == 1 && data_.Type != TChartType::Point) {
            // One value (a frame read once): drawn across its place.
            all = {{-0.5, curve.Y[0]}, {0.5, curve.Y[0]}};
        } else if (stairs) {
            all = data_.StepPoints(i);
        } else {
            all.reserve(curve.Y.size());
            for (size_t k = 0; k < curve.Y.size(); ++k) all.emplace_back(static_cast<double>(k), curve.Y[k]);
        }
        // A point chart is thinned by both pixel columns and rows within the current vertical
        // range, while lines are thinned by columns only.
        const TPlotPoints shown =
            data_.Type == TChartType::Point
                ? ReduceScatter(all, viewFrom_, viewTo_, columns, axisY_->min(), axisY_->max(), rows)
                : ReduceLine(all, viewFrom_, viewTo_, columns);
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(shown.size()));
        for (const auto& [x, v] : shown) list.append(QPointF(x, v));
        // All points are replaced in one call rather than appended one by one.
        drawn_[i]->replace(list);
    }
}

void TChartForm::DrawBars() {
    // Each pair holds a visible curve's index and its value count. When these pairs equal the last
    // ones built, the sets stay as they are, so resizes and zooms do not rebuild them. Bars ignore
    // the stairs setting and the thinning.
    std::vector<std::pair<int, size_t>> wanted;
    for (size_t i = 0; i < data_.Series().size(); ++i)
        if (data_.Series()[i].Visible) wanted.emplace_back(static_cast<int>(i), data_.Series()[i].Y.size());
    if (wanted == barSets_) return;
    // clear removes and deletes the old sets.
    bars_->clear();
    for (const auto& [curve, count] : wanted) {
        const TChartSeries& s = data_.Series()[static_cast<size_t>(curve)];
        auto* set = new QBarSet(ChartText(s.Title));
        set->setColor(CurveColour(curve));
        set->setBorderColor(CurveColour(curve).darker(130));
        QList<qreal> values(s.Y.begin(), s.Y.end());
        set->append(values);
        bars_->append(set);
    }
    // Entry k of barSets_ matches entry k of bars_->barSets(), and BarSetOf relies on that.
    barSets_ = std::move(wanted);
}

void TChartForm::DrawLabels() {
    const QRectF plot = chart_->plotArea();
    const QFontMetricsF metrics(axisX_->labelsFont());
    // The widest label, from a sample of the shown points.
    double widest = 0;
    // Seventeen evenly spaced integer positions are sampled. Example: for a view of 0..160 these
    // are 0, 10, …, 160. A view that holds no integer samples nothing, and widest stays 0.
    const long first = static_cast<long>(std::ceil(viewFrom_));
    const long last = static_cast<long>(std::floor(viewTo_));
    for (int k = 0; last >= first && k <= 16; ++k) {
        const long p = first + (last - first) * k / 16;
        for (const QString& line : Q(data_.AxisLabel(p)).split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // The chart shortens a label that takes more than about two thirds of
    // the space to its neighbours: labels stand at least that far apart.
    const std::vector<long> positions = LabelPositions(viewFrom_, viewTo_, plot.width(), widest * 1.5 + 12);

    // Every old label is removed by its text before the new ones are added.
    for (const QString& label : axisX_->categoriesLabels()) axisX_->remove(label);
    // The axis starts a step before the first label, so that the label
    // there is not taken for the start of the first category.
    axisX_->setStartValue(positions.empty() ? viewFrom_ - 1 : static_cast<double>(positions.front()) -
                                                                  (positions.size() > 1 ? positions[1] - positions[0] : 1));
    labels_.clear();
    for (long p : positions) {
        std::string text = data_.AxisLabel(p);
        // The axis keeps its labels by text: the position makes equal texts
        // differ, and the span makes every label rich text (measured as shown).
        axisX_->append(QStringLiteral("<span id=\"%1\">").arg(p) + ChartText(text) + QStringLiteral("</span>"),
                       static_cast<double>(p));
        // labels_ keeps each shown position with its plain text.
        labels_.emplace_back(p, std::move(text));
    }
    // A label may stand at either edge of the plot. The chart hides a first
    // label that reaches left of the vertical axis' labels: they are padded
    // with blanks until it fits. On the right the margin makes room.
    const int half = static_cast<int>(std::ceil(widest / 2)) + 4;
    // Before the plot has a width the margins and padding are left alone.
    if (plot.width() <= 0) return;
    QMargins margins = chart_->margins();
    const QFontMetricsF yMetrics(axisY_->labelsFont());
    // The width of a no-break space, at least 1 px, is one padding step.
    const double blank = std::max(1.0, yMetrics.horizontalAdvance(QChar(0xA0)));
    qreal inset = 0;
    if (chart_->layout()) chart_->layout()->getContentsMargins(&inset, nullptr, nullptr, nullptr);
    // The current padding is taken back out, so the column is measured without it and the padding
    // does not grow on every redraw.
    const double column = plot.left() - inset - margins.left() - yPad_ * blank;  // without padding
    // Example: a half of 30, a column of 12 and a blank of 4 give ceil(18 / 4) + 1 = 6 blanks.
    const int pad = column >= half ? 0 : static_cast<int>(std::ceil((half - column) / blank)) + 1;
    // The format changes only when the padding does. A new format changes the label widths and so
    // the plot area, which would start another redraw.
    if (pad != yPad_) {
        yPad_ = pad;
        axisY_->setLabelFormat(QStringLiteral("&nbsp;").repeated(pad) + QStringLiteral("%.10g"));
    }
    // The right margin is at least 20 scaled pixels.
    const int right = std::max(ScaledSize(20, Scale), half);
    if (margins.right() != right) {
        margins.setRight(right);
        chart_->setMargins(margins);
    }
}

QAbstractSeries* TChartForm::SeriesOf(int curve) const {
    // A curve index outside the data gives null. In a bar chart every valid curve maps to the
    // single bar series.
    if (curve < 0 || static_cast<size_t>(curve) >= data_.Series().size()) return nullptr;
    if (bars_) return bars_;
    return static_cast<size_t>(curve) < series_.size() ? series_[static_cast<size_t>(curve)] : nullptr;
}

QBarSet* TChartForm::BarSetOf(int curve) const {
    if (!bars_) return nullptr;
    // A hidden curve has no bar set, so it also gives null.
    for (size_t k = 0; k < barSets_.size(); ++k)
        if (barSets_[k].first == curve) return bars_->barSets().value(static_cast<qsizetype>(k));
    return nullptr;
}

void TChartForm::ZoomAt(double x, double factor) {
    const auto [from, to] = FullRange();
    const double full = to - from;
    const double shown = viewTo_ - viewFrom_;
    // A factor that is zero, negative or NaN fails this test and is ignored, as is an empty range.
    if (!(factor > 0) || full <= 0 || shown <= 0) return;
    // The view is at least 4 points wide, or the full range when that is smaller.
    const double width = std::clamp(shown * factor, std::min(full, 4.0), full);
    const double anchor = std::clamp(x, viewFrom_, viewTo_);
    // The point under the pointer stays at the same place. Example: full view 0..99 with x = 50
    // and factor 0.5 gives a width of 49.5 and left = 50 − 50 × 49.5 / 99 = 25, so the view
    // becomes 25..74.5.
    const double left = std::clamp(anchor - (anchor - viewFrom_) * width / shown, from, to - width);
    viewFrom_ = left;
    viewTo_ = left + width;
    // Zooming back out to the full width ends the zoom, so the view again follows the data.
    zoomed_ = width < full;
    Redraw();
}

void TChartForm::PanBy(double dx) {
    // Panning works only while zoomed. DrawAxes clamps the shifted view back inside the full
    // range.
    if (!zoomed_ || dx == 0) return;
    viewFrom_ += dx;
    viewTo_ += dx;
    Redraw();
}

// ---------------------------------------------------------------- legend

void TChartForm::LegendBtnClick() {
    const int total = Splitter->sizes().value(0) + Splitter->sizes().value(1);
    const int legend = LegendBtn->isChecked() ? ScaledSize(200, Scale) : 0;
    // The chart pane keeps at least 1 px.
    Splitter->setSizes({legend, std::max(total - legend, 1)});
}

void TChartForm::LegendListChecked(int row, bool checked) {
    // A row outside the legend is ignored.
    if (row < 0 || static_cast<size_t>(row) >= data_.Legend().size()) return;
    data_.SetVisible(static_cast<size_t>(row), checked);
    legendModel_->RowChanged(row);
    Redraw();
}

// The item works on the current row, so it is disabled when there is none.
void TChartForm::LegendPopupMenuPopup() { SelectRefSerieMenu->setEnabled(LegendList->currentIndex().isValid()); }

void TChartForm::SelectRefSerieMenuClick() {
    const QModelIndex current = LegendList->currentIndex();
    if (!current.isValid() || static_cast<size_t>(current.row()) >= data_.Legend().size()) return;
    // The legend row is mapped to its series through SeriesIndex. Only the legend view and the
    // axis labels are redrawn; the curves and axes stay as they are.
    data_.SetRefSeries(data_.Legend()[static_cast<size_t>(current.row())].SeriesIndex);
    LegendList->viewport()->update();
    DrawLabels();
}

void TChartForm::cbChartTypeChange() {
    // The index is clamped to the five types the combo box lists.
    data_.Type = static_cast<TChartType>(std::clamp(cbChartType->currentIndex(), 0, 4));
    data_.Stairs = cbStairs->isChecked();
    data_.ThreeD = cb3D->isChecked();
    BuildSeries();
}

bool TChartForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LegendList->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // Any button focuses the row under the pointer (the right one
            // before its popup menu opens).
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = LegendList->indexAt(mouse->position().toPoint());
            if (index.isValid()) LegendList->setCurrentIndex(index);
            break;
        }
        case QEvent::MouseMove: LegendMouseMove(static_cast<QMouseEvent*>(event)); break;
        // On leaving, the hint is passed an empty text.
        case QEvent::Leave: ShowDialogHint(LegendList->viewport(), QPoint(), std::string()); break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TChartForm::LegendMouseMove(QMouseEvent* event) {
    const QModelIndex index = LegendList->indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    // A hint text is given only while Ctrl is held; otherwise an empty text is passed.
    const std::string text =
        (event->modifiers() & Qt::ControlModifier) ? data_.LegendHint(static_cast<size_t>(index.row())) : std::string();
    ShowDialogHint(LegendList->viewport(), event->globalPosition().toPoint(), text);
}

void TChartForm::ChartMouseMove(QMouseEvent* event) {
    std::string text;
    if (event->modifiers() & Qt::ControlModifier) {
        // A bar stands over its point index; a line's point is the one at or
        // left of the pointer.
        const double x = plot_->ValueAt(event->position());
        // Bar k spans k − 0.5..k + 0.5, so adding 0.5 lets the point at or left of the value be
        // bar k across its whole width: x = 2.7 becomes 3.2, which is point 3.
        text = data_.ChartHint(bars_ ? x + 0.5 : x);
    }
    ShowDialogHint(Chart->viewport(), event->globalPosition().toPoint(), text);
}

void TChartForm::Settle() {
    // New labels or ticks may change the plot's size, which makes new ones:
    // a few rounds settle it.
    for (int round = 0; round < 4; ++round)
        for (QGraphicsWidget* w : {static_cast<QGraphicsWidget*>(chart_->legend()), static_cast<QGraphicsWidget*>(chart_)})
            if (w->layout()) w->layout()->activate();
}

// ---------------------------------------------------------------- image and print

void TChartForm::SaveImageBtnClick() {
    const std::string title = DlgText("Frame/SaveToFileCaption");
    // An empty name, from Cancel or from a missing callable, saves nothing.
    const std::string file = ChooseImageFile ? ChooseImageFile(title, ImageStartFolder()) : std::string();
    if (file.empty()) return;
    // The file name is reported before saving. A failure reports the error and skips the ready
    // message.
    Host().ReportMessage(title + ": " + file, clWindow, kLogKindNormal);
    if (!SaveImage(file)) {
        Host().ReportMessage(DlgText("Common/ErrorText") + ": " + file, clError, kLogKindNormal);
        return;
    }
    Host().ReportMessage(DlgText("MainForm/ReadyText"), clWarningPanel, kLogKindNormal);
    Host().ReportMessage(std::string(), clWindow, kLogKindNormal);
}

bool TChartForm::SaveImage(const std::string& fileName) {
    // Layouts are settled first, so the image shows the current labels and ticks.
    Settle();
    return SaveChartImage(Chart, fileName);
}

QPrinter& TChartForm::Printer() {
    // The printer is made on first use: high resolution, landscape and without margins. It is
    // kept, so later prints reuse the choices made for it.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageOrientation(QPageLayout::Landscape);
        printer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    return *printer_;
}

std::string TChartForm::PrintChart(QPrinter& printer) {
    // The callable redraws and settles the chart for the page. An empty result means the page
    // printed; any other text is the reason it did not.
    return PrintChartPage(chart_, printer, [this] {
        Redraw();
        Settle();
    });
}

void TChartForm::ReportPrintError(const std::string& why) {
    Host().ReportMessage("Ошибка печати: " + why, clError, kLogKindNormal);
}

void TChartForm::PrintBtnClick() {
    // Until the preview chose otherwise the chart prints in landscape; the
    // print dialog shows that and may change it.
    if (Tag == 0) Printer().setPageOrientation(QPageLayout::Landscape);
    // If the printer choice is cancelled, nothing is printed.
    if (!ChoosePrinter(this, Printer())) return;
    if (const std::string why = PrintChart(Printer()); !why.empty()) {
        ReportPrintError(why);
        // A printer whose job failed may stay busy in Qt.
        printer_ = CopyPrinter(Printer());
    }
}

void TChartForm::PrintSettingsBtnClick() {
    // Marks that the preview has been used, for PrintBtnClick.
    Tag = 1;
    bool failed = false;
    {
        QPrintPreviewDialog preview(&Printer(), this);
        preview.setWindowTitle(QStringLiteral("Print Preview"));
        // The preview draws its pages through the same call, and so does its
        // Print button once the print dialog has chosen the printer or file
        // (the dialog every print here uses).
        UsePrintDialogIn(preview);
        // failed is captured by reference; the preview, and with it this connection, lives only
        // inside the block.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &failed](QPrinter* printer) {
            const std::string why = PrintChart(*printer);
            if (why.empty()) return;
            failed = true;
            ReportPrintError(why);
        });
        if (RunPreview) RunPreview(preview);
    }
    if (failed) printer_ = CopyPrinter(Printer());
}

// ---------------------------------------------------------------- the Graph command

int ShowChartWindow(QWidget* owner, int scale, TProfileElement* meter, TFrameElement* frame,
                    const std::string& title, bool load) {
    // A null meter or frame opens no window and returns 0.
    if (!meter || !frame) return 0;
    TChartForm form(owner, scale, title);
    if (load) form.LoadFrame(meter, frame);
    // gChartForm points at the form only while exec runs, and the destructor clears it on any way
    // out.
    struct Shown {
        explicit Shown(TChartForm* form) { gChartForm = form; }
        ~Shown() { gChartForm = nullptr; }
    } shown(&form);
    // Returns the dialog's exec result.
    return form.exec();
}

void ReloadChartWindow(TProfileElement* meter, const TFrameElement* frame) {
    // Does nothing while no chart window is open.
    if (gChartForm) gChartForm->LoadFrame(meter, frame);
}
