// The chart window's legend and plot (see Chart_widgets.h).

#include "Chart_widgets.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Dialog_list.h"
#include "Scale.h"

namespace {

// The reference curve's colour: its row's background, or its text when that row is also the
// focused one.
const QColor kLime(0, 255, 0);

}  // namespace

// ---------------------------------------------------------------- legend list

TLegendListModel::TLegendListModel(const TChartData& data, std::function<void(int row, bool checked)> checked,
                                   QObject* parent)
    : QAbstractListModel(parent), data_(data), checked_(std::move(checked)) {}

int TLegendListModel::rowCount(const QModelIndex& parent) const {
    // The legend is a flat list: only the invisible root has rows, one per legend node, so any
    // valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(data_.Legend().size());
}

QVariant TLegendListModel::data(const QModelIndex& index, int role) const {
    // Rows at or past the legend's end give an empty value instead of being read from the legend.
    if (!index.isValid() || index.row() >= rowCount()) return QVariant();
    const TLegendNodeData& row = data_.Legend()[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) return QString::fromStdString(row.Text);
    if (role == Qt::CheckStateRole) return row.Visible ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

bool TLegendListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    // The model changes nothing itself: the tick's new state goes to the callback, and the row
    // shows it only once the data changes and RowChanged is called; true is returned even when
    // there is no callback.
    if (checked_) checked_(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TLegendListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}

// A reset with nothing between begin and end makes the views drop all rows and ask rowCount and
// data again, which covers any change in the legend's length.
void TLegendListModel::Reset() {
    beginResetModel();
    endResetModel();
}

void TLegendListModel::RowChanged(int row) { emit dataChanged(index(row), index(row)); }

TLegendDelegate::TLegendDelegate(QListView* view, const TChartData& data, int scale)
    : QStyledItemDelegate(view), view_(view), data_(data), scale_(scale) {}

void TLegendDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const size_t row = static_cast<size_t>(index.row());
    // The bound check lets a row beyond the legend be painted as an ordinary row.
    const bool reference = row < data_.Legend().size() && data_.Legend()[row].SeriesIndex == data_.RefSeries();
    // The focused row is the view's current index, not its selection.
    const bool focused = view_->currentIndex().isValid() && view_->currentIndex().row() == index.row();
    QColor background = opt.palette.color(QPalette::Base);
    QColor text = opt.palette.color(QPalette::Text);
    if (focused) {
        background = kListFocusColour;
        text = reference ? kLime : QColor(Qt::white);
    } else if (reference) {
        background = kLime;
    } else if (index.row() % 2 == 1) {
        background = kListOddColour;
    }
    const QRect r = opt.rect;
    painter->fillRect(r, background);
    opt.backgroundBrush = Qt::NoBrush;
    // Selection and focus states are cleared so that the style does not paint its own highlight
    // over the background filled above.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The text colour is set for all three palette groups so that it stays the same when the
    // window is inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        opt.palette.setColor(group, QPalette::Text, text);
    QStyle* style = opt.widget ? opt.widget->style() : view_->style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    painter->save();
    painter->setPen(kListGridColour);
    painter->drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom());
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
}

QSize TLegendDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 16 pixels high at the current scale, whatever height the font gives.
    s.setHeight(std::max(s.height(), ScaledSize(16, scale_)));
    return s;
}

// ---------------------------------------------------------------- plot

TChartPlot::TChartPlot(QChart* chart, QWidget* parent, TCalls calls)
    : QChartView(chart, parent), calls_(std::move(calls)) {
    setMouseTracking(true);
    setObjectName(QStringLiteral("Chart"));
}

std::pair<double, double> TChartPlot::Shown() const {
    return calls_.ShownRange ? calls_.ShownRange() : std::pair<double, double>(0, 1);
}

double TChartPlot::ValueAt(const QPointF& pos) const {
    // View position to scene, then to the chart's own coordinates, the ones plotArea is given in.
    const QPointF p = chart()->mapFromScene(mapToScene(pos.toPoint()));
    const QRectF plot = chart()->plotArea();
    const auto [from, to] = Shown();
    if (plot.width() <= 0) return from;
    // Linear across the plot area: with the area from 50 to 450 and the range 0 to 100, a pointer
    // at 250 gives 50; a pointer outside the area gives a value outside the range.
    return from + (p.x() - plot.left()) / plot.width() * (to - from);
}

void TChartPlot::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120, and each notch multiplies the range by 0.8: a notch forward gives
    // 0.8 (in), one back 1.25 (out); finer wheels give fractional steps and powers in between.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0 && calls_.WheelZoom) calls_.WheelZoom(ValueAt(event->position()), std::pow(0.8, steps));
    // Accepted even when nothing zooms, so the view does not scroll.
    event->accept();
}

void TChartPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The right button starts a drag and goes no further than here; other buttons go on to the
        // chart view.
        panFrom_ = event->position().x();
        panning_ = true;
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TChartPlot::mouseMoveEvent(QMouseEvent* event) {
    if (panning_) {
        const QRectF plot = chart()->plotArea();
        const double x = event->position().x();
        const auto [from, to] = Shown();
        // Pixels become axis units by the shown range per plot width: dragging 40 pixels right on
        // a 400-pixel plot showing 100 units gives dx = -10, so the curves follow the pointer.
        if (plot.width() > 0 && calls_.DragPan) calls_.DragPan((panFrom_ - x) / plot.width() * (to - from));
        // Each move pans only by the distance since the previous move.
        panFrom_ = x;
    }
    // With mouse tracking on, this also runs for moves with no button held.
    if (calls_.PointerMove) calls_.PointerMove(event);
    QChartView::mouseMoveEvent(event);
}

void TChartPlot::mouseReleaseEvent(QMouseEvent* event) {
    // This release, like every other, still reaches the chart view.
    if (event->button() == Qt::RightButton) panning_ = false;
    QChartView::mouseReleaseEvent(event);
}
